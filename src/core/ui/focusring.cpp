#include "core/ui/focusring.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace zep {

namespace {

const QColor kDark(0x0b, 0x3d, 0x91);
const QColor kLight(0xff, 0xd5, 0x4a);
// The band and the gap between it and the control.
constexpr int kBand = 2;
constexpr int kGap = 1;

// The ring lives in the window it stands over and goes with it; the next
// focus change makes a new one.
QPointer<FocusRing> theRing;
bool installed = false;

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// What shows around a control: the first ancestor that paints a background
// of its own, else the window's.
QColor backgroundAround(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow())
            return p->palette().color(p->backgroundRole());
    }
    return w->palette().color(QPalette::Window);
}

bool wantsRing(const QWidget* w)
{
    return w && !w->isWindow() && w->parentWidget() && !w->property("zepOwnFocus").toBool() &&
           w->window()->windowType() != Qt::Popup;
}

// Where the band is drawn: the window, or the viewport of the scrolled area
// the control is in (which clips what lies out of view).
QWidget* hostOf(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->isWindow())
            return p;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return p;
    }
    return w->window();
}

}  // namespace

FocusRing::FocusRing()
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Odak"));
}

void FocusRing::install(QApplication& app)
{
    if (installed)
        return;
    installed = true;
    auto follow = [](QWidget* now) {
        if (!theRing) {
            if (!wantsRing(now))
                return;
            theRing = new FocusRing;
        }
        theRing->follow(now);
    };
    QObject::connect(&app, &QApplication::focusChanged, &app, [follow](QWidget*, QWidget* now) { follow(now); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] { delete theRing.data(); });
    follow(QApplication::focusWidget());
}

FocusRing* FocusRing::instance()
{
    return theRing;
}

double FocusRing::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FocusRing::colourAgainst(const QColor& background)
{
    // The program's own two, the one that stands out more; black or white
    // where neither reaches 3:1 (a mid grey).
    const QColor own = contrast(kDark, background) >= contrast(kLight, background) ? kDark : kLight;
    if (contrast(own, background) >= 3.0)
        return own;
    return contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black) : QColor(Qt::white);
}

QColor FocusRing::colour() const
{
    return target_ ? colourAgainst(backgroundAround(target_)) : kDark;
}

void FocusRing::unwatch()
{
    for (const QPointer<QWidget>& w : watched_)
        if (w)
            w->removeEventFilter(this);
    watched_.clear();
}

void FocusRing::follow(QWidget* now)
{
    unwatch();
    target_ = wantsRing(now) ? now : nullptr;
    if (!target_) {
        hide();
        return;
    }
    // The control and everything between it and the band's host may move.
    QWidget* host = hostOf(target_);
    for (QWidget* w = target_; w && w != host; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_.append(w);
    }
    place();
}

void FocusRing::place()
{
    if (!target_ || !target_->isVisible()) {
        hide();
        return;
    }
    QWidget* host = hostOf(target_);
    if (parentWidget() != host)
        setParent(host);
    const int out = kBand + kGap;
    const QRect around = QRect(target_->mapTo(host, QPoint(0, 0)), target_->size()).adjusted(-out, -out, out, out);
    setGeometry(around);
    const QRect inner = rect().adjusted(kBand, kBand, -kBand, -kBand);
    setMask(QRegion(rect()).subtracted(QRegion(inner)));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            if (event->type() != QEvent::ZOrderChange || watched == target_)
                place();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*)
{
    if (!target_)
        return;
    QPainter p(this);
    p.fillRect(rect(), colour());
}

}  // namespace zep
