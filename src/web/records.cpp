#include "web/records.h"

#include "core/context.h"
#include "core/files.h"
#include "data/clubs.h"
#include "data/db.h"
#include "data/nameorder.h"
#include "web/download.h"
#include "web/exchange.h"
#include "web/site.h"
#include "web/surface.h"

namespace zep::web {

std::optional<RecordsTitle> readRecordsTitle(const QString& title)
{
    if (title.size() < 22 || !title.startsWith(QLatin1String("KODX")))
        return std::nullopt;
    return RecordsTitle{title.mid(4, 14), title.mid(18, 4), title.mid(22)};
}

std::optional<qint64> wholeNumber(const QString& text)
{
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return text.toLongLong();
}

QString mergeClosingText(const MergeOutcome& m)
{
    QString text = m.sameName ? texts::kMergeDoneSameName : texts::kMergeDone;
    auto note = [&text](const QString& head, QList<MergeOutcome::Noted> list, const QString& line, bool holder) {
        if (list.isEmpty())
            return;
        db::sortByName(list, [](const MergeOutcome::Noted& n) -> const QString& { return n.name; });
        text += u'\r' + head;
        for (qsizetype i = 0; i < list.size() && i < texts::kMergeNotedShown; ++i)
            text += u'\r' + (holder ? line.arg(list[i].name, list[i].number, list[i].holder)
                                    : line.arg(list[i].name, list[i].number));
        if (list.size() > texts::kMergeNotedShown)
            text += u'\r' + texts::kMergeMore.arg(list.size() - texts::kMergeNotedShown);
    };
    note(texts::kMergeRefusedNumbers, m.refusedNumbers, texts::kMergeRefusedLine, true);
    note(texts::kMergeAddedBeside, m.addedBeside, texts::kMergeAddedLine, false);
    return text;
}

RecordsExchange::RecordsExchange(Context& context, Exchange& exchange, Surface& surface)
    : ctx_(context), ex_(exchange), surface_(surface)
{}

void RecordsExchange::pageArrived(const QString& title)
{
    if (ex_.updateRunning || ex_.recordsMergeStarted)
        return;
    const std::optional<RecordsTitle> t = readRecordsTitle(title);
    if (!t)
        return;
    const std::optional<qint64> size = wholeNumber(t->sizeText);
    if (!size) {
        ctx_.prompts.error(texts::kRecordsBadSize.arg(t->sizeText));
        return;
    }
    const QString file = ctx_.host(fixed::kRecordsFile);
    if (file.isEmpty())
        return;
    if (files::exists(file) && ex_.recordsStamp == t->stamp)
        return;  // this file has been merged already

    ex_.recordsMergeStarted = true;
    ex_.recordsStamp = t->stamp;
    const Surface::ButtonLook before = surface_.enterButton();
    surface_.setEnterButton(kWaitingLook);
    ctx_.prompts.plain(texts::kRecordsAnnounce);
    surface_.setAnimation(true);

    files::remove(file);
    const QString address =
        pageAddress(ctx_.federationSite(), QStringLiteral("/db/Fed") + t->clubKey + QStringLiteral(".ZIP"));
    // A file announced above the program's bound is not asked for: it fails as a transfer would.
    DownloadResult got;
    if (*size <= ex_.caps.recordsFile)
        got = downloadToFile(address, file, {*size, ex_.timing.stallMs, ex_.timing.totalMs});
    if (got.ok)
        ctx_.prompts.plain(texts::kRecordsReceived);
    else
        files::remove(file);
    pause(ex_.timing.settleMs);

    if (!files::exists(file)) {
        ctx_.prompts.plain(texts::kRecordsMissing);
    } else if (files::size(file) != *size) {
        ctx_.prompts.plain(texts::kRecordsWrongSize);
        files::remove(file);
    } else {
        mergeDownloaded(*t);
    }

    surface_.setEnterButton(before);
    surface_.setAnimation(false);
}

void RecordsExchange::mergeDownloaded(const RecordsTitle& t)
{
    const QString file = ctx_.host(fixed::kRecordsFile);
    const MergeOutcome m = mergeRecords(ctx_.host(fixed::kClubDatabase), file, t.stamp, t.clubKey);
    if (m.status == MergeOutcome::Refused) {
        // Not the database it claims to be: as useless as a file of the wrong
        // size, and the user is told which check it failed.
        ctx_.prompts.warning(texts::kRecordsRefused.arg(fixed::kRecordsFile, m.error));
        files::remove(file);
        return;
    }
    if (m.status == MergeOutcome::Failed) {
        ctx_.prompts.error(texts::kMergeFailed.arg(m.error));
        return;
    }
    ex_.federationClubKey = t.clubKey;
    ctx_.prompts.plain(mergeClosingText(m));
    if (requestResults)
        requestResults();
}

}  // namespace zep::web
