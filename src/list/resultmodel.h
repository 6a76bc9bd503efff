#pragma once

#include "data/db.h"
#include "list/packedrows.h"
#include "list/sortorder.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QStringList>
#include <functional>

namespace zep::list {

// The person list's grid: the rows of C_MUSTERI that satisfy the search, in
// name order, read a page at a time as the grid scrolls. Each page is its own
// finished statement that continues after the last row read (keyset paging),
// so no statement stays open on the shared connection between events, and
// only the grid's shown columns are read. A row keeps its key and its shown
// texts packed in one UTF-8 block (a registry of 100,000 persons read to the
// end stays a few megabytes); the hidden columns are read from the file for
// the one row asked for, when asked.
class PersonResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The grid's columns, in order; the hidden ones are part of the grid too.
    enum Column {
        HakemlikDurumu,  // E51, hidden
        Sec,             // Klup_Yetkilisi: the selection mark
        AdSoyad,
        SicilNumarasi,      // Vergi_Numarasi
        LisansNumarasi,     // E26
        BabaAdi,            // E23
        DogumTarihi,        // M3
        TcKimlikNo,         // E42
        Bolge,              // Vergi_Dairesi, hidden
        AntrenorlukDurumu,  // E52, hidden
        SporculukDurumu,    // E50, hidden
        Klup,               // E16, hidden
        Antrenoru,          // E48
        ColumnCount
    };

    // True when the stored mark is the "marked" value.
    static constexpr int MarkedRole = Qt::UserRole + 1;
    // The person's key of a row.
    static constexpr int KeyRole = Qt::UserRole + 2;

    static constexpr int kPageSize = 100;

    static QString columnName(int column);  // the C_MUSTERI column
    static QString title(int column);
    static int width(int column);  // 0 for the hidden columns
    static bool shown(int column);

    // The statements the model runs, for the benchmark that compares them with
    // the bare engine. A page's values: the condition's, then (AfterName) the
    // last row's name order key twice and its Musteri_Key or (AfterNull) its Musteri_Key, then
    // the row limit. Columns: Musteri_Key, the shown columns in order
    // (pageColumnCount() of them), then the order key of the name (the
    // position the next page starts after).
    enum class PageStart { First, AfterName, AfterNull };
    static int pageColumnCount();
    static QString countStatement(const QString& condition);
    static QString pageStatement(const QString& condition, PageStart start, db::Engine engine);
    // A page of a result given as its keys in order: one value, the page's
    // keys as a JSON array (keyArray()); the same columns, in the keys' order.
    static QString keyPageStatement(db::Engine engine);
    // A page in another order than the names A to Z (sortorder.h). Columns as
    // above, then the order's keys. Values: the condition's, then (After) the
    // last row's first key, all its keys and its Musteri_Key, or (AfterNull)
    // its Musteri_Key, then the row limit. Rows whose column is null sort
    // first (last when reversed), by key: Nulls reads them from their start,
    // AfterNull on from a key, NonNull the other rows from their start.
    enum class OrderedStart { First, After, Nulls, AfterNull, NonNull };
    static QString orderedPageStatement(const QString& condition, const SortOrder& order, OrderedStart start,
                                        db::Engine engine);

    // The order of the next search (setQuery(), setKeys()); for setKeys() the
    // keys must already be in it.
    void setOrder(const SortOrder& order) { nextOrder_ = order; }
    const SortOrder& order() const { return order_; }

    explicit PersonResultModel(db::Connection& c, QObject* parent = nullptr);

    // Runs the search: takes the number of persons found (counted by the
    // caller, who may know a cheaper way; countStatement() otherwise) and
    // reads the first page (at least minRows rows, so a grid scrolled down
    // keeps its rows). Throws DbError; the model is then closed.
    void setQuery(const QString& condition, const db::Params& params, qint64 total, int minRows = 0);
    // The same for a result whose persons and order are known: the keys in
    // order. Each page reads the next persons of the list by key.
    void setKeys(QList<qint64> keys, int minRows = 0);
    // No result: the grid is empty and the count unknown.
    void close();
    bool isOpen() const { return open_; }
    qint64 totalCount() const { return total_; }

    qint64 keyAt(int row) const;
    QString textAt(int row, int column) const;
    // The row of a person among the rows read so far, -1 when not there.
    int rowOfKey(qint64 key) const;
    // Reads every remaining row.
    void fetchAll();

    // Called when a page cannot be read while the grid scrolls.
    void setErrorHandler(std::function<void(const QString&)> f) { onError_ = std::move(f); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent = {}) const override;
    void fetchMore(const QModelIndex& parent = {}) override;

private:
    using Row = PackedRow;
    struct Page {
        QList<Row> rows;
        QVariant lastName;      // the order key of the last row's name (null for a null name)
        QVariantList lastKeys;  // another order's keys of the last row
        qsizetype keys = 0;     // of a result by keys: the keys this page used
    };
    Page readPage(int limit) const;
    Page readKeyPage(int limit) const;
    Page readOrderedPage(int limit) const;
    void append(Page page, int limit);
    QString cell(const Row& r, int column) const;
    QString hiddenText(qint64 key, int column) const;
    void clearRows();
    // The first page of a reset begun by the caller; on a failure the reset
    // is ended with the model closed and the error thrown on.
    void readFirstPage(int minRows);

    db::Connection& c_;
    QString condition_;
    db::Params params_;
    QList<Row> rows_;
    QVariant lastName_;      // the keyset position after the last row read
    QVariantList lastKeys_;  // the same in another order
    SortOrder order_;
    SortOrder nextOrder_;
    // A result given by its keys: all of them, in order, and how many of
    // them the pages have used (a person removed since is left out).
    bool byKeys_ = false;
    QList<qint64> keys_;
    qsizetype keysUsed_ = 0;
    // The hidden columns of the last row they were asked for.
    mutable qint64 hiddenKey_ = 0;
    mutable QStringList hidden_;
    qint64 total_ = 0;
    bool open_ = false;
    bool atEnd_ = true;
    std::function<void(const QString&)> onError_;
};

}  // namespace zep::list
