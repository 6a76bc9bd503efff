/*
 * Draws the mark cell entirely by itself, without the base class, so neither the mark's letter nor
 * the highlight of a selected row appears in it.
 */
#include "list/ui/markdelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace zep::list {

void MarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->fillRect(option.rect, Qt::white);
    const QString mark = index.data(Qt::DisplayRole).toString();
    if (mark != QStringLiteral("o") && mark != QStringLiteral("ş"))
        return;
    const QWidget* widget = option.widget;
    // An option without a widget is drawn in the application's style.
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionButton box;
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, widget);
    // The box has the style's own indicator size and is centred in the cell: a width of 13 starts
    // 6 pixels left of the centre.
    box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
    box.state = QStyle::State_Enabled | (mark == QStringLiteral("ş") ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

QSize MarkDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

}  // namespace zep::list
