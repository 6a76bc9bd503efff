#pragma once

#include "reports/status.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace zep::import {

// The status lines of one candidate, gathered while it is worked on and
// added to the list only once its transaction is over, so that a candidate
// tried again (after a question) or rolled back never shows lines of what
// did not happen.
struct Lines {
    QList<reports::StatusLine> list;
    void add(const QString& text, reports::StatusColour colour) { list.append({text, colour}); }
};

// How the status list names a candidate: its Ad_Soyad, or for a candidate
// without one its key in the package, so that no line starts with nothing.
QString candidateName(const QSqlRecord& candidate);

}  // namespace zep::import
