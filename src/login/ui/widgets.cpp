/*
 * Gives the login windows their shared parts: upper-case typing for line edits, the emblem, and a
 * label that reports clicks. Typing is mapped by an event filter that swallows a key press and
 * sends a changed one in its place. federationEmblem uses the prepared picture for the one size it
 * exists in and falls back on drawEmblem for other sizes, or when the picture does not have the
 * expected form.
 */
#include "login/ui/widgets.h"

#include "login/clubidentity.h"

#include "core/text.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResource>

// The prepared picture lives in a static library: its resource is registered
// by hand, since nothing else pulls that object file into the program.
static void registerEmblemPicture()
{
    // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside
    // zep::login.
    Q_INIT_RESOURCE(emblem);
}

namespace zep::login {

namespace {

// Maps each typed key, as the other entry windows do: text already in the
// field (a mixed-case name read for editing) stays as it is.
class TurkishUpperKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The event sent below passes through this same filter; sending_ lets it on to the field
        // without a second mapping.
        if (event->type() != QEvent::KeyPress || sending_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        QString mapped;
        for (QChar ch : typed)
            mapped += turkishUpperKey(ch);
        // Keys without text, such as the arrows, and text that is already in capitals reach the
        // field untouched.
        if (typed.isEmpty() || mapped == typed)
            return false;
        // The replacement keeps the key code and repeat data, but carries the mapped text and no
        // Shift.
        QKeyEvent upper(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::ShiftModifier, mapped,
                        key->isAutoRepeat(), ushort(key->count()));
        sending_ = true;
        QCoreApplication::sendEvent(watched, &upper);
        sending_ = false;
        // Swallows the original key press; otherwise the field would receive both letters.
        return true;
    }

private:
    bool sending_ = false;
};

constexpr int kPreparedSize = 96;
constexpr int kEmblemRatio = 2;

// Bare premultiplied pixels in the form they are painted from, at twice the
// size for sharp screens, kept uncompressed: nothing is unpacked or converted.
QPixmap preparedEmblem()
{
    registerEmblemPicture();
    const int side = kPreparedSize * kEmblemRatio;
    const QResource resource(QStringLiteral(":/login/emblem96.argb32"));
    // 96 * 2 gives 192 pixels a side, so 192 * 192 * 4 = 147456 bytes are expected. QImage reads
    // the bytes where they lie and cannot check their number, so any other size gives a null
    // pixmap and the emblem is drawn instead.
    if (resource.compressionAlgorithm() != QResource::NoCompression || resource.size() != qint64(side) * side * 4)
        return {};
    QImage image(resource.data(), side, side, side * 4, QImage::Format_ARGB32_Premultiplied);
    QPixmap pm = QPixmap::fromImage(std::move(image));
    pm.setDevicePixelRatio(kEmblemRatio);
    return pm;
}

}  // namespace

void useTurkishUpper(QLineEdit* edit)
{
    // The edit is the filter's parent and deletes it along with itself.
    edit->installEventFilter(new TurkishUpperKeys(edit));
}

QLineEdit* clubFieldEdit(const ClubFieldDef& def, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(def.column));
    e->setMaxLength(def.maxLength);
    useTurkishUpper(e);
    return e;
}

QPixmap federationEmblem(int size)
{
    if (size == kPreparedSize) {
        QPixmap prepared = preparedEmblem();
        if (!prepared.isNull())
            return prepared;
    }
    return drawEmblem(size);
}

QPixmap drawEmblem(int size)
{
    const qreal dpr = kEmblemRatio;
    QPixmap pm(QSize(size, size) * dpr);
    // For size 96 the pixmap has 192 pixels a side; with the ratio set, the painter still works in
    // units from 0 to 96.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(1, 1, size - 2, size - 2);
    // The focal point lies up and to the left of the centre, which puts the lighter red there.
    QRadialGradient g(r.center(), size / 2.0, r.center() - QPointF(size / 6.0, size / 6.0));
    g.setColorAt(0, QColor(0xe8, 0x3a, 0x3a));
    g.setColorAt(1, QColor(0xa3, 0x0f, 0x14));
    p.setPen(QPen(QColor(0xf2, 0xc9, 0x4c), size / 24.0));
    p.setBrush(g);
    p.drawEllipse(r);
    // Crescent and star.
    const qreal cr = size * 0.22;
    const QPointF c(size * 0.44, size * 0.40);
    QPainterPath moon;
    moon.addEllipse(c, cr, cr);
    QPainterPath cut;
    // At size 96 the moon's radius is 21.1 and the cut's 16.9, shifted 8.0 to the right. The cut
    // reaches 24.9 from the moon's centre, past its edge, so a crescent open to the right remains.
    cut.addEllipse(c + QPointF(cr * 0.38, 0), cr * 0.8, cr * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(moon.subtracted(cut));
    QPainterPath star;
    const QPointF sc(size * 0.66, size * 0.40);
    const qreal outer = size * 0.09, inner = outer * 0.4;
    // Ten corners, 36 degrees apart and starting at the top, alternate between the outer and inner
    // radius and form a five-pointed star.
    for (int i = 0; i < 10; ++i) {
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rr = i % 2 ? inner : outer;
        const QPointF pt(sc.x() + rr * std::cos(a), sc.y() + rr * std::sin(a));
        i == 0 ? star.moveTo(pt) : star.lineTo(pt);
    }
    star.closeSubpath();
    p.drawPath(star);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    // 16 pixels at size 96; the floor of 6 takes effect for sizes below 36.
    f.setPixelSize(qMax(6, size / 6));
    p.setFont(f);
    p.setPen(QColor(0xf2, 0xc9, 0x4c));
    p.drawText(QRectF(0, size * 0.62, size, size * 0.25), Qt::AlignCenter, QStringLiteral("TZF"));
    return pm;
}

// A press that is dragged off the label and released outside it is not a click.
void ClickLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

// Qt delivers press, release, double click, release, so a double click on the label emits clicked,
// doubleClicked and clicked again.
void ClickLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

}  // namespace zep::login
