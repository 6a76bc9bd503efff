#pragma once

#include <QStyledItemDelegate>

namespace zep::list {

// The "Seç" column: the two stored mark values drawn as an empty box ("o")
// and a ticked box ("ş") on a white cell; any other value draws nothing.
class MarkDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace zep::list
