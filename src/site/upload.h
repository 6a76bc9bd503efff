#pragma once

#include "site/office.h"
#include "site/quota.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zep::site {

// What the upload page was given: the query of the exam screen's upload and
// the body it posted.
struct UploadRequest {
    QString kod;
    QString clubName;  // klp
    QString region;    // blg
    QString period;    // donem: month (2 digits) and year (4 digits)
    QByteArray contentType;
    QByteArray body;
};

// What the upload page answers.
struct UploadReceipt {
    bool ok = false;
    int status = 200;    // the HTTP status
    QString title;       // "ALINDI" or "HATA"
    QStringList lines;   // what was received, or why nothing was kept
    QString storedHost;  // the package in the inbox (empty when refused)
};

// Checks an exam package upload and keeps it in the office's inbox as
// inbox/<federation club key>/<period>/<uploaded name>. Nothing is kept unless
// every check passed: the club is registered at the office (exactly one row
// with that name and region), the period is a month and a year, the body is
// well-formed multipart/form-data with one file part, the file is an archive
// whose entries pass the archiver's checks (no absolute or "../" names, no
// links, no duplicates, bounded sizes) and that holds one package database
// BG<key>.mdb naming the same club. A package of the same name already in the
// inbox is kept: the new one gets the next free name (F200_2.zip, ...).
// Working files go to workHost (inbox/.partial when empty) and are gone when it returns. With a quota, the
// package is stored only while the club's packages of the period and the data folder's free space allow it
// (checked and stored under the club's inbox lock, so two sites cannot both take the last place).
UploadReceipt receiveUpload(const OfficeRegistry& office, const QString& inboxHost, const UploadRequest& request,
                            const QString& workHost = {}, const UploadQuota* quota = nullptr);

}  // namespace zep::site
