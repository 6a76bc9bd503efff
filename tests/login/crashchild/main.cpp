// A child of the companion crash test: saves persons, new and changed, into
// the club database of a program folder until it is killed.
#include "core/clock.h"
#include "core/context.h"
#include "data/db.h"
#include "person/personfixture.h"
#include "person/save.h"
#include "support/scriptedprompts.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

using namespace zep;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString root = QString::fromLocal8Bit(argv[1]);
    test::ScriptedPrompts prompts;
    FixedClock clock(QDateTime(QDate(2026, 12, 21), QTime(10, 30)));
    Edition edition;
    edition.regionMode = true;
    Session session;
    session.userName = QStringLiteral("YÖNETİCİ");
    session.loggedIn = true;
    Volumes volumes;
    volumes.set(u'A', root + QStringLiteral("/A"));
    volumes.set(u'C', root + QStringLiteral("/C"));
    volumes.set(u'D', root + QStringLiteral("/D"));
    Settings user(root + QStringLiteral("/user.ini"));
    Settings install(root + QStringLiteral("/C/CO/TRN_PROG/ZEP.INI"));
    Context ctx{prompts, clock, edition, session, volumes, user, install};

    auto club = db::Connection::open(root + QStringLiteral("/C/CO/TRN_PROG/PLT.MDB"));
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    bool saidSaved = false;
    for (qint64 n = club->count(QStringLiteral("SELECT count(*) FROM C_MUSTERI"));; ++n) {
        test::RecordingView view;
        person::FormState s = test::regionPerson();
        s.set(QStringLiteral("Adi"), QStringLiteral("KİŞİ%1").arg(n));
        s.set(QStringLiteral("Ad_Soyad"), QStringLiteral("KİŞİ%1 YILMAZ").arg(n));
        if (!person::savePerson(ctx, *club, s, view))
            return 1;
        if (!saidSaved) {
            // The parent kills only after a first save, so every round adds persons.
            std::fputs("saved\n", stdout);
            std::fflush(stdout);
            saidSaved = true;
        }
        // Every third person is saved again with a changed phone.
        if (n % 3 == 0) {
            s.set(QStringLiteral("Telefonlar"), QStringLiteral("0312 %1").arg(n));
            if (!person::savePerson(ctx, *club, s, view))
                return 1;
        }
        prompts.clear();
    }
}
