#pragma once

#include "reports/captions.h"
#include "reports/lists.h"
#include "reports/rtf.h"

#include <QList>
#include <QString>

namespace zep::exam {

// One line of the candidate table, the belts as the grid shows them.
struct ListLine {
    QString registry;
    QString name;
    QString oldBelt;
    QString newBelt;
    QString licence;
};

// The dialog base width the tab stops are counted in, in points.
inline constexpr double kBaseWidth = 8;

// The package's list document Liste.rtf: the exam result list as rich text.
reports::RtfDocument listDocument(const reports::ReportCaptions& captions, const reports::ExamDetails& details,
                                  const reports::ExamBands& bands, const QList<ListLine>& lines);

}  // namespace zep::exam
