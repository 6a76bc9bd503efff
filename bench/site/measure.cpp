/*
 * Takes one-shot readings from /proc and reduces samples to min, median and max; nothing is kept
 * between calls, and unreadable input gives a fallback value.
 */
#include "measure.h"

#include <unistd.h>
#include <QFile>
#include <algorithm>

namespace zep::bench::sitebench {

qint64 rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    // A zombie or kernel thread has no VmRSS line and ends here.
    return -1;
}

double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = f.readAll();
    // The name may itself hold spaces or parentheses, so splitting starts after the last ')':
    // index 0 is field 3, index 11 is field 14.
    const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
    // After the name: state is field 3, utime 14 and stime 15.
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

Stat statOf(std::vector<double> v)
{
    Stat s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.min = v.front();
    s.max = v.back();
    // An even count averages the middle pair: 1, 2, 4, 10 gives 3.
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

QString loadLine()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().trimmed()) : QString();
}

qint64 linesOf(const QString& path)
{
    QFile f(path);
    // A last line without a newline is not counted.
    return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
}

}  // namespace zep::bench::sitebench
