#include "data/reference.h"
#include "login/texts.h"
#include "login/ui/tklupgiris2.h"
#include "login/ui/tsifre.h"
#include "login/ui/widgets.h"
#include "support/fixture.h"
#include "support/pictures.h"
#include "support/testmain.h"
#include "support/typing.h"
#include "web/exchange.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResource>
#include <QTest>
#include <QTimer>

using namespace zep;
using login::ClubField;
using test::typeText;

namespace {

// Runs the step once the window is the modal one and active: the focus of a
// modal window that is not yet active is not the one the user will see.
void whenModal(QWidget* w, std::function<void()> step)
{
    auto* t = new QTimer;
    t->setInterval(20);
    auto left = std::make_shared<int>(250);
    QObject::connect(t, &QTimer::timeout, [t, w, step, left] {
        // The focus is only read once the window is active and has given it to
        // one of its fields, as Qt's own helpers wait for it.
        // The login window offers its users once its open step, which follows
        // its first paint, has run.
        const auto* login = qobject_cast<login::TSifre*>(w);
        if (QApplication::activeModalWidget() == w && w->isVisible() && w->isActiveWindow() &&
            w->isAncestorOf(QApplication::focusWidget()) && (!login || login->opened())) {
            t->stop();
            t->deleteLater();
            step();
            // A step that failed half-way leaves the window open: end it so the test reports instead of waiting.
            if (w->isVisible())
                if (auto* d = qobject_cast<QDialog*>(w))
                    d->done(QDialog::Rejected);
        } else if (--*left == 0) {
            t->stop();
            t->deleteLater();
        }
    });
    t->start();
}

// What the window's users list held when the window was first painted.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QComboBox* users) : users_(users) {}
    int shows = 0;
    int paints = 0;
    int usersAtFirstPaint = -1;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        if (e->type() == QEvent::Paint && paints++ == 0)
            usersAtFirstPaint = users_->count();
        return false;
    }

private:
    QComboBox* users_;
};

}  // namespace

class LoginWindowTest : public QObject {
    Q_OBJECT
private slots:
    // The login's emblem is a picture prepared from the drawing: it must stay
    // the drawing (a changed drawing needs the picture made again:
    // ZEP_PICTURES_OUT, see emblem.qrc), whole, at the login's size on sharp
    // screens too.
    void preparedEmblemIsTheDrawing()
    {
        const QImage drawn = login::drawEmblem(96).toImage();
        if (test::writePreparedPicture(QStringLiteral("emblem96.argb32"), drawn, QImage::Format_ARGB32_Premultiplied))
            QSKIP("picture written");
        const QPixmap prepared = login::federationEmblem(96);
        // Stored as it is painted from; a packed one would be drawn again at each start.
        const QResource resource(QStringLiteral(":/login/emblem96.argb32"));
        QVERIFY(resource.isValid());
        QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
        QCOMPARE(prepared.deviceIndependentSize(), QSizeF(96, 96));
        const QImage have = prepared.toImage();
        QCOMPARE(have.size(), drawn.size());
        const int off = test::differingPixels(have, drawn);
        QVERIFY2(off < have.width() * have.height() / 100, qPrintable(QString::number(off)));
        QCOMPARE(QColor(have.pixel(96, 40)), QColor(Qt::white));  // the crescent
        QCOMPARE(qAlpha(have.pixel(0, 0)), 0);                    // round, outside clear
    }

    void typingAndRetrying()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        db::addUser(c, QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        db::addUser(c, QStringLiteral("KAYITÇI"), QStringLiteral("GİZLİ"), 2);
        db::addUser(c, QStringLiteral("KÜÇÜK"), QStringLiteral("gizli"), 3);
        pf.session() = Session{};
        login::TSifre w(pf.context());
        auto* users = w.findChild<QComboBox*>(QStringLiteral("users"));
        auto* password = w.findChild<QLineEdit*>(QStringLiteral("password"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        QStringList seen;
        whenModal(&w, [&] {
            QCOMPARE(users->currentText(), QStringLiteral("YÖNETİCİ"));
            users->setCurrentIndex(2);
            emit users->activated(2);
            QCOMPARE(QApplication::focusWidget(), password);
            // Typed small letters become capitals: the stored small-letter password cannot be typed.
            typeText(password, QStringLiteral("gizli"));
            QCOMPARE(password->text(), QStringLiteral("GİZLİ"));
            QTest::keyClick(password, Qt::Key_Return);  // Enter presses "Giriş"
            seen = pf.prompts().texts();
            QVERIFY(w.isVisible());
            // The chosen user and the typed text stay; only the password needs retyping.
            QCOMPARE(users->currentText(), QStringLiteral("KÜÇÜK"));
            QCOMPARE(password->text(), QStringLiteral("GİZLİ"));
            QCOMPARE(QApplication::focusWidget(), password);
            users->setCurrentIndex(1);
            password->clear();
            typeText(password, QStringLiteral("gizli"));
            w.findChild<QPushButton*>(QStringLiteral("enter"))->click();
        });
        QCOMPARE(w.run(), login::LoginState::LoggedIn);
        QCOMPARE(seen, QStringList{login::texts::kWrongPassword});
        QCOMPARE(pf.session().userName, QStringLiteral("KAYITÇI"));
        QVERIFY(!pf.session().admin);
    }

    // The window is on the screen, painted, before its open step reads the
    // file (whose checks grow with the registry); with no file there is no
    // window at all, only the message.
    void windowPaintedBeforeItsOpenStep()
    {
        test::ProgramFolder pf;
        db::addUser(pf.createClubDatabase(), QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        login::TSifre w(pf.context());
        auto* users = w.findChild<QComboBox*>(QStringLiteral("users"));
        PaintWatch watch(users);
        w.installEventFilter(&watch);
        QStringList offered;
        whenModal(&w, [&] {
            offered << users->currentText();
            w.findChild<QPushButton*>(QStringLiteral("exit"))->click();
        });
        QCOMPARE(w.run(), login::LoginState::NotLoggedIn);
        QVERIFY(watch.paints > 0);
        QCOMPARE(watch.usersAtFirstPaint, 0);
        QCOMPARE(offered, QStringList{QStringLiteral("YÖNETİCİ")});
        QVERIFY(pf.prompts().texts().isEmpty());

        test::ProgramFolder empty;
        login::TSifre none(empty.context());
        PaintWatch noneWatch(none.findChild<QComboBox*>(QStringLiteral("users")));
        none.installEventFilter(&noneWatch);
        QCOMPARE(none.run(), login::LoginState::DatabaseMissing);
        QCOMPARE(noneWatch.shows, 0);
        QCOMPARE(empty.prompts().texts(), QStringList{login::texts::kDatabaseMissing});
    }

    void onlyTheButtonsClose()
    {
        test::ProgramFolder pf;
        db::addUser(pf.createClubDatabase(), QStringLiteral("YÖNETİCİ"), QStringLiteral("1234"), 1);
        login::TSifre w(pf.context());
        bool stayed = false;
        whenModal(&w, [&] {
            QTest::keyClick(&w, Qt::Key_Escape);
            w.close();
            stayed = w.isVisible();
            w.findChild<QPushButton*>(QStringLiteral("exit"))->click();
        });
        QCOMPARE(w.run(), login::LoginState::NotLoggedIn);
        QVERIFY(stayed);
        QVERIFY(!w.isVisible());
    }
};

class ClubWindowTest : public QObject {
    Q_OBJECT
private slots:
    void enterMovesOnAndChecksFocus()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        login::TKlupGiris2 w(pf.context(), ex);
        w.attach(c);
        int cancels = 0;
        w.cancelProgram = [&] { ++cancels; };
        QList<QWidget*> order;
        QString nameAfterTyping;
        QWidget* focusAfterRefusal = nullptr;
        bool stayedOpen = false;
        whenModal(&w, [&] {
            QCOMPARE(QApplication::focusWidget(), w.field(ClubField::Name));
            typeText(w.field(ClubField::Name), QStringLiteral("istanbul zorvan"));
            nameAfterTyping = w.field(ClubField::Name)->text();
            for (int i = 0; i < login::kClubFieldCount; ++i) {
                order << QApplication::focusWidget();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            }
            order << QApplication::focusWidget();
            // No region: refused, focus on the region field, nothing written.
            w.findChild<QPushButton*>(QStringLiteral("save"))->click();
            focusAfterRefusal = QApplication::focusWidget();
            // Neither Escape nor closing leaves before a save.
            QTest::keyClick(&w, Qt::Key_Escape);
            w.close();
            stayedOpen = w.isVisible();
            w.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        });
        w.openForNewClub();
        QCOMPARE(nameAfterTyping, QStringLiteral("İSTANBUL ZORVAN"));
        QList<QWidget*> expected;
        for (int i = 0; i < login::kClubFieldCount; ++i)
            expected << w.field(ClubField(i));
        expected << w.findChild<QPushButton*>(QStringLiteral("save"));
        QCOMPARE(order, expected);
        QCOMPARE(focusAfterRefusal, w.field(ClubField::Region));
        QCOMPARE(pf.prompts().lastText(), login::texts::kNoRegion);
        QVERIFY(stayedOpen);
        QCOMPARE(cancels, 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(c.count(QStringLiteral("SELECT count(*) FROM C_UYELIKSURESI WHERE Durum_Key > 1")), 0);
    }

    // Edit mode: a typed key changes only itself (a mixed-case name read for
    // editing keeps its small letters), and Enter on the focused "Kaydet" saves.
    void editKeepsTextAndEnterSaves()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase();
        c.exec(QStringLiteral("UPDATE C_UYELIKSURESI SET Ad_Soyad = 'Mehmet Öz' WHERE Durum_Key > 1"));
        web::Exchange ex;
        login::TKlupGiris2 w(pf.context(), ex);
        w.attach(c);
        QWidget* focusAtOpen = nullptr;
        QString typed;
        whenModal(&w, [&] {
            focusAtOpen = QApplication::focusWidget();
            QLineEdit* person = w.field(ClubField::Person);
            person->setFocus();
            person->end(false);
            QTest::keyClick(person, Qt::Key_I, Qt::NoModifier);  // a small i: İ
            typed = person->text();
            w.findChild<QPushButton*>(QStringLiteral("save"))->setFocus();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            w.findChild<QPushButton*>(QStringLiteral("close"))->click();
        });
        w.openToEdit();
        QCOMPARE(focusAtOpen, w.findChild<QPushButton*>(QStringLiteral("save")));
        QCOMPARE(typed, QStringLiteral("Mehmet Özİ"));
        QCOMPARE(pf.prompts().lastText(), login::texts::kSaved);
        QCOMPARE(c.scalar(QStringLiteral("SELECT Ad_Soyad FROM C_UYELIKSURESI WHERE Durum_Key > 1")).toString(),
                 QStringLiteral("Mehmet Özİ"));
        QVERIFY(!w.isVisible());
    }

    void regionComesFromTheList()
    {
        test::ProgramFolder pf;
        db::Connection& c = pf.createClubDatabase(true, false);
        web::Exchange ex;
        login::TKlupGiris2 w(pf.context(), ex);
        w.attach(c);
        QString region;
        bool regionFocused = false;
        whenModal(&w, [&] {
            QVERIFY(w.field(ClubField::Region)->isReadOnly());
            auto* list = w.findChild<QListWidget*>(QStringLiteral("regions"));
            QCOMPARE(list->count(), 81);
            auto* item = list->findItems(QStringLiteral("İZMİR"), Qt::MatchExactly).value(0);
            QVERIFY(item);
            emit list->itemClicked(item);
            region = w.field(ClubField::Region)->text();
            regionFocused = QApplication::focusWidget() == w.field(ClubField::Region);
            w.findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        });
        w.openForNewClub();
        QCOMPARE(region, QStringLiteral("İZMİR"));
        QVERIFY(regionFocused);
    }
};

ZEP_TEST(LoginWindowTest)
ZEP_TEST(ClubWindowTest)
#include "tst_loginwidgets.moc"
