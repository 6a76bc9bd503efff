#include "data/db.h"
#include "person/history.h"
#include "person/personform.h"
#include "person/save.h"
#include "person/ui/tgecmis.h"
#include "personfixture.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace zep;
using person::FormState;

// "Geçmiş" on the record form and the window it opens.
class HistoryWindowTest : public QObject {
    Q_OBJECT
private slots:
    void newPersonHasNone()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        form.setPersonKey(0);
        form.load();
        bool opened = false;
        form.onHistory = [&opened](qint64, const QString&, bool) { return opened = true; };
        form.history();
        QVERIFY(!opened);
        QCOMPARE(pf.prompts().lastText(),
                 QStringLiteral("Değişiklik Geçmişini Görebilmek için Bilgileri Kaydetmeniz Gerekmektedir ...!"));
    }

    // The window lists the saves a line per field, the latest first; its
    // undo asks about the form's unsaved edits, takes the change back and
    // the form loads the person anew.
    void listsAndUndoes()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        test::RecordingView view;
        person::PersonForm form(pf.context(), c, view);
        form.setPersonKey(0);
        form.load();
        const FormState base = test::regionPerson();
        for (auto it = base.fields.begin(); it != base.fields.end(); ++it)
            if (it.key() != QLatin1String("E50") && it.key() != QLatin1String("E53"))
                form.state().set(it.key(), it.value());
        QVERIFY(person::savePerson(pf.context(), c, form.state(), view));
        const qint64 key = form.state().personKey;
        form.load();
        form.edit(QStringLiteral("E62"), QStringLiteral("0533 123 45 67"));
        form.edit(QStringLiteral("E61"), QStringLiteral("0312 111 11 11"));
        QVERIFY(person::savePerson(pf.context(), c, form.state(), view));
        form.load();
        form.edit(QStringLiteral("E63"), QStringLiteral("ALİ@ÖRNEK.COM"));  // not saved

        person::TGecmis window(pf.context(), c);
        form.onHistory = [&window](qint64 k, const QString& name, bool changed) {
            return window.showFor(k, name, changed);
        };
        QStringList firstLines;
        int rows = 0;
        QTimer::singleShot(0, &window, [&] {
            QTableWidget* grid = window.grid();
            rows = grid->rowCount();
            for (int col = 0; col < 6; ++col)
                firstLines << grid->item(0, col)->text();
            firstLines << grid->item(1, 0)->text() << grid->item(1, 3)->text();
            pf.prompts().answer(true);  // the form's unsaved edit goes
            pf.prompts().answer(true);  // the undo
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("undo")), Qt::LeftButton);
            window.findChild<QPushButton*>(QStringLiteral("close"))->click();
        });
        form.history();
        const int created = int(person::history::of(c, key).last().fields.size());
        // The club's key of the first save is not shown: its name is.
        QCOMPARE(rows, 2 + created - 1);
        QCOMPARE(firstLines, (QStringList{QStringLiteral("21.12.2026 10:30"), pf.session().userName,
                                          QStringLiteral("Değişiklik"), QStringLiteral("Ev Tel"), QString(),
                                          QStringLiteral("0312 111 11 11"), QString(), QStringLiteral("Cep Tel")}));
        const QString discard =
            QStringLiteral("Kişi kayıt formundaki kaydedilmemiş değişiklikler bırakılacak. Devam edilsin mi ...?");
        QVERIFY(pf.prompts().texts().contains(discard));
        // Throwing the edits away is never one Enter away.
        for (const auto& s : pf.prompts().shown())
            if (s.text == discard)
                QVERIFY(s.question && s.asked.noByDefault);
        QCOMPARE(c.scalar(QStringLiteral("select E62 from C_MUSTERI where Musteri_Key = ?"), {key}).toString(),
                 QStringLiteral("0532 123 45 67"));
        // Loaded anew: the undone value shows and the unsaved edit is gone.
        QCOMPARE(form.state().field(QStringLiteral("E62")), QStringLiteral("0532 123 45 67"));
        QCOMPARE(form.state().field(QStringLiteral("E63")), QString());
        QVERIFY(!form.state().changed);
    }
};

ZEP_TEST(HistoryWindowTest)
#include "tst_historywindow.moc"
