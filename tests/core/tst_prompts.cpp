/*
 * Checks how the program asks, warns and picks files: the scripted prompts, the confirmation
 * dialog, the start folder and filter text of file dialogs, the Turkish file list, and the opening
 * of files with the desktop's program. The calls that show a dialog return only when it is closed,
 * so each test queues a zero timer first; it fires inside the dialog's own event loop, looks at
 * the dialog and closes it. What the timer saw is kept in local variables and compared after the
 * call has returned. The last test replaces PATH for a moment with a folder of small shell
 * scripts.
 */
#include "core/ui/qtprompts.h"
#include "support/scriptedprompts.h"
#include "support/testmain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace zep;

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class PromptsTest : public QObject {
    Q_OBJECT
private slots:
    void scriptedRecordsAndAnswers()
    {
        test::ScriptedPrompts p;
        // Answers are queued before the questions and used in order: true goes to "birinci", false
        // to "ikinci".
        p.answer(true);
        p.answer(false);
        p.error(QStringLiteral("Adını Girmediniz ...!"));
        QVERIFY(p.ask(QStringLiteral("birinci")));
        QVERIFY(!p.confirm(Question{QStringLiteral("ikinci"), QStringLiteral("Devam"), QStringLiteral("İptal"), 8}));
        // Messages and questions share one record in the order they came, so the error is entry 0
        // and the confirm question entry 2.
        QCOMPARE(p.texts(), (QStringList{QStringLiteral("Adını Girmediniz ...!"), QStringLiteral("birinci"),
                                         QStringLiteral("ikinci")}));
        QCOMPARE(p.shown()[0].kind, MessageKind::Error);
        QVERIFY(p.shown()[2].question);
        QCOMPARE(p.shown()[2].asked.yesText, QStringLiteral("Devam"));
        QCOMPARE(p.shown()[2].asked.raisePixels, 8);
        // An answer left over would mean that fewer questions were asked than the test planned
        // for.
        QVERIFY(p.allAnswersUsed());
    }

    // The confirmation dialog answers yes only after its yes button, keeps its
    // relabelled buttons for one question and puts "Evet" / "Hayır" back.
    void confirmationDialog()
    {
        // One dialog serves all the questions below, so anything a question leaves behind would
        // show in the next one.
        TForm5 dlg;
        auto press = [&dlg](const char* button) {
            // The name is captured by value because press has returned by the time the timer
            // fires; the dialog outlives the timer and is taken by reference.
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
            // The label has to be read while the question is open: once ask returns, the button
            // says "Evet" again.
            seenYes = dlg.findChild<QPushButton*>(QStringLiteral("yes"))->text();
            dlg.findChild<QPushButton*>(QStringLiteral("yes"))->click();
        });
        QVERIFY(dlg.ask(Question{QStringLiteral("Gönderilecektir.\rEmin olunuz"), QStringLiteral("Devam"),
                                 QStringLiteral("İptal"), 8}));
        QCOMPARE(seenYes, QStringLiteral("Devam"));
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("yes"))->text(), QStringLiteral("Evet"));
        QCOMPARE(dlg.findChild<QPushButton*>(QStringLiteral("no"))->text(), QStringLiteral("Hayır"));
        // The label still holds the last question after closing, with its carriage return turned
        // into a line feed.
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("text"))->text(),
                 QStringLiteral("Gönderilecektir.\nEmin olunuz"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Uyarı"));

        // Enter presses the default button: "Evet" for most questions, "Hayır"
        // for one that discards or deletes.
        for (const bool noByDefault : {false, true}) {
            Question q{QStringLiteral("Silinecektir. Eminmisiniz ...?")};
            q.noByDefault = noByDefault;
            // The key goes to whichever widget has the focus, so the result shows which button the
            // dialog chose: with noByDefault false ask gives true, with true it gives false.
            QTimer::singleShot(0, &dlg, [&dlg] { QTest::keyClick(dlg.focusWidget(), Qt::Key_Return); });
            QCOMPARE(dlg.ask(q), !noByDefault);
        }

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
        // The third argument is the same in each row, so only the first row, with no requested and
        // no last folder, may give it back. In the third row both are set and the requested
        // "/tmp/out" wins over "/media/a".
        QCOMPARE(dialogStartFolder(r, last, QStringLiteral("/root/c")), expected);
    }

    void fileFilter_data()
    {
        // A filter is its text, a bar and patterns parted by semicolons. Qt reads the patterns
        // from brackets at the end, parted by spaces, so they are added unless the text already
        // ends with the same ones: "*.html;*.htm" matches "(*.html *.htm)" and adds nothing, while
        // "(*.xls)" does not match "*.xlsx" and gets a second pair.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("shown");
        QTest::newRow("brackets of another meaning") << "Fotoğraf (*.jpg, 100x120 pixel)|*.jpg"
                                                     << "Fotoğraf (*.jpg, 100x120 pixel) (*.jpg)";
        QTest::newRow("no patterns in the text") << "Aktarılacak Veritabanı Dosyası|BG*.mdb"
                                                 << "Aktarılacak Veritabanı Dosyası (BG*.mdb)";
        QTest::newRow("patterns already named") << "Excel Dosyası (*.xlsx)|*.xlsx"
                                                << "Excel Dosyası (*.xlsx)";
        QTest::newRow("two patterns already named") << "HTML Sayfası (*.html *.htm)|*.html;*.htm"
                                                    << "HTML Sayfası (*.html *.htm)";
        QTest::newRow("other patterns named") << "Excel Dosyası (*.xls)|*.xlsx"
                                              << "Excel Dosyası (*.xls) (*.xlsx)";
        QTest::newRow("no bar") << "Tümü (*)"
                                << "Tümü (*)";
    }
    void fileFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, shown);
        QCOMPARE(qtFileFilter(filter), shown);
    }
    // Qt's own file dialog lists dates and sizes in Turkish whatever the
    // system's language; the save dialog opens in the folder with the
    // suggested name chosen.
    void fileDialogInTurkish()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("liste.xlsx")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 1536 bytes make 1.5 KiB, a size with a fraction, so the decimal comma can be checked
        // below.
        f.write(QByteArray(1536, 'x'));
        f.close();
        // The time is set on a file opened again after its content was written and closed, so that
        // no later write of the buffer replaces it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Yedekler")));
        QFile plain(dir.filePath(QStringLiteral("OKUBENI")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QFile ini(dir.filePath(QStringLiteral("zep.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.close();
        QFileSystemModel files;
        // Declared after its source model, so it is destroyed first.
        TurkishFileList list;
        list.setSourceModel(&files);
        const QModelIndex root = files.setRootPath(dir.path());
        // The model reads the folder in the background, so the rows are waited for: liste.xlsx,
        // Yedekler, OKUBENI and zep.ini.
        QTRY_COMPARE(files.rowCount(root), 4);
        // An index belongs to one model only, so each source index is mapped to the list's own
        // before it is kept under its file name.
        QHash<QString, QModelIndex> rows;
        for (int i = 0; i < files.rowCount(root); ++i)
            rows.insert(files.index(i, 0, root).data().toString(), list.mapFromSource(files.index(i, 0, root)));
        const QModelIndex row = rows.value(QStringLiteral("liste.xlsx"));
        QVERIFY(row.isValid());
        // Columns are those of QFileSystemModel: 0 name, 1 size, 2 kind, 3 date.
        QCOMPARE(list.index(row.row(), 3, row.parent()).data().toString(), QStringLiteral("05.03.2026 14:07"));
        const QString size = list.index(row.row(), 1, row.parent()).data().toString();
        QVERIFY2(size.contains(u',') && size.startsWith(u'1'), qPrintable(size));
        QCOMPARE(list.index(row.row(), 0, row.parent()).data().toString(), QStringLiteral("liste.xlsx"));
        // The kind of each entry in Turkish too.
        const auto kind = [&](const QString& name) {
            const QModelIndex at = rows.value(name);
            return list.index(at.row(), 2, at.parent()).data().toString();
        };
        QCOMPARE(kind(QStringLiteral("liste.xlsx")), QStringLiteral("XLSX Dosyası"));
        QCOMPARE(kind(QStringLiteral("Yedekler")), QStringLiteral("Klasör"));
        QCOMPARE(kind(QStringLiteral("OKUBENI")), QStringLiteral("Dosya"));
        // The ending is raised with a plain I; Turkish upper-casing would turn "ini" into "İNİ".
        QCOMPARE(kind(QStringLiteral("zep.ini")), QStringLiteral("INI Dosyası"));

        QWidget window;
        QtPrompts prompts(&window);
        QString proxy, chosen, folder;
        bool dateFits = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            // Stays empty when the dialog has no proxy or another one, since the cast then gives
            // null.
            proxy = dynamic_cast<TurkishFileList*>(d->proxyModel()) ? QStringLiteral("Turkish") : QString();
            chosen = d->selectedFiles().value(0);
            folder = d->directory().absolutePath();
            // The date and time in full in the detail list.
            auto* details = d->findChild<QTreeView*>(QStringLiteral("treeView"));
            // Section 3 is the date column; it must be wider than the text itself, or the time
            // would be cut off.
            dateFits = details && details->header()->sectionSize(3) >
                                      details->fontMetrics().horizontalAdvance(QStringLiteral("05.03.2026 14:07"));
            d->reject();
        });
        FileRequest r;
        r.title = QStringLiteral("Excel Dosyasına Aktar");
        r.filter = QStringLiteral("Excel Dosyası (*.xlsx)|*.xlsx");
        r.startFolder = dir.path();
        r.suggestedName = QStringLiteral("Sporcu Listesi.xlsx");
        // The timer rejects the dialog, and a cancelled choice comes back as an empty name.
        QCOMPARE(prompts.saveFileName(r), QString());
        QCOMPARE(proxy, QStringLiteral("Turkish"));
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QCOMPARE(chosen, QDir(dir.path()).absoluteFilePath(QStringLiteral("Sporcu Listesi.xlsx")));
        QVERIFY(dateFits);

        // The folder picker (the backup's "Klasör Seç") is the same dialog,
        // showing folders only.
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
        // Cleared, and mode started at a value other than the expected one, so that the second
        // dialog cannot pass on what the first one left.
        proxy.clear();
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            proxy = dynamic_cast<TurkishFileList*>(d->proxyModel()) ? QStringLiteral("Turkish") : QString();
            mode = d->fileMode();
            d->reject();
        });
        FileRequest pick;
        pick.title = QStringLiteral("Yedekleme Klasörü");
        pick.startFolder = dir.path();
        QCOMPARE(prompts.folderName(pick), QString());
        QCOMPARE(proxy, QStringLiteral("Turkish"));
        QCOMPARE(mode, QFileDialog::Directory);
    }

    // A desktop without a program for pictures: the file is not handed to
    // the opener (which would report success and show nothing) and the
    // caller hears false. The desktop's table is asked through xdg-mime;
    // without it the opener's presence decides.
    void openingWithoutAProgram_data()
    {
        QTest::addColumn<QString>("mimeAnswer");  // empty: no xdg-mime at all
        QTest::addColumn<int>("mimeExit");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<bool>("program");
        QTest::newRow("table names none") << "\n" << 0 << true << false;
        QTest::newRow("table names a viewer") << "viewer.desktop\n" << 0 << true << true;
        // The same empty answer as in the first row, but with exit code 3: a failed query says
        // nothing about programs, so the opener's presence decides and the result is true.
        QTest::newRow("table query fails") << "\n" << 3 << true << true;
        QTest::newRow("no table, opener") << "" << 0 << true << true;
        QTest::newRow("no table, no opener") << "" << 0 << false << false;
    }
    void openingWithoutAProgram()
    {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
        QSKIP("the desktop's table of programs is asked on Linux and the like only");
#else
        QFETCH(QString, mimeAnswer);
        QFETCH(int, mimeExit);
        QFETCH(bool, opener);
        QFETCH(bool, program);
        QTemporaryDir bin;
        // Writes an executable shell script into the folder that becomes the whole PATH. The shell
        // is named by its full path, so it is found all the same.
        auto script = [&](const char* name, const QByteArray& body) {
            QFile f(bin.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n" + body);
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        };
        const QString launched = bin.filePath(QStringLiteral("launched"));
        // Line feeds are written as backslash and n, which the script's printf turns back, so the
        // command stays on one line. An empty answer writes no script at all.
        if (!mimeAnswer.isEmpty())
            script("xdg-mime", "printf '" + mimeAnswer.toUtf8().replace("\n", "\\n") + "'\nexit " +
                                   QByteArray::number(mimeExit) + "\n");
        // The opener leaves a file behind when it is called, which is how a launch is noticed.
        if (opener)
            script("xdg-open", "echo \"$1\" > '" + launched.toUtf8() + "'\n");
        const QString photo = bin.filePath(QStringLiteral("R7.jpg"));
        {
            QFile f(photo);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xFF\xD8\xFF\xE0");
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toLocal8Bit());
        const bool found = desktopHasProgramFor(photo);
        // Starts as true and is changed only in rows without a program, where openWithSystem has
        // to return false. Rows with a program ask the table and open nothing.
        bool opened = true;
        if (!program) {
            QtPrompts prompts(nullptr);
            opened = prompts.openWithSystem(photo);
        }
        // Put back before the checks: a failing QCOMPARE returns at once and would leave the later
        // tests with the temporary PATH.
        qputenv("PATH", path);
        QCOMPARE(found, program);
        QVERIFY(opened == program);
        // Holds in every row: looking for a program must not start the opener, and a file without
        // one must not reach it.
        QVERIFY(!QFile::exists(launched));
#endif
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included after it.
ZEP_TEST(PromptsTest)
#include "tst_prompts.moc"
