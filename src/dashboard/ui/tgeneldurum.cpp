/*
 * Shows the registry's figures in a modal dialog as a row of number tiles and three bar charts,
 * and prints the same content. The constructor builds the widgets once; showing the window then
 * calls refresh(), which stores one result of compute() in figures_ and lets fillTiles() and
 * fillCharts() draw from it, so numbers and plots come from the same reading. Printing reads
 * nothing anew: it renders the content widget as it stands, scaled to the page.
 */
#include "dashboard/ui/tgeneldurum.h"

#include "core/context.h"
#include "core/dates.h"
#include "core/ui/screenfit.h"
#include "data/db.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QValueAxis>

namespace zep::dashboard {

namespace {

// The name serves as the label's object name and as the key fillTiles() compares; caption and hint
// are read as UTF-8.
struct Tile {
    const char* name;
    const char* caption;
    const char* hint;
};

// The order is shared with the values array in fillTiles(), which is matched by index alone. A row
// added, removed or moved here needs the same change there.
const Tile kTiles[] = {
    {"persons", "Kayıtlı Kişi", "Veritabanındaki bütün kişiler"},
    {"active", "Faal Kişi", "\"Faal Değil\" işaretli olmayan kişiler"},
    {"licenceMissing", "Lisansı Eksik Sporcu", "Lisans yaşını geçmiş, lisans numarası olmayan faal sporcular"},
    {"visaMissing", "Vizesi Eksik", "Bu sezonun vizesi eksik faal kişiler (Vize ve Lisans Takibi)"},
    {"newThisYear", "Son 12 Ayda Kayıt", "Son on iki ayda kaydı yapılan kişiler"},
};

// Sets a dot before each group of three digits, working from the right so that the positions still
// to come do not shift: 1234567 becomes 1234.567 at i = 4, then 1.234.567 at i = 1. Up to three
// digits stay as they are. A minus sign would be counted as a digit, so n must not be negative.
QString thousands(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    return digits;
}

// Builds an empty chart with the settings the three plots share; fill() adds series and axes
// later. The view owns the chart, and the parent owns the view.
QChartView* chartView(const QString& name, const QString& accessible, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    // The numbers on the bars and the axes grouped as the tiles group them
    // ("100.008", not "100008").
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setAccessibleName(accessible);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(220, 140);
    view->setFocusPolicy(Qt::StrongFocus);
    return view;
}

// A bar chart of the counts, labelled with their numbers.
void fill(QChartView* view, const QString& title, const QList<Count>& counts, bool horizontal, const QColor& colour)
{
    QChart* chart = view->chart();
    // The same chart is filled again on each refresh, so the earlier bars must go first or they
    // would stand beside the new ones.
    chart->removeAllSeries();
    for (QAbstractAxis* a : chart->axes())
        chart->removeAxis(a);
    chart->setTitle(title);
    auto* set = new QBarSet(title);
    set->setColor(colour);
    set->setLabelColor(horizontal ? Qt::black : Qt::black);
    QStringList labels;
    qint64 top = 0;
    // A horizontal chart draws its first category at the bottom: reversed, the
    // list reads from the top down as it is ordered.
    QList<Count> ordered = counts;
    if (horizontal)
        std::reverse(ordered.begin(), ordered.end());
    for (const Count& c : ordered) {
        *set << double(c.count);
        labels << c.label;
        top = std::max(top, c.count);
    }
    // The casts give both branches the common base type that the conditional operator needs.
    QAbstractBarSeries* series = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    series->append(set);
    series->setLabelsVisible(true);
    series->setLabelsFormat(QStringLiteral("@value"));
    series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(labels);
    // With a highest count of 60 the range ends at 60 + 10 + 1 = 71. With no counts, or only
    // zeros, top is 0 and the lower bound of 4 keeps the axis from collapsing to nothing.
    auto* values = new QValueAxis;
    // Room beyond the longest bar for its number.
    values->setRange(0, std::max<qint64>(4, top + top / 6 + 1));
    // Rounds the range set just before to even steps, so it has to come after setRange().
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    if (!horizontal) {
        // Side by side the names get little room: a smaller face keeps them whole.
        QFont small = categories->labelsFont();
        small.setPointSizeF(small.pointSizeF() * 0.8);
        categories->setLabelsFont(small);
        // The axis cuts names it wrongly finds too wide for their place.
        categories->setTruncateLabels(false);
    }
    // The two axes change sides with the direction of the bars: categories stand where the bars
    // begin.
    chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // A series can be attached only to an axis of its own chart, so this follows addSeries() and
    // addAxis().
    series->attachAxis(categories);
    series->attachAxis(values);
}

}  // namespace

TGenelDurum::TGenelDurum(Context& ctx, db::Connection& c, QWidget* parent) : QDialog(parent), ctx_(ctx), c_(c)
{
    setObjectName(QStringLiteral("TGenelDurum"));
    setWindowTitle(QStringLiteral("Genel Durum"));
    setModal(true);
    resize(1000, 640);
    auto* root = new QVBoxLayout(this);
    // Holds what is to be printed. The buttons are children of the dialog instead, which keeps
    // them off the page.
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("content"));
    content_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    heading_ = new QLabel(content_);
    heading_->setObjectName(QStringLiteral("heading"));
    QFont big = heading_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.25);
    heading_->setFont(big);
    layout->addWidget(heading_);

    auto* tiles = new QHBoxLayout;
    // Labels are appended in table order, so tiles_[i] belongs to kTiles[i].
    for (const Tile& t : kTiles) {
        auto* label = new QLabel(content_);
        label->setObjectName(QLatin1String(t.name));
        label->setAccessibleName(QString::fromUtf8(t.caption));
        label->setToolTip(QString::fromUtf8(t.hint));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        label->setTextFormat(Qt::RichText);
        label->setMinimumHeight(48);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        label->setStyleSheet(QStringLiteral("QLabel { background: #f4f7fb; padding: 6px; }"));
        tiles->addWidget(label);
        tiles_.append(label);
    }
    layout->addLayout(tiles);

    auto* charts = new QGridLayout;
    belts_ = chartView(QStringLiteral("beltChart"), QStringLiteral("Kuşaklara göre faal kişiler"), content_);
    ages_ = chartView(QStringLiteral("ageChart"), QStringLiteral("Yaş gruplarına göre faal kişiler"), content_);
    months_ = chartView(QStringLiteral("monthChart"), QStringLiteral("Aylara göre yeni kayıtlar"), content_);
    // The belt chart takes the whole left column; the other two share the right one.
    charts->addWidget(belts_, 0, 0, 2, 1);
    charts->addWidget(ages_, 0, 1);
    charts->addWidget(months_, 1, 1);
    charts->setColumnStretch(0, 1);
    charts->setColumnStretch(1, 1);
    layout->addLayout(charts, 1);
    root->addWidget(content_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    printButton_ = new QPushButton(QStringLiteral("&Yazdır"), this);
    printButton_->setObjectName(QStringLiteral("print"));
    printButton_->setToolTip(QStringLiteral("Genel durumu bir sayfa olarak önizler ve yazdırır"));
    closeButton_ = new QPushButton(QStringLiteral("&Kapat"), this);
    closeButton_->setObjectName(QStringLiteral("close"));
    buttons->addWidget(printButton_);
    buttons->addWidget(closeButton_);
    root->addLayout(buttons);
    connect(printButton_, &QPushButton::clicked, this, &TGenelDurum::print);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void TGenelDurum::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; they do not read the database again.
    if (event->spontaneous())
        return;
    fitToScreen(this);
    refresh();
}

// Replaces figures_ and redraws everything from it. After a DbError the figures are reset to an
// empty set, so the window shows zeros and empty charts rather than numbers left from an earlier
// reading.
void TGenelDurum::refresh()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        figures_ = compute(c_, ctx_.edition, ctx_.clock.today());
    } catch (const db::DbError& e) {
        figures_ = Figures{};
        // The wait cursor has to go before the message appears, or it would stay over the prompt
        // until that is answered.
        QApplication::restoreOverrideCursor();
        ctx_.prompts.error(QStringLiteral("Genel durum okunamadı ...!\r") + e.text());
        fillTiles();
        fillCharts();
        return;
    }
    QApplication::restoreOverrideCursor();
    fillTiles();
    fillCharts();
}

void TGenelDurum::fillTiles()
{
    qint64 newThisYear = 0;
    for (const Count& c : figures_.newPerMonth)
        newThisYear += c.count;
    // Same order as kTiles.
    const qint64 values[] = {figures_.persons, figures_.active, figures_.licenceMissing, figures_.visaMissing,
                             newThisYear};
    heading_->setText(QStringLiteral("Genel Durum — ") + dates::format(figures_.today));
    for (int i = 0; i < tiles_.size(); ++i) {
        QString caption = QString::fromUtf8(kTiles[i].caption);
        // Once the season is known, the tile names it in place of the table's general caption.
        if (QLatin1String(kTiles[i].name) == QLatin1String("visaMissing") && !figures_.season.isEmpty())
            caption = figures_.season + QStringLiteral(" Vizesi Eksik");
        // The caption may carry the season's text into HTML, hence the escaping. Passing both
        // strings to one arg() call fills the places in a single pass, so a percent sign in the
        // caption is not taken for a placeholder.
        tiles_[i]->setText(QStringLiteral("<div style='font-size:20pt; font-weight:bold'>%1</div><div>%2</div>")
                               .arg(thousands(values[i]), caption.toHtmlEscaped()));
        tiles_[i]->setAccessibleDescription(caption + QStringLiteral(": ") + QString::number(values[i]));
    }
}

void TGenelDurum::fillCharts()
{
    fill(belts_, QStringLiteral("Kuşaklara Göre Faal Kişiler"), figures_.byBelt, true, QColor(0x1f, 0x5f, 0xa8));
    fill(ages_, QStringLiteral("Yaş Gruplarına Göre Faal Kişiler"), figures_.byAge, true, QColor(0x2e, 0x8b, 0x57));
    // Twelve months side by side have room for the month's name only; the
    // title tells the years.
    QList<Count> months = figures_.newPerMonth;
    // "Oca 2026" becomes "Oca". Only the copy is cut; the title below still takes its full labels
    // from figures_, giving for example " (Şub 2025 – Oca 2026)".
    for (Count& m : months)
        m.label = m.label.section(u' ', 0, 0);
    const QString span =
        figures_.newPerMonth.isEmpty()
            ? QString()
            : QStringLiteral(" (%1 – %2)").arg(figures_.newPerMonth.first().label, figures_.newPerMonth.last().label);
    fill(months_, QStringLiteral("Son 12 Ayda Yeni Kayıtlar") + span, months, false, QColor(0xc0, 0x7a, 0x12));
}

void TGenelDurum::paintPage(QPainter& painter, const QRect& page)
{
    const QSize size = content_->size();
    if (size.isEmpty())
        return;
    // The smaller ratio fits both directions without distortion: content of 1000 x 600 on a page
    // of 3000 x 1500 gives min(3.0, 2.5) = 2.5 and fills 2500 x 1500 from the top left corner. The
    // check above keeps a zero size out of the division.
    const double scale = std::min(double(page.width()) / size.width(), double(page.height()) / size.height());
    painter.save();
    // Moved before scaling, so the offset counts in page pixels and is not scaled itself.
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    content_->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

void TGenelDurum::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QStringLiteral("Genel Durum"));
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Genel Durum — Önizleme"));
    // The preview asks for the page each time it has to draw it, and again for the printout. The
    // painter's origin is already the corner of the printable area, so the rectangle is moved back
    // to (0, 0) and keeps only its size; otherwise the margins would count twice.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        QPainter painter(p);
        paintPage(painter, p->pageLayout()
                               .paintRectPixels(p->resolution())
                               .translated(-p->pageLayout().paintRectPixels(p->resolution()).topLeft()));
    });
    dialog.exec();
}

}  // namespace zep::dashboard
