#include "app/ui/tmain.h"
#include "app/windows.h"
#include "appfixture.h"
#include "backup/ui/tyedekleme.h"
#include "core/ui/qtprompts.h"
#include "list/ui/tmusterigiris1.h"
#include "login/ui/tsifre.h"
#include "person/ui/tgecmis.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/lists.h"
#include "reports/ui/preview.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace zep;
using test::LoggedIn;

namespace {

bool mustBeNamed(QAccessible::Role role)
{
    switch (role) {
        case QAccessible::EditableText:
        case QAccessible::ComboBox:
        case QAccessible::PushButton:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::SpinBox:
        case QAccessible::Graphic:
        case QAccessible::Table:
        case QAccessible::PageTab:
            return true;
        default:
            return false;
    }
}

// Every control a screen reader can reach in the window that has no name a
// person can read (none, or glyphs only: "▾", "...", "|<"), as
// "role objectName" lines.
QStringList unnamed(QWidget* window)
{
    QStringList out;
    const QRegularExpression readable(QStringLiteral("[\\p{L}\\p{N}]"));
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* iface, int depth) {
        if (!iface || !iface->isValid() || depth > 60)
            return;
        if (iface->state().invisible)
            return;
        const QAccessible::Role role = iface->role();
        // The cells of a table are its rows' data, named by the data.
        if (role == QAccessible::Cell || role == QAccessible::ColumnHeader || role == QAccessible::RowHeader ||
            role == QAccessible::Row)
            return;
        if (mustBeNamed(role) && !iface->text(QAccessible::Name).contains(readable)) {
            QObject* o = iface->object();
            out << QStringLiteral("%1 %2 \"%3\"")
                       .arg(int(role))
                       .arg(o ? o->objectName() + u'/' + QLatin1String(o->metaObject()->className()) : QString())
                       .arg(iface->text(QAccessible::Name));
        }
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window), 0);
    return out;
}

}  // namespace

// The accessible tree of the login, main, list and person windows (and the
// backup, the spreadsheet import, the dashboard, the recycle bin and the visa watch) as a screen reader walks it: every
// field, button and picture has a name it can read.
class AccessibleTreeTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("clubMode");
        for (const char* w : {"login", "main", "list", "person", "backup", "sheets", "dashboard", "bin", "visa"}) {
            QTest::newRow(w) << QString::fromLatin1(w) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, club mode").arg(QLatin1String(w))))
                << QString::fromLatin1(w) << true;
        }
    }
    void everyControlIsNamed()
    {
        QFETCH(QString, window);
        QFETCH(bool, clubMode);
        LoggedIn l(clubMode);
        QWidget* w = l.window(window);
        QVERIFY(w);
        if (auto* form = qobject_cast<person::TMusteriGiris2*>(w))
            form->setPersonKey(0);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QApplication::processEvents();
        const QStringList missing = unnamed(w);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
        // The walk reached the controls at all.
        QVERIFY(w->findChildren<QWidget*>().size() > 3);
        if (auto* form = qobject_cast<person::TMusteriGiris2*>(w)) {
            // The fields are named by their captions.
            auto* name = form->findChild<QWidget*>(QStringLiteral("Adi"));
            QCOMPARE(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), QStringLiteral("Adı"));
            auto* date = form->findChild<QWidget*>(QStringLiteral("M3"));
            QCOMPARE(QAccessible::queryAccessibleInterface(date)->text(QAccessible::Name),
                     QStringLiteral("Doğum Tarihi"));
            // A pick button is named after the caption its field shows, also
            // where the edition gives the row another caption ("Yeni Kuşağı").
            int picks = 0;
            for (auto* label : form->findChildren<QLabel*>()) {
                auto* field = qobject_cast<QLineEdit*>(label->buddy());
                auto* button =
                    field ? form->findChild<QToolButton*>(QStringLiteral("pick_") + field->objectName()) : nullptr;
                if (!button)
                    continue;
                ++picks;
                QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                         QString(label->text()).remove(u'&') + QStringLiteral(" listesini aç"));
            }
            QVERIFY(picks >= 3);
        }
        w->hide();
    }

    // The windows opened from those: the person's change history (a modal
    // window of its own) and the report preview with its tool bar.
    void historyAndPreviewAreNamed()
    {
        LoggedIn l;
        const qint64 key = l.club.scalar(QStringLiteral("SELECT MIN(Musteri_Key) FROM C_MUSTERI")).toLongLong();
        person::TGecmis history(l.pf.context(), l.club);
        QStringList missing;
        bool walked = false;
        QTimer::singleShot(0, &history, [&] {
            if (QTest::qWaitForWindowExposed(&history)) {
                QApplication::processEvents();
                missing = unnamed(&history);
                walked = history.findChildren<QWidget*>().size() > 3;
            }
            history.reject();
        });
        history.showFor(key, QStringLiteral("ALİ VELİ"), false);
        QVERIFY(walked);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));

        reports::GeneralList list;
        list.setTitle(QStringLiteral("LİSTE"));
        list.setDate(QStringLiteral("04.01.2027"));
        reports::ReportPreview preview(l.pf.context(), list.build(l.club));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QApplication::processEvents();
        missing = unnamed(&preview);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("\n"))));
        QVERIFY(preview.findChildren<QWidget*>().size() > 3);
    }
};

ZEP_TEST(AccessibleTreeTest)

#include "tst_accessible.moc"
