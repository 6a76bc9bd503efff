// One desk of the office, started by the tests of several desks on one
// registry:
//   zep_deskchild save REGISTRY USER COUNT TAG   saves COUNT new persons
//   zep_deskchild loop REGISTRY USER TAG         saves until its standard input closes
//   zep_deskchild import REGISTRY USER PACKAGE   imports the exam package (BG<key>.mdb)
// Each save that committed prints "saved <Musteri_Key> <registry number>";
// a refused one prints "refused <message>" and the desk goes on.
#include "data/db.h"
#include "import/importrun.h"
#include "person/personform.h"
#include "person/save.h"
#include "personfixture.h"
#include "reports/status.h"
#include "support/fixture.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <unistd.h>

using namespace zep;

namespace {

// A name of letters only, different for each desk and person.
QString letters(int n)
{
    QString s;
    do {
        s.prepend(QChar(u'A' + n % 26));
        n /= 26;
    } while (n > 0);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5)
        return 2;
    const QString mode = a[1];
    const QString registry = a[2];
    const QString tag = mode == QLatin1String("save") ? a.value(5) : a.value(4);
    const int count = mode == QLatin1String("save") ? a[4].toInt() : -1;

    test::ProgramFolder pf;
    pf.edition().regionMode = false;  // the office's installation: the save gives registry numbers
    pf.session().userName = a[3];
    pf.installSettings().setValue(QStringLiteral("registry/url"), registry);
    QTextStream out(stdout);
    std::unique_ptr<db::Connection> c;
    try {
        c = db::Connection::open(registry);
    } catch (const db::DbError& e) {
        out << "refused " << QString(e.text()).replace(u'\n', u' ').replace(u'\r', u' ') << Qt::endl;
        return 1;
    }
    if (mode == QLatin1String("import")) {
        // What an office clerk answers: the package, then yes to every question.
        pf.prompts().answerFile(a[4]);
        for (int i = 0; i < 8; ++i)
            pf.prompts().answer(true);
        person::FormView view;
        person::PersonForm form(pf.context(), *c, view);
        reports::StatusReport status(pf.prompts());
        import::ImportRun run(pf.context(), *c, form, status);
        run.run();
        for (const reports::StatusLine& l : status.lines())
            out << "line " << l.text << Qt::endl;
        for (const QString& t : pf.prompts().texts())
            out << "said " << QString(t).replace(u'\n', u' ').replace(u'\r', u' ') << Qt::endl;
        return 0;
    }
    // Standard input closed: the loop ends.
    bool stop = false;
    std::unique_ptr<QSocketNotifier> input;
    if (count < 0) {
        input = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            char buf[64];
            if (::read(0, buf, sizeof buf) <= 0)
                stop = true;
        });
    }
    for (int i = 0; count < 0 || i < count; ++i) {
        QCoreApplication::processEvents();
        if (stop)
            break;
        person::FormState s = test::clubPerson();
        s.set(QStringLiteral("Adi"), tag + letters(i));
        s.set(QStringLiteral("Soyadi"), QStringLiteral("MASA"));
        s.changed = true;
        test::RecordingView view;
        pf.prompts().clear();
        if (person::checkAndSave(pf.context(), *c, s, view)) {
            out << "saved " << s.personKey << ' ' << s.field(QStringLiteral("Vergi_Numarasi")) << Qt::endl;
        } else {
            out << "refused " << pf.prompts().texts().join(u' ').replace(u'\n', u' ').replace(u'\r', u' ')
                << Qt::endl;
            // The next action finds the server again when it is back.
            QThread::msleep(50);
        }
    }
    return 0;
}
