#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace zep {
struct Edition;
}

namespace zep::sheets {

// A person field a sheet's column can be read into.
struct Target {
    QString key;      // the C_MUSTERI column, or kFullName
    QString caption;  // as the form names it in the role
};

// A column of first name and surname together ("Adı Soyadı", as the
// program's own lists write it): the last word is the surname.
inline const QString kFullName = QStringLiteral("Ad_Soyad");

// The fields the form lets a person fill in this role, in the form's order,
// after the full name.
QList<Target> targets(const Edition& edition);

// For each header, the target its text names (a caption, a further usual
// header or the column's own name, in whatever case and with or without the
// Turkish letters); empty when none. A target goes to the first column that
// names it.
QStringList matchHeaders(const QStringList& headers, const Edition& edition);

// What keeps a mapping from being read: two columns into one field, or no
// column that names a person.
QString mappingProblem(const QStringList& mapping, const Edition& edition);

}  // namespace zep::sheets
