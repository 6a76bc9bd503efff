// "Kayıt Sil" and "İşaretlileri Sil" of the person list.
#include "core/context.h"
#include "list/personlist.h"
#include "list/removal.h"
#include "list/texts.h"

namespace zep::list {

bool PersonList::removePersons(const QList<qint64>& keys, QStringList& photos)
{
    if (photoFolder_.isEmpty())
        photoFolder_ = ctx_.dataFolder();
    try {
        // All of them or none: one transaction, every person kept whole in
        // the recycle bin before its rows go, so that each can be brought back.
        db::Transaction tx(c_);
        removeIntoBin(ctx_, c_, photoFolder_, keys, photos);
        tx.commit();
    } catch (const db::DbError& e) {
        photos.clear();
        ctx_.prompts.error(texts::kDeleteFailed + e.text());
        return false;
    }
    return true;
}

void PersonList::removed(const QList<qint64>& keys, const QStringList& photos)
{
    finishRemoval(ctx_, c_, keys, photos);
}

void PersonList::KayitSil()
{
    if (!checkLaunch(texts::kSearchFirstDelete))
        return;
    const qint64 key = currentKey();
    const QString name = model_.textAt(current_, PersonResultModel::AdSoyad);
    Question q{name.left(35) + texts::kDeleteQuestionTail};
    q.noByDefault = true;  // a deletion is never one Enter away
    if (!ctx_.prompts.confirm(q))
        return;
    QStringList photos;
    if (!removePersons({key}, photos))
        return;
    removed({key}, photos);
    research(key);
    ctx_.prompts.plain(texts::kDeleted);
}

void PersonList::deleteMarked()
{
    runPendingSearch();
    if (!checkLaunch(texts::kSearchFirstDelete))
        return;
    const QString marked = UretKey_Hesapla();
    if (marked.isEmpty()) {
        ctx_.prompts.plain(texts::kNobodyMarkedToDelete);
        return;
    }
    QList<qint64> keys;
    for (const QString& k : marked.split(u','))
        keys << k.toLongLong();
    Question q{texts::kDeleteMarkedQuestion.arg(keys.size())};
    q.raisePixels = 8;  // three lines
    q.noByDefault = true;
    if (!ctx_.prompts.confirm(q))
        return;
    QStringList photos;
    if (!removePersons(keys, photos))
        return;
    removed(keys, photos);
    markedKeys_.clear();
    research(currentKey());
    ctx_.prompts.plain(texts::kDeletedMarked.arg(keys.size()));
}

}  // namespace zep::list
