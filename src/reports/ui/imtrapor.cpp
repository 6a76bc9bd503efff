/*
 * Builds the window's widgets and wires them to the report logic it owns. Data flows one way, from
 * the report's signals into the bar, the list and the button, while clicks call back into the
 * report. Closing by any route passes through closeEvent, which tells the report.
 */
#include "reports/ui/imtrapor.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zep::reports {

TImtRapor::TImtRapor(Prompts& prompts, QWidget* parent) : QWidget(parent, Qt::Window), report_(prompts)
{
    setObjectName(QStringLiteral("TImtRapor"));
    setWindowTitle(QStringLiteral("Rapor"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progressBar"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    auto* caption = new QLabel(QStringLiteral("Durum Ekranı"), this);
    caption->setObjectName(QStringLiteral("statusCaption"));
    list_ = new QTextEdit(this);
    list_->setObjectName(QStringLiteral("statusList"));
    list_->setReadOnly(true);
    list_->setLineWrapMode(QTextEdit::NoWrap);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont f;
    // The second family stands in where Arial is not installed.
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    f.setPixelSize(13);
    list_->setFont(f);
    errorList_ = new QPushButton(QStringLiteral("Hatalı Listesi"), this);
    errorList_->setObjectName(QStringLiteral("errorListButton"));
    sms_ = new QPushButton(QStringLiteral("SMS Listesi"), this);
    sms_->setObjectName(QStringLiteral("smsButton"));
    close_ = new QPushButton(QStringLiteral("Kapat"), this);
    close_->setObjectName(QStringLiteral("closeButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(errorList_);
    buttons->addWidget(sms_);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(caption);
    // The stretch of 1 gives the list the height left over when the window grows.
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    connect(&report_, &StatusReport::lineAppended, this, &TImtRapor::appendLine);
    connect(&report_, &StatusReport::cleared, list_, &QTextEdit::clear);
    connect(&report_, &StatusReport::progressChanged, progress_, &QProgressBar::setValue);
    connect(&report_, &StatusReport::smsVisibleChanged, sms_, &QWidget::setVisible);
    connect(errorList_, &QPushButton::clicked, this, [this] { report_.errorList(); });
    connect(sms_, &QPushButton::clicked, this, [this] { report_.smsList(); });
    // Calls the widget's close() rather than the report's, so that closeEvent runs and the report
    // is told once, as with the window frame's own button.
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    // A window, not a dialog: Escape closes it as "Kapat" does.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void TImtRapor::appendLine(const StatusLine& line)
{
    // A cursor on the document can insert although the list is read-only, which only stops the
    // user's edits.
    QTextCursor c(list_->document());
    c.movePosition(QTextCursor::End);
    // An empty document already has one block, which takes the first line; starting a new one
    // there would leave a blank line on top.
    if (!list_->document()->isEmpty())
        c.insertBlock();
    QTextCharFormat fmt;
    fmt.setForeground(statusColour(line.colour));
    c.insertText(line.text, fmt);
    // Keeps the newest line in view, even if the user had scrolled up.
    list_->verticalScrollBar()->setValue(list_->verticalScrollBar()->maximum());
}

void TImtRapor::closeEvent(QCloseEvent* e)
{
    // The report is told before the base class accepts the event, so its listeners run while the
    // window is still open.
    report_.close();
    QWidget::closeEvent(e);
}

}  // namespace zep::reports
