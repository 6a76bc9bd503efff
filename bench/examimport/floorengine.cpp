/*
 * Gives the floor its small steps on prepared statements: binding, reading text, stepping. run and
 * countOf both drain a statement through stepRow, so an engine error ends the process there.
 */
#include "floorengine.h"

namespace zep::bench::examimport::engine {

void bind(sqlite3_stmt* s, int i, const QString& v)
{
    const QByteArray u = v.toUtf8();
    sqlite3_bind_text(s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}
void bind(sqlite3_stmt* s, int i, qint64 v)
{
    sqlite3_bind_int64(s, i, v);
}

QString columnText(sqlite3_stmt* s, int i)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
    // A NULL column gives a null QString, while an empty text stays non-null.
    return t ? QString::fromUtf8(t, sqlite3_column_bytes(s, i)) : QString();
}

bool stepRow(Db& d, sqlite3_stmt* s)
{
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    // fail exits the process, so false means the rows are finished.
    if (rc != SQLITE_DONE)
        d.fail("step");
    return false;
}

void run(Db& d, sqlite3_stmt* s)
{
    while (stepRow(d, s)) {
    }
}

int countOf(Db& d, sqlite3_stmt* s)
{
    int n = 0;
    while (stepRow(d, s))
        ++n;
    return n;
}

}  // namespace zep::bench::examimport::engine
