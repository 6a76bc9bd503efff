#include "core/ui/taborder.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

namespace zep {

namespace {

void walk(QWidget* w, QList<QWidget*>& out, QSet<QWidget*>& seen);

void walkLayout(QLayout* layout, QList<QWidget*>& out, QSet<QWidget*>& seen)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget())
            walk(child, out, seen);
        else if (QLayout* inner = item->layout())
            walkLayout(inner, out, seen);
    }
}

bool takesTab(const QWidget* w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}

void walk(QWidget* w, QList<QWidget*>& out, QSet<QWidget*>& seen)
{
    if (seen.contains(w) || w->isWindow() && !out.isEmpty())
        return;
    seen.insert(w);
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        if (takesTab(tabs->tabBar()))
            out.append(tabs->tabBar());
        for (int i = 0; i < tabs->count(); ++i)
            walk(tabs->widget(i), out, seen);
        return;
    }
    if (auto* scroll = qobject_cast<QScrollArea*>(w); scroll && scroll->widget()) {
        walk(scroll->widget(), out, seen);
        return;
    }
    // A control that takes the focus itself is one stop (a table, an edit);
    // what it holds inside is its own.
    if (takesTab(w) && (qobject_cast<QAbstractScrollArea*>(w) || !w->layout())) {
        out.append(w);
        return;
    }
    if (takesTab(w))
        out.append(w);
    if (QLayout* layout = w->layout())
        walkLayout(layout, out, seen);
}

}  // namespace

QList<QWidget*> layoutFocusOrder(QWidget* root)
{
    QList<QWidget*> out;
    QSet<QWidget*> seen;
    walk(root, out, seen);
    out.removeAll(root);
    return out;
}

void orderTabsByLayout(QWidget* root)
{
    // A tab widget passes the focus on to its tab bar, which is a stop of
    // its own: left a stop too, it would come back after the last control.
    for (QTabWidget* tabs : root->findChildren<QTabWidget*>())
        if (tabs->focusProxy() == tabs->tabBar())
            tabs->setFocusPolicy(Qt::NoFocus);
    const QList<QWidget*> order = layoutFocusOrder(root);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace zep
