#include "data/db.h"
#include "person/personform.h"
#include "person/ui/tmusterigiris2.h"
#include "support/fixture.h"
#include "support/testmain.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

using namespace zep;

namespace {

QPushButton* button(QWidget& w, const char* name)
{
    auto* b = w.findChild<QPushButton*>(QLatin1String(name));
    if (!b)
        qFatal("no button %s", name);
    return b;
}

// Where a control sits in the form, whatever the form's scroll position.
QRect placeInForm(QWidget& w, QWidget* control)
{
    QWidget* content = w.findChild<QWidget*>(QStringLiteral("formContent"));
    return QRect(control->mapTo(content, QPoint(0, 0)), control->size());
}

}  // namespace

// The keyboard of the person record form.
class FormKeysTest : public QObject {
    Q_OBJECT
private slots:
    // Alt and a letter press the button; the caption reads as it is, with
    // its key's letter underlined, and the tooltip names the key. A hidden
    // button's key does nothing, and deleting the photo has none.
    void acceleratorsPressTheButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("tip");
        QTest::newRow("Kaydet") << "Kaydet"
                                << "&Kaydet" << int(Qt::Key_K) << "Bilgileri Kaydet (Alt+K)";
        QTest::newRow("Rapor") << "Rapor"
                               << "&Rapor" << int(Qt::Key_R) << "Sicil Raporu (Alt+R)";
        QTest::newRow("Kapat") << "Kapat"
                               << "Ka&pat" << int(Qt::Key_P) << "Kapat (Alt+P)";
        QTest::newRow("photo Ekle") << "Ekle"
                                    << "&Ekle" << int(Qt::Key_E) << "Fotoğraf Ekle (Alt+E)";
        QTest::newRow("photo Sil has no key") << "Sil"
                                              << "Sil" << int(Qt::Key_S) << "Fotoğrafı Sil";
        QTest::newRow("hidden Aktar") << "Aktar"
                                      << "&Aktar" << int(Qt::Key_A) << "Aktar (Alt+A)";
    }
    void acceleratorsPressTheButtons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, key);
        QFETCH(QString, tip);
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 person = test::addPerson(c, {{"Adi", "ALİ"}});
        person::TMusteriGiris2 w(pf.context(), c);
        int imports = 0;
        w.onImport = [&] { ++imports; };
        w.setPersonKey(person);
        // What each button asks, so that the press shows.
        if (name == QLatin1String("Rapor"))
            pf.prompts().answerTitle(QString());
        if (name == QLatin1String("Ekle"))
            pf.prompts().answerFile(QString());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        QPushButton* b = button(w, qPrintable(name));
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->toolTip(), tip);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::AltModifier);

        if (name == QLatin1String("Kaydet")) {
            // The checks ran: the first one a person with a name only fails.
            QTRY_COMPARE(pf.prompts().texts(), QStringList{QStringLiteral("Yeni Kuşağını Grimediniz ...!")});
        } else if (name == QLatin1String("Rapor")) {
            QTRY_COMPARE(pf.prompts().titleRequests().size(), 1);
        } else if (name == QLatin1String("Kapat")) {
            QTRY_VERIFY(!w.isVisible());
        } else if (name == QLatin1String("Ekle")) {
            QTRY_COMPARE(pf.prompts().fileRequests().size(), 1);
            QCOMPARE(pf.prompts().fileRequests().first().title, QStringLiteral("Lütfen Fotoğraf Seçiniz."));
        } else if (name == QLatin1String("Sil")) {
            QTest::qWait(300);  // longer than a pressed button takes to click
            QVERIFY(pf.prompts().shown().isEmpty());
        } else {
            QVERIFY(!b->isVisible());
            QTest::qWait(300);  // longer than a pressed button takes to click
            QCOMPARE(imports, 0);
        }
        QVERIFY(pf.prompts().allAnswersUsed());
        if (name != QLatin1String("Kapat"))
            QVERIFY(w.isVisible());
    }

    // Escape closes the form by its own rules: at once when nothing changed,
    // after the question when something was typed, and "Hayır" keeps the
    // form open with what was typed.
    void escapeClosesByTheFormsRules()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        {
            person::TMusteriGiris2 w(pf.context(), c);
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w.isVisible());
            QVERIFY(pf.prompts().shown().isEmpty());
        }
        person::TMusteriGiris2 w(pf.context(), c);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* name = w.findChild<QLineEdit*>(QStringLiteral("Adi"));
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("AHMET"));
        QVERIFY(w.logic().state().changed);

        pf.prompts().answer(false);
        QTest::keyClick(name, Qt::Key_Escape);
        QCOMPARE(pf.prompts().texts(),
                 QStringList{QStringLiteral("DEĞİŞİKLİKLERİ KAYDETMEDİNİZ. ÇIKMAK İSTEDİĞİNİZDEN EMİNMİSİNİZ ...?")});
        QVERIFY(w.isVisible());
        QCOMPARE(name->text(), QStringLiteral("AHMET"));
        QCOMPARE(w.logic().state().field(QStringLiteral("Adi")), QStringLiteral("AHMET"));

        pf.prompts().answer(true);
        QTest::keyClick(name, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(pf.prompts().shown().size(), 2);
        QCOMPARE(c.count(QStringLiteral("select count(*) from C_MUSTERI")), 0);
    }

    // The form's buttons and the photo's own stay where they are whether a
    // photo is shown or not; the photo's buttons say they are for the photo.
    void buttonsStayInPlaceWithAndWithoutPhoto()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        const qint64 withPhoto = test::addPerson(c, {{"Adi", "ALİ"}});
        const qint64 without = test::addPerson(c, {{"Adi", "VELİ"}});
        QImage picture(100, 120, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(pf.programFile(QStringLiteral("R%1.jpg").arg(withPhoto)), "JPG"));

        const char* const buttons[] = {"Kaydet", "Rapor", "Kapat", "Ekle", "Sil"};
        QList<QList<QRect>> places;
        for (const qint64 key : {without, withPhoto}) {
            person::TMusteriGiris2 w(pf.context(), c);
            w.setPersonKey(key);
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QCOMPARE(w.findChild<QLabel*>(QStringLiteral("photo"))->isVisible(), key == withPhoto);
            // The region layout hides many rows after the first show: the
            // form has its size once the scroll area has caught up with them.
            auto* scroll = w.findChild<QScrollArea*>(QStringLiteral("formScroll"));
            QTRY_COMPARE(scroll->widget()->size(),
                         scroll->viewport()->size().expandedTo(scroll->widget()->minimumSizeHint()));
            QList<QRect> at;
            for (const char* name : buttons)
                at.append(placeInForm(w, button(w, name)));
            places.append(at);
            QVERIFY(button(w, "Ekle")->toolTip().startsWith(QStringLiteral("Fotoğraf Ekle")));
            QVERIFY(button(w, "Sil")->toolTip().startsWith(QStringLiteral("Fotoğrafı Sil")));
        }
        QCOMPARE(places.at(1), places.at(0));
    }
};

ZEP_TEST_BOTH(FormKeysTest)
#include "tst_keys.moc"
