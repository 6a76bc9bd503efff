// "Kayıt Sil" and "İşaretlileri Sil" of the person list.
#include "core/context.h"
#include "core/files.h"
#include "list/personlist.h"
#include "list/recyclebin.h"
#include "list/texts.h"
#include "person/companion.h"

namespace zep::list {

bool PersonList::removePersons(const QList<qint64>& keys, QStringList& photos)
{
    if (photoFolder_.isEmpty())
        photoFolder_ = ctx_.dataFolder();
    photos.clear();
    try {
        // All of them or none: one transaction, every person kept whole in
        // the recycle bin before its rows go, so that each can be brought back.
        db::Transaction tx(c_);
        RecycleBin bin(ctx_, c_);
        for (qint64 key : keys) {
            const QString photo = ctx_.host(joinLogical(photoFolder_, QStringLiteral("R%1.jpg").arg(key)));
            bin.keep(key, photo);
            // The detail rows first; the licence rows (F_LNC) are kept.
            for (const QString& table : RecycleBin::detailTables())
                c_.exec(QStringLiteral("DELETE FROM %1 WHERE Musteri_Key = ?").arg(table), {key});
            c_.exec(QStringLiteral("DELETE FROM C_MUSTERI WHERE Musteri_Key = ?"), {key});
            person::notePendingRemoval(ctx_, c_, key);
            if (!photo.isEmpty())
                photos << photo;
        }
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
    // Each member goes now and its note with it. Once the companion cannot
    // be written (the user was told, once) the notes left are carried out at
    // the next opening, which finds a member row gone and does nothing.
    for (qint64 key : keys) {
        try {
            if (!person::ViodanSil(ctx_, key))
                break;
            person::clearPending(c_, key);
        } catch (const db::DbError&) {
            break;
        }
    }
    for (const QString& photo : photos)
        files::remove(photo);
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
