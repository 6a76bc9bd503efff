#include "app/ui/tmain.h"
#include "app/windows.h"
#include "appfixture.h"
#include "backup/ui/tyedekleme.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tmusterigiris1.h"
#include "login/ui/tsifre.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/band.h"
#include "reports/ui/preview.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <memory>

using namespace zep;
using test::LoggedIn;

namespace {

// What of a window would not be seen: the window past the screen's free
// area, or a button or label shown narrower than its text needs.
QStringList cut(QWidget* window)
{
    QStringList out;
    const QRect room = window->screen()->availableGeometry();
    if (!room.contains(window->frameGeometry()))
        out << QStringLiteral("window %1 outside %2")
                   .arg(QString::number(window->frameGeometry().width()) + u'x' +
                            QString::number(window->frameGeometry().height()),
                        QString::number(room.width()) + u'x' + QString::number(room.height()));
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisible() || b->text().isEmpty() || b->window() != window)
            continue;
        // Room for the caption as read (the blanks some captions end in aside).
        const QString caption = QString(b->text()).remove(u'&').trimmed();
        const int needed =
            b->fontMetrics().horizontalAdvance(caption) + (b->icon().isNull() ? 0 : b->iconSize().width() + 4) + 4;
        if (b->width() < needed || b->height() < b->fontMetrics().height())
            out << QStringLiteral("button %1 (%2 < %3)").arg(b->objectName()).arg(b->width()).arg(needed);
        // Wholly inside the window, unless in a part that scrolls.
        bool scrolls = false;
        for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
            scrolls = scrolls || p->inherits("QAbstractScrollArea") || p->inherits("QToolBar");
        const QRect inWindow(b->mapTo(window, QPoint(0, 0)), b->size());
        if (!scrolls && !window->rect().contains(inWindow))
            out << QStringLiteral("button %1 outside").arg(b->objectName());
    }
    return out;
}

}  // namespace

// At a large scale (1.5 and 2, run with QT_SCALE_FACTOR and a screen of
// 1920 by 1080 or 1600 by 1000) and at the plain one on a small screen, the
// windows fit the screen they open on, nothing of them cut.
class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void windowsFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("clubMode");
        for (const char* w : {"login", "main", "list", "person", "backup", "preview"})
            QTest::newRow(w) << QString::fromLatin1(w) << false;
        QTest::newRow("person, club mode") << "person" << true;
    }
    void windowsFit()
    {
        QFETCH(QString, window);
        QFETCH(bool, clubMode);
        LoggedIn l(clubMode);
        std::unique_ptr<reports::ReportPreview> preview;
        QWidget* w = l.window(window);
        if (window == QLatin1String("preview")) {
            reports::Report r;
            r.title = QStringLiteral("Deneme");
            for (int i = 0; i < 3; ++i) {
                reports::Band b;
                b.height = 700;
                b.text(0, 0, 200, 20, QStringLiteral("SAYFA"));
                r.bands.append(b);
            }
            preview = std::make_unique<reports::ReportPreview>(l.pf.context(), r);
            w = preview.get();
        }
        QVERIFY(w);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        const QStringList problems = cut(w);
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("scale %1: ").arg(qgetenv("QT_SCALE_FACTOR")) +
                                                problems.join(QStringLiteral("; "))));
        if (auto* main = qobject_cast<app::TMain*>(w)) {
            // The status bar is on the screen too, with the version in it.
            QStatusBar* status = main->statusBar();
            QVERIFY(status->isVisible());
            QVERIFY(main->rect().contains(QRect(status->mapTo(main, QPoint(0, 0)), status->size())));
        }
        if (preview) {
            // The page counter is never cut.
            auto* counter = preview->findChild<QLabel*>(QStringLiteral("pageLabel"));
            QVERIFY(counter->width() >=
                    counter->fontMetrics().horizontalAdvance(QStringLiteral("Sayfa 88888 / 88888…")));
            // Where the screen has room for the whole tool bar, no command
            // hides behind its "»".
            auto* bar = preview->findChild<QToolBar*>();
            QVERIFY(bar);
            const QRect room = preview->screen()->availableGeometry();
            if (bar->sizeHint().width() + 40 <= room.width()) {
                auto* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
                QVERIFY2(!more || !more->isVisible(),
                         qPrintable(QStringLiteral("%1 of %2").arg(preview->width()).arg(room.width())));
                QVERIFY(preview->findChild<QWidget*>(QStringLiteral("closeActionButton"))->isVisible());
            }
        }
        w->hide();
    }
};

ZEP_TEST(ScreenFitTest)

#include "tst_screenfit.moc"
