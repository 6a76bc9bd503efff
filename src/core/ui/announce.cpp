/*
 * Stores the announced text as a property of the top-level window, sends an alert event for that
 * window, then extends the description of the focused widget when that widget is in the same
 * window.
 */
#include "core/ui/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QVariant>
#include <QWidget>

namespace zep {

namespace {
constexpr const char* kOwnDescription = "zepOwnDescription";
constexpr const char* kAnnounced = "zepAnnounced";
}  // namespace

void announce(QWidget* window, const QString& text)
{
    if (!window || text.isEmpty())
        return;
    QWidget* top = window->window();
    top->setProperty(kAnnounced, text);
    QAccessibleEvent alert(top, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != top)
        return;
    // The description is saved only the first time, so a later text replaces the earlier one: with
    // the own text "Name", "3 found" and then "5 found" end as "Name. 5 found".
    if (!focus->property(kOwnDescription).isValid())
        focus->setProperty(kOwnDescription, focus->accessibleDescription());
    const QString own = focus->property(kOwnDescription).toString();
    const QString described = own.isEmpty() ? text : own + QStringLiteral(". ") + text;
    focus->setAccessibleDescription(described);
    // Told also when the text is the same again (a second search with the
    // same count is said again).
    QAccessibleEvent changed(focus, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

QString lastAnnouncement(const QWidget* window)
{
    return window ? window->window()->property(kAnnounced).toString() : QString();
}

}  // namespace zep
