#include "person/ui/fieldset.h"

#include "core/dates.h"
#include "person/fieldinfo.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace zep::person::ui {

QColor requiredCaptionColour()
{
    const quint32 colorref = 1190053;  // 0x00BBGGRR
    return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
}

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent), caption_(text) {}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

QString dateText(const QLineEdit* edit)
{
    const QString shown = edit->displayText();
    QString digits = shown;
    digits.remove(u'.').remove(u' ');
    return digits.isEmpty() ? dates::kEmptyMask : shown;
}

QWidget* FieldSet::row(const QString& captionText, const QList<Field>& fields, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new ClickLabel(captionText, row);
    label->setMinimumWidth(110);
    layout->addWidget(label);
    for (const Field& f : fields) {
        auto* edit = new QLineEdit(row);
        edit->setObjectName(f.column);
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
            auto* button = new QToolButton(row);
            button->setObjectName(QStringLiteral("pick_") + f.column);
            button->setText(QStringLiteral("▾"));
            button->setPopupMode(QToolButton::InstantPopup);
            button->setMenu(new QMenu(button));
            button->setFocusPolicy(Qt::NoFocus);
            layout->addWidget(button);
            buttons_.insert(f.column, button);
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
    QToolButton* button = buttons_.value(column);
    if (!button)
        return;
    QMenu* menu = button->menu();
    menu->clear();
    for (const PickEntry& e : entries) {
        QAction* a = menu->addAction(e.name);
        QObject::connect(a, &QAction::triggered, button, [this, column, e] {
            if (onPicked)
                onPicked(column, e);
        });
    }
}

void FieldSet::show(const FormState& s)
{
    for (auto it = edits_.begin(); it != edits_.end(); ++it) {
        QLineEdit* e = it.value();
        QString value = s.field(it.key());
        if (!e->inputMask().isEmpty()) {
            if (dateText(e) == (dates::isEmpty(value) ? dates::kEmptyMask : value))
                continue;
            e->setText(dates::isEmpty(value) ? QString() : value);
            continue;
        }
        if (e->text() != value)
            e->setText(value);
    }
}

}  // namespace zep::person::ui
