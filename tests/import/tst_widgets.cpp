/*
 * Drives the person record form through its real widgets to check when the "Aktar" button is
 * offered and what a click on it does. Settings are written before the form is built, and dialog
 * answers are queued before the click, because the click handler runs to its end before click()
 * returns. The checks then read the status window, the form and the report file directly.
 */
#include "import/ui/install.h"
#include "officefixture.h"
#include "person/ui/tmusterigiris2.h"
#include "reports/ui/imtrapor.h"
#include "support/testmain.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

using namespace zep;
using namespace zep::test;

// "Aktar" on the person record form and the status window around a run.
class ImportWidgets : public QObject {
    Q_OBJECT
private slots:
    void aktarOnlyInAnOffice_data()
    {
        QTest::addColumn<QString>("setting");  // role/federationOffice; empty: not set
        QTest::addColumn<bool>("shown");
        QTest::newRow("not set") << QString() << false;
        QTest::newRow("off") << QStringLiteral("false") << false;
        QTest::newRow("on") << QStringLiteral("true") << true;
    }

    void aktarOnlyInAnOffice()
    {
        QFETCH(QString, setting);
        QFETCH(bool, shown);
        ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        // An empty setting writes no key at all, so the first row tests the default and not an
        // empty value.
        if (!setting.isEmpty())
            pf.installSettings().setValue(QStringLiteral("role/federationOffice"), setting);
        person::TMusteriGiris2 form(pf.context(), c);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* aktar = form.findChild<QPushButton*>(QStringLiteral("Aktar"));
        QVERIFY(aktar);
        // findChild() finds hidden buttons too, so the pointer check above holds for all rows.
        // isHidden() tells the button's own state, whatever its parents do.
        QCOMPARE(!aktar->isHidden(), shown);
    }

    // "Aktar" runs the import: the status window shows the lines while the
    // form is disabled, and closing the window gives the form back.
    void aktarRunsTheImport()
    {
        Office o;
        o.pf.installSettings().setValue(QStringLiteral("role/federationOffice"), QStringLiteral("true"));
        o.package->addCandidate(QStringLiteral("EMRE"), QStringLiteral("ÇELİK"), QStringLiteral("BEYAZ KUŞAK"),
                                QStringLiteral("SARI KUŞAK"));
        const QString mdb = o.packageOnA();
        person::TMusteriGiris2 form(o.pf.context(), *o.office);
        reports::TImtRapor* status = import::ui::installImport(o.pf.context(), *o.office, form);
        QVERIFY(status);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The file dialog takes the package path and the question that follows gets a yes.
        o.pf.prompts().answerFile(mdb);
        o.pf.prompts().answer(true);
        form.findChild<QPushButton*>(QStringLiteral("Aktar"))->click();

        QVERIFY(status->isVisible());
        QWidget* content = form.findChild<QWidget*>(QStringLiteral("formScroll"));
        QVERIFY(content);
        // Only the content inside the form is disabled. The status window stays usable, so its
        // close button can end this state.
        QVERIFY(!content->isEnabled());
        QVERIFY(status->closeButton()->isEnabled());
        // The SMS button is hidden for the import and comes back once the window is closed, as the
        // last check shows.
        QVERIFY(status->smsButton()->isHidden());
        QCOMPARE(status->progressBar()->value(), 100);
        QVERIFY(status->list()->toPlainText().contains(
            QStringLiteral("EMRE ÇELİK (0001001) --> Yeni Kayıt Olarak Girildi.")));
        QVERIFY(QFile::exists(o.pf.drive(u'A') + QStringLiteral("/Rapor%1.rtf").arg(o.clubKey)));
        // The form shows the person just written.
        QCOMPARE(form.logic().state().field(QStringLiteral("Ad_Soyad")), QStringLiteral("EMRE ÇELİK"));

        status->closeButton()->click();
        QVERIFY(!status->isVisible());
        QVERIFY(content->isEnabled());
        QVERIFY(!status->smsButton()->isHidden());
    }
};

ZEP_TEST(ImportWidgets)
#include "tst_widgets.moc"
