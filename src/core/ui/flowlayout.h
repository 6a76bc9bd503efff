#pragma once

#include <QLayout>
#include <QList>

namespace zep {

// Lays its widgets out left to right and begins a new line where the next
// one would not fit, so that a row of buttons stays whole on a narrow
// screen (or at a large scale) instead of squeezing its captions.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;
    int gap() const;

    QList<QLayoutItem*> items_;
};

}  // namespace zep
