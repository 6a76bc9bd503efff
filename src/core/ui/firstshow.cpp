#include "core/ui/firstshow.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace zep {

namespace {

// Lives as a child of the window, so it goes with it; runs the fill at the
// window's first polish, which showing it starts before anything is laid out
// or painted, so widgets the fill adds are shown and polished with the rest.
class FirstShowFill final : public QObject {
public:
    FirstShowFill(QWidget* window, std::function<void()> fill) : QObject(window), fill_(std::move(fill))
    {
        setObjectName(QStringLiteral("zepFirstShowFill"));
        window->installEventFilter(this);
    }

    void run()
    {
        if (!fill_)
            return;
        parent()->removeEventFilter(this);
        const std::function<void()> fill = std::move(fill_);
        fill_ = nullptr;
        fill();
    }

    bool pending() const { return bool(fill_); }

    void append(std::function<void()> more)
    {
        fill_ = [first = std::move(fill_), more = std::move(more)] {
            first();
            more();
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched != parent())
            return false;
        // Every widget asks for its polish as soon as the event loop runs,
        // shown or not: for a hidden window that would run the fill long
        // before it is seen. The request is dropped; showing polishes anyway.
        if (e->type() == QEvent::PolishRequest)
            return true;
        if (e->type() == QEvent::Polish || e->type() == QEvent::Show)
            run();
        return false;
    }

private:
    std::function<void()> fill_;
};

FirstShowFill* fillOf(const QWidget* window)
{
    if (!window)
        return nullptr;
    return window->findChild<FirstShowFill*>(QStringLiteral("zepFirstShowFill"), Qt::FindDirectChildrenOnly);
}

}  // namespace

void fillOnFirstShow(QWidget* window, std::function<void()> fill)
{
    if (!window || !fill)
        return;
    FirstShowFill* f = fillOf(window);
    if (f && f->pending()) {
        // A further fill for the same window runs after the ones before it.
        f->append(std::move(fill));
        return;
    }
    delete f;
    new FirstShowFill(window, std::move(fill));
}

void fillNow(QWidget* window)
{
    if (FirstShowFill* f = fillOf(window))
        f->run();
}

bool fillPending(const QWidget* window)
{
    const FirstShowFill* f = fillOf(window);
    return f && f->pending();
}

}  // namespace zep
