#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace zep::web {

// The club list page's notices shown by the main window when the club's own
// name is not found in the federation's list.
inline const QString kNoticeNameMismatch = QStringLiteral(
    "DİKKAT !! Kulübünüzün adı Federasyon kayıtları ile uyuşmamaktadır. Düzeltmek için lütfen Federasyon ile "
    "irtibata geçiniz.");
inline const QString kNoticeNameEmpty = QStringLiteral(
    "DİKKAT !! Kulübünüzün adının Federasyon kayıtları ile uyuşması gerekmektedir. Lütfen Federasyon ile irtibata "
    "geçiniz.");

// What the club-name check found.
struct NameCheck {
    bool listArrived = false;  // false: nothing is to change
    bool matches = false;
    QString noticeText;  // the notice to show when it does not match
    bool noticeShown() const { return listArrived && !matches; }
};

// The federation's club list as the club list page gives it: a first line
// ending in "FIRST", then one line per club: the club number in 6 digits, one
// separator, the region, one blank and the club name.
class ClubList {
public:
    // Until the page arrives the list holds one line that is not a list.
    ClubList() : lines_{QString()} {}

    // Replaces the list by the page's text (one line per text line) and takes
    // the club list date from the page's title.
    void setFromPage(const QString& pageText, const QString& pageTitle);

    bool arrived() const { return !lines_.isEmpty() && lines_.first().endsWith(QLatin1String("FIRST")); }
    const QStringList& lines() const { return lines_; }
    // dd.mm.yyyy from the page title, empty when the title gives no valid date.
    QString date() const { return date_; }

    // Title characters 1-2, 4-5 and 7-10 joined by "."; empty when the title
    // is shorter than 10 characters or that is no valid date.
    static QString dateFromTitle(const QString& title);

    // Whether a line gives exactly this region and club name.
    NameCheck check(const QString& clubName, const QString& region) const;

    // The club name of the club with the given number (at most 6 characters,
    // padded with zeros on the left) in the given region, from the last line
    // that has both; nothing when no line has them or the number is longer.
    std::optional<QString> nameOfNumber(const QString& number, const QString& region) const;

private:
    QStringList lines_;
    QString date_;
};

}  // namespace zep::web
