/*
 * Gives a list test its own club database with a PersonList over it, and shortcuts to add persons,
 * search and read the result. Persons are written straight to the database, so one added after a
 * search appears only when the list is read again.
 */
#pragma once

#include "list/personlist.h"
#include "support/fixture.h"

#include <QStringList>
#include <memory>

namespace zep::test {

// A club database in a program folder of its own and the person list over it.
struct ListFixture {
    ListFixture() : c(pf.createClubDatabase()), list(std::make_unique<list::PersonList>(pf.context(), c)) {}

    qint64 person(const QString& name, const QString& number = {}, const QVariant& mark = QStringLiteral("o"))
    {
        QVariantMap m{{QStringLiteral("Ad_Soyad"), name}, {QStringLiteral("Klup_Yetkilisi"), mark}};
        if (!number.isEmpty())
            m.insert(QStringLiteral("Vergi_Numarasi"), number);
        return addPerson(c, m);
    }

    // The names of the result, every page read.
    QStringList names()
    {
        list->model().fetchAll();
        QStringList out;
        for (int r = 0; r < list->model().rowCount(); ++r)
            out << list->model().textAt(r, list::PersonResultModel::AdSoyad);
        return out;
    }

    QStringList search(const QString& name, const QString& number = {})
    {
        list->setNameCriterion(name);
        list->setNumberCriterion(number);
        list->search();
        return names();
    }

    // Reads the mark from the table and not from the model, so a test sees what was really stored.
    QString mark(qint64 key)
    {
        return c.scalar(QStringLiteral("select Klup_Yetkilisi from C_MUSTERI where Musteri_Key = ?"), {key}).toString();
    }

    // A row number holds only until the next search, sort or delete, so look it up right before
    // use.
    int rowOf(qint64 key)
    {
        list->model().fetchAll();
        return list->model().rowOfKey(key);
    }

    // The order matters: c refers to a database made by pf, and list uses both, so list must be
    // destroyed first.
    ProgramFolder pf;
    db::Connection& c;
    std::unique_ptr<list::PersonList> list;
};

}  // namespace zep::test
