/*
 * Supplies the current time through an interface, so code such as Restore::apply() can run on the
 * system time or on a set one.
 */
#pragma once

#include <QDate>
#include <QDateTime>

namespace zep {

// "Today" and "now" for every date rule; tests fix them.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Derived from now(), so an implementation supplies only one value.
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : at_(std::move(at)) {}
    // A bare day is taken at 10:30, so 21 December 2026 gives Restore the stamp 20261221_103000.
    explicit FixedClock(QDate day) : at_(day, QTime(10, 30)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

}  // namespace zep
