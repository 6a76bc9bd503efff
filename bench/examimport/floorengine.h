#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

// The floor's bare engine: sqlite3's own interface, each statement prepared
// once and reset for its next use; any failure ends the bench.
namespace zep::bench::examimport::engine {

struct Db {
    sqlite3* db = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared;
    ~Db()
    {
        for (auto& [text, s] : prepared)
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    void fail(const char* what) const
    {
        std::fprintf(stderr, "floor: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(3);
    }
    void exec(const char* sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // A statement, prepared once, reset for a new use.
    sqlite3_stmt* st(const std::string& sql)
    {
        auto it = prepared.find(sql);
        if (it == prepared.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                fail(sql.c_str());
            it = prepared.emplace(sql, s).first;
        }
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
};

void bind(sqlite3_stmt* s, int i, const QString& v);
void bind(sqlite3_stmt* s, int i, qint64 v);
template <typename... A>
sqlite3_stmt* bound(sqlite3_stmt* s, const A&... a)
{
    int i = 0;
    (bind(s, ++i, a), ...);
    return s;
}

QString columnText(sqlite3_stmt* s, int i);
bool stepRow(Db& d, sqlite3_stmt* s);
void run(Db& d, sqlite3_stmt* s);
int countOf(Db& d, sqlite3_stmt* s);

}  // namespace zep::bench::examimport::engine
