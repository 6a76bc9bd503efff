#pragma once

#include "core/context.h"
#include "core/prompts.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace zep::db {
class Connection;
}

// What the benchmarks share: a registry generator, prompts that answer nothing,
// the context a window's logic is given, and the median of repeated runs.
namespace zep::bench {

// Prompts for a benchmark: messages and questions go to standard error (unless quiet),
// every question gets the set answer and every dialog is cancelled.
class SilentPrompts final : public Prompts {
public:
    bool answer = false;  // what every question is answered
    bool quiet = false;   // messages are dropped instead of printed

    void message(MessageKind, const QString& text) override
    {
        if (!quiet)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    bool confirm(const Question& q) override
    {
        if (!quiet)
            std::fprintf(stderr, "%s -> %s\n", qPrintable(q.text), answer ? "evet" : "hayır");
        return answer;
    }
    QString openFileName(const FileRequest&) override { return {}; }
    QString saveFileName(const FileRequest&) override { return {}; }
    bool openWithSystem(const QString&) override { return true; }
    GradeAnswer gradeEntry(const GradeRequest&) override { return {}; }
    LicenceAnswer licenceEntry(const LicenceRequest&) override { return {}; }
    std::optional<QString> titleEntry(TitleDialog) override { return QString(); }
};

// The context a window's logic is given in a benchmark: silent prompts, the
// system's clock, an edition in region mode, no user logged in, no volumes, and
// the settings files user.ini and install.ini in the folder. The parts are set
// before use.
struct Office {
    explicit Office(const QString& folder)
        : user(folder + QStringLiteral("/user.ini")), install(folder + QStringLiteral("/install.ini"))
    {
        edition.regionMode = true;
    }
    Office(const Office&) = delete;
    Office& operator=(const Office&) = delete;

    SilentPrompts prompts;
    SystemClock clock;
    Edition edition;
    Session session;
    Volumes volumes;
    Settings user;
    Settings install;
    Context context{prompts, clock, edition, session, volumes, user, install};
};

// Adds generated persons with keys firstKey, firstKey + 1, ...: Turkish names
// (a fifth with two first names), regions, clubs, coaches, belts, identity
// numbers and phones, in one transaction; the person counter is raised to the
// last key. The same seed gives the same registry.
void generatePersons(db::Connection& c, int persons, qint64 firstKey = 1, unsigned seed = 20261221);

// The median of several runs, in milliseconds.
template <typename F>
inline double median(int runs, F f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The medians of two things measured side by side, in milliseconds: their
// runs alternate (and which goes first in a round too), so that a moment of
// load on the machine falls on both alike.
template <typename A, typename B>
inline std::pair<double, double> medians(int runs, A a, B b)
{
    std::vector<double> ta, tb;
    auto time = [](auto& f, std::vector<double>& into) {
        QElapsedTimer timer;
        timer.start();
        f();
        into.push_back(double(timer.nsecsElapsed()) / 1e6);
    };
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            time(a, ta);
            time(b, tb);
        } else {
            time(b, tb);
            time(a, ta);
        }
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta[ta.size() / 2], tb[tb.size() / 2]};
}

}  // namespace zep::bench
