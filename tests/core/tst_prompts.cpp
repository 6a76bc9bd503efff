#include "core/ui/qtprompts.h"
#include "support/scriptedprompts.h"
#include "support/testmain.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace zep;

class PromptsTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedRecordsAndAnswers()
    {
        test::ScriptedPrompts p;
        p.answer(true);
        p.answer(false);
        p.error(QStringLiteral("Adını Girmediniz ...!"));
        QVERIFY(p.ask(QStringLiteral("birinci")));
        QVERIFY(!p.confirm(Question{QStringLiteral("ikinci"), QStringLiteral("Devam"), QStringLiteral("İptal"), 8}));
        QCOMPARE(p.texts(), (QStringList{QStringLiteral("Adını Girmediniz ...!"), QStringLiteral("birinci"),
                                         QStringLiteral("ikinci")}));
        QCOMPARE(p.shown()[0].kind, MessageKind::Error);
        QVERIFY(p.shown()[2].question);
        QCOMPARE(p.shown()[2].asked.yesText, QStringLiteral("Devam"));
        QCOMPARE(p.shown()[2].asked.raisePixels, 8);
        QVERIFY(p.allAnswersUsed());
    }

    // The confirmation dialog answers yes only after its yes button, keeps its
    // relabelled buttons for one question and puts "Evet" / "Hayır" back.
    void confirmationDialog()
    {
        TForm5 dlg;
        auto press = [&dlg](const char* button) {
            QTimer::singleShot(0, &dlg, [&dlg, button] {
                auto* b = dlg.findChild<QPushButton*>(QLatin1String(button));
                QVERIFY(b);
                b->click();
            });
        };
        press("yes");
        QVERIFY(dlg.ask(Question{QStringLiteral("Silinecektir. Eminmisiniz ...?")}));
        press("no");
        QVERIFY(!dlg.ask(Question{QStringLiteral("Silinecektir. Eminmisiniz ...?")}));

        QString seenYes;
        QTimer::singleShot(0, &dlg, [&] {
            seenYes = dlg.findChild<QPushButton*>(QStringLiteral("yes"))->text();
            dlg.findChild<QPushButton*>(QStringLiteral("yes"))->click();
        });
        QVERIFY(dlg.ask(Question{QStringLiteral("Gönderilecektir.\rEmin olunuz"), QStringLiteral("Devam"),
                                 QStringLiteral("İptal"), 8}));
        QCOMPARE(seenYes, QStringLiteral("Devam"));
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("yes"))->text(), QStringLiteral("Evet"));
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("no"))->text(), QStringLiteral("Hayır"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("text"))->text(),
                 QStringLiteral("Gönderilecektir.\nEmin olunuz"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Uyarı"));

        // Closing the dialog counts as no.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.reject(); });
        QVERIFY(!dlg.ask(Question{QStringLiteral("x")}));
    }

    // A dialog opens where its caller says, else where the last one ended, else
    // in the program folder's drive: never the process's working folder.
    void dialogStart_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first dialog") << ""
                                      << ""
                                      << "/root/c";
        QTest::newRow("after a choice") << ""
                                        << "/media/a"
                                        << "/media/a";
        QTest::newRow("caller's folder") << "/tmp/out"
                                         << "/media/a"
                                         << "/tmp/out";
    }
    void dialogStart()
    {
        QFETCH(QString, requested);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        FileRequest r;
        r.startFolder = requested;
        QCOMPARE(dialogStartFolder(r, last, QStringLiteral("/root/c")), expected);
    }

    void fileFilter()
    {
        QCOMPARE(qtFileFilter(QStringLiteral("Fotoğraf (*.jpg, 100x120 pixel)|*.jpg")),
                 QStringLiteral("Fotoğraf (*.jpg, 100x120 pixel) (*.jpg)"));
        QCOMPARE(qtFileFilter(QStringLiteral("Aktarılacak Veritabanı Dosyası|BG*.mdb")),
                 QStringLiteral("Aktarılacak Veritabanı Dosyası (BG*.mdb)"));
    }
};

ZEP_TEST(PromptsTest)
#include "tst_prompts.moc"
