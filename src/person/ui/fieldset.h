#pragma once

#include "person/personform.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QLineEdit;
class QToolButton;
class QMenu;

namespace zep::person::ui {

// The colour of the captions of required fields: the COLORREF value 1190053
// (0x00BBGGRR = 0x001228A5), that is red 0xA5, green 0x28, blue 0x12.
QColor requiredCaptionColour();

// A caption that reports a click (the captions that clear their fields).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text, QWidget* parent = nullptr);
    const QString& defaultCaption() const { return caption_; }

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString caption_;
};

// The fields of the form, by the column each shows: built by the group
// widgets, filled from and forwarded to the form's logic by the window.
// Edits carry the column as object name, captions "cap_" + column, pick
// buttons "pick_" + column.
class FieldSet {
public:
    enum class Kind { Text, Date, Pick };
    struct Field {
        QString column;
        Kind kind = Kind::Text;
    };

    explicit FieldSet(QObject* upperCaseFilter) : filter_(upperCaseFilter) {}

    // A row of a caption and its fields; returns the row's widget (object
    // name "row_" + the first column) so that a layout can move it.
    QWidget* row(const QString& caption, const QList<Field>& fields, QWidget* parent = nullptr);

    QLineEdit* edit(const QString& column) const { return edits_.value(column); }
    ClickLabel* caption(const QString& column) const { return captions_.value(column); }
    // Gives the row of the column another caption; the pick button and the
    // list of its first field, named after the caption, follow it.
    void setCaption(const QString& column, const QString& text);
    QWidget* rowOf(const QString& column) const { return rows_.value(column); }
    QToolButton* pickButton(const QString& column) const { return buttons_.value(column); }
    // The entries of a pick field (object name "menu_" + column).
    QMenu* pickMenu(const QString& column) const { return menus_.value(column); }
    // Opens a pick field's entries under its field, the shown entry current,
    // as F4, Alt+Down, Space or its button do.
    void openPick(const QString& column);
    const QMap<QString, QLineEdit*>& edits() const { return edits_; }
    QList<ClickLabel*> captions() const { return captions_.values(); }
    QStringList pickColumns() const { return buttons_.keys(); }

    // The entries offered by a pick list.
    void setEntries(const QString& column, const QList<PickEntry>& entries);
    QList<PickEntry> entries(const QString& column) const { return entries_.value(column); }

    // Set by the window.
    std::function<void(const QString& column, const QString& text)> onEdited;
    std::function<void(const QString& column, const PickEntry& entry)> onPicked;
    std::function<void(const QString& caption)> onCaptionClicked;

    // Shows the texts of the state without reporting them as edits.
    void show(const FormState& s);

private:
    QObject* filter_;
    QMap<QString, QLineEdit*> edits_;
    QMap<QString, ClickLabel*> captions_;
    QMap<QString, QWidget*> rows_;
    QMap<QString, QToolButton*> buttons_;
    QMap<QString, QMenu*> menus_;
    QMap<QString, QList<PickEntry>> entries_;
};

// The text a date edit holds: dd.mm.yyyy as typed, or the empty mask.
QString dateText(const QLineEdit* edit);

// The name a screen reader reads for a field: its caption, and for the
// further fields of a row what they hold ("Kuşak Tarihi").
QString fieldName(const QString& caption, const QString& column, int indexInRow);

}  // namespace zep::person::ui
