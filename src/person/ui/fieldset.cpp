#include "person/ui/fieldset.h"

#include "core/dates.h"
#include "person/fieldinfo.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include <functional>

namespace zep::person::ui {

namespace {

// The keys that open a pick field's list, as a combo box's do: F4,
// Alt+Down and Alt+Up, Space.
class PickKeys : public QObject {
public:
    PickKeys(QLineEdit* edit, std::function<void()> open) : QObject(edit), open_(std::move(open))
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool opens = (key->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
                           ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && mods == Qt::AltModifier) ||
                           (key->key() == Qt::Key_Space && mods == Qt::NoModifier);
        if (!opens)
            return false;
        open_();
        return true;
    }

private:
    std::function<void()> open_;
};

// What the further fields of a row hold.
QString partName(const QString& column)
{
    static const QMap<QString, QString> parts = {
        {"E56", "Antrenörlük Verildiği Yer"},
        {"M5", "Antrenörlük Tarihi"},
        {"E57", "Hakemlik Verildiği Yer"},
        {"M6", "Hakemlik Tarihi"},
        {"E58", "Kuşak Verildiği Yer"},
        {"M7", "Kuşak Tarihi"},
        {"Stil", "Stil"},
        {"M9", "Poomse / Mil Tarihi"},
        {"E67", "Lisans Vize Yılı"},
        {"Sokak", "Posta Adresi İlçe / İl"},
        {"No1", "İş Adresi İlçe / İl"},
        {"Cadde", "Ev Adresi İlçe / İl"},
        {"E60", "Salon Adresi İlçe / İl"},
        {"E77", "Hakemlik İkinci Vize Yılı"},
        {"E78", "Hakemlik Üçüncü Vize Yılı"},
        {"E79", "Antrenörlük İkinci Vize Yılı"},
        {"E80", "Antrenörlük Üçüncü Vize Yılı"},
        {"M1", "Son Kayıt Tarihi"},
        {"M2", "Kayıt Tarihi"},
    };
    return parts.value(column);
}

}  // namespace

QString fieldName(const QString& caption, const QString& column, int indexInRow)
{
    if (indexInRow == 0)
        return caption;
    const QString part = partName(column);
    return part.isEmpty() ? caption + QStringLiteral(" (%1)").arg(indexInRow + 1) : part;
}

QColor requiredCaptionColour()
{
    const quint32 colorref = 1190053;  // 0x00BBGGRR
    // Red sits in the lowest byte here, the reverse of Qt's RGB order; passing the number straight
    // to QColor would swap red and blue.
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

// The text is kept a second time because setText can change what the label shows, while
// defaultCaption must go on giving the original.
ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent), caption_(text) {}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

QString dateText(const QLineEdit* edit)
{
    // displayText keeps the mask's blanks. With only the day 05 typed the result is "05.  .    ",
    // blanks included; an untouched edit has nothing left once dots and spaces are removed and
    // gives the empty mask.
    const QString shown = edit->displayText();
    QString digits = shown;
    digits.remove(u'.').remove(u' ');
    return digits.isEmpty() ? dates::kEmptyMask : shown;
}

void FieldSet::setCaption(const QString& column, const QString& text)
{
    ClickLabel* label = captions_.value(column);
    if (!label)
        return;
    label->setText(text);
    // The first field of the row is named by the caption itself (its buddy);
    // its pick button and list carry the name as a text of their own.
    auto* first = qobject_cast<QLineEdit*>(label->buddy());
    if (!first)
        return;
    const QString name = QString(text).remove(u'&');
    if (QToolButton* button = buttons_.value(first->objectName())) {
        button->setAccessibleName(name + QStringLiteral(" listesini aç"));
        button->setToolTip(name + QStringLiteral(" listesi (F4)"));
    }
    if (QMenu* menu = menus_.value(first->objectName()))
        menu->setAccessibleName(name);
}

QWidget* FieldSet::row(const QString& captionText, const QList<Field>& fields, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new ClickLabel(captionText, row);
    label->setMinimumWidth(110);
    layout->addWidget(label);
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        auto* edit = new QLineEdit(row);
        edit->setObjectName(f.column);
        // The caption names its first field for a screen reader (and the
        // further ones by what they hold).
        if (i == 0)
            label->setBuddy(edit);
        else
            edit->setAccessibleName(fieldName(captionText, f.column, i));
        if (f.kind == Kind::Date) {
            edit->setInputMask(QStringLiteral("00.00.0000; "));
            edit->setMaximumWidth(90);
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this, edit, col = f.column] {
                if (onEdited)
                    onEdited(col, dateText(edit));
            });
        } else {
            edit->setMaxLength(entryLimit(f.column));
            edit->installEventFilter(filter_);
            QObject::connect(edit, &QLineEdit::textEdited, edit, [this, col = f.column](const QString& text) {
                if (onEdited)
                    onEdited(col, text);
            });
        }
        layout->addWidget(edit, f.kind == Kind::Date ? 0 : 1);
        if (f.kind == Kind::Pick) {
            edit->setReadOnly(true);
            const QString name = fieldName(captionText, f.column, i);
            edit->setAccessibleDescription(QStringLiteral("Liste için F4, Alt+Aşağı ya da Boşluk"));
            // The field is the one stop of the Tab key, as a combo box is;
            // its button opens the list for the mouse and, pressed by an
            // assistive tool, for it too.
            auto* button = new QToolButton(row);
            button->setObjectName(QStringLiteral("pick_") + f.column);
            button->setText(QStringLiteral("▾"));
            button->setAccessibleName(name + QStringLiteral(" listesini aç"));
            button->setToolTip(name + QStringLiteral(" listesi (F4)"));
            button->setFocusPolicy(Qt::NoFocus);
            auto* menu = new QMenu(button);
            menu->setObjectName(QStringLiteral("menu_") + f.column);
            menu->setAccessibleName(name);
            QObject::connect(button, &QToolButton::clicked, button, [this, col = f.column] { openPick(col); });
            new PickKeys(edit, [this, col = f.column] { openPick(col); });
            layout->addWidget(button);
            buttons_.insert(f.column, button);
            menus_.insert(f.column, menu);
        }
        edits_.insert(f.column, edit);
        captions_.insert(f.column, label);
        rows_.insert(f.column, row);
    }
    label->setObjectName(QStringLiteral("cap_") + (fields.isEmpty() ? captionText : fields.first().column));
    row->setObjectName(QStringLiteral("row_") + (fields.isEmpty() ? captionText : fields.first().column));
    QObject::connect(label, &ClickLabel::clicked, label, [this, label] {
        if (onCaptionClicked)
            onCaptionClicked(label->defaultCaption());
    });
    return row;
}

void FieldSet::setEntries(const QString& column, const QList<PickEntry>& entries)
{
    entries_.insert(column, entries);
    QMenu* menu = menus_.value(column);
    if (!menu)
        return;
    menu->clear();
    for (const PickEntry& e : entries) {
        QAction* a = menu->addAction(e.name);
        QObject::connect(a, &QAction::triggered, menu, [this, column, e] {
            if (onPicked)
                onPicked(column, e);
        });
    }
}

void FieldSet::openPick(const QString& column)
{
    QLineEdit* edit = edits_.value(column);
    QMenu* menu = menus_.value(column);
    QToolButton* button = buttons_.value(column);
    if (!edit || !menu || !edit->isVisible() || !edit->isEnabled() || (button && !button->isEnabled()) ||
        menu->actions().isEmpty())
        return;
    QAction* current = menu->actions().first();
    for (QAction* a : menu->actions())
        if (a->text() == edit->text())
            current = a;
    edit->setFocus(Qt::PopupFocusReason);
    menu->popup(edit->mapToGlobal(QPoint(0, edit->height())));
    menu->setActiveAction(current);
}

void FieldSet::show(const FormState& s)
{
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        QLineEdit* e = it.value();
        QString value = s.field(it.key());
        if (!e->inputMask().isEmpty()) {
            // An empty value and an untouched edit both compare as the empty mask. Skipping equal
            // texts matters because setText would move the cursor while the user types.
            if (dateText(e) == (dates::isEmpty(value) ? dates::kEmptyMask : value))
                continue;
            // setText does not emit textEdited, so filling an edit is not reported through
            // onEdited.
            e->setText(dates::isEmpty(value) ? QString() : value);
            continue;
        }
        if (e->text() != value)
            e->setText(value);
    }
}

}  // namespace zep::person::ui
