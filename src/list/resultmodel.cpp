#include "list/resultmodel.h"

#include "core/dates.h"
#include "data/dialect.h"
#include "data/nameorder.h"

#include "list/engine.h"
#include "list/matches.h"
#include "list/packedrows.h"

#include <QColor>
#include <QSqlRecord>

#include <algorithm>

namespace zep::list {

namespace {

struct ColumnInfo {
    const char* name;
    const char* title;
    int width;  // 0: hidden
};

const ColumnInfo kColumns[PersonResultModel::ColumnCount] = {
    {"E51", "Hakemlik Durumu", 0},   {"Klup_Yetkilisi", "Seç", 27},
    {"Ad_Soyad", "Ad Soyad", 217},   {"Vergi_Numarasi", "Sicil Numarası", 106},
    {"E26", "Lisans Numarası", 106}, {"E23", "Baba Adı", 118},
    {"M3", "Doğum Tarihi", 106},     {"E42", "T.C. Kimlik No", 106},
    {"Vergi_Dairesi", "Bölge", 0},   {"E52", "Antrenörlük Durumu", 0},
    {"E50", "Sporculuk Durumu", 0},  {"E16", "Klüp", 0},
    {"E48", "Antrenörü", 189},
};

const QString kMarked = QStringLiteral("ş");

// The Turkish order key of the name (data/nameorder.h), served by IX_MUSTERI_SIRA.
const QString& nameKey()
{
    static const QString k = db::nameOrderKey(QStringLiteral("Ad_Soyad"));
    return k;
}

// The place of each column among the shown ones; -1 for a hidden column.
struct Slots {
    int of[PersonResultModel::ColumnCount];
    int count = 0;
    Slots()
    {
        for (int c = 0; c < PersonResultModel::ColumnCount; ++c)
            of[c] = kColumns[c].width > 0 ? count++ : -1;
    }
};
const Slots& shownSlots()
{
    static const Slots s;
    return s;
}

// Musteri_Key, the shown columns, then the name's order key (a page by keys
// needs no position to continue from: a null there).
QString selectList(const QString& table, const QString& orderKeys)
{
    QString s = QStringLiteral("SELECT ") + table + QStringLiteral("Musteri_Key");
    for (const ColumnInfo& c : kColumns)
        if (c.width > 0)
            s += QStringLiteral(", ") + table + QString::fromLatin1(c.name);
    return s + QStringLiteral(", ") + orderKeys;
}

}  // namespace

QString PersonResultModel::columnName(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].name) : QString();
}

QString PersonResultModel::title(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(kColumns[column].title) : QString();
}

int PersonResultModel::width(int column)
{
    return column >= 0 && column < ColumnCount ? kColumns[column].width : 0;
}

bool PersonResultModel::shown(int column)
{
    return width(column) > 0;
}

PersonResultModel::PersonResultModel(db::Connection& c, QObject* parent) : QAbstractTableModel(parent), c_(c) {}

int PersonResultModel::pageColumnCount()
{
    return shownSlots().count;
}

void PersonResultModel::clearRows()
{
    rows_.clear();
    rows_.squeeze();
    lastName_ = QVariant();
    lastKeys_.clear();
    order_ = nextOrder_;
    byKeys_ = false;
    keys_.clear();
    keys_.squeeze();
    keysUsed_ = 0;
    hiddenKey_ = 0;
    hidden_.clear();
}

void PersonResultModel::setQuery(const QString& condition, const db::Params& params, qint64 total, int minRows)
{
    beginResetModel();
    clearRows();
    open_ = false;
    atEnd_ = true;
    total_ = total;
    condition_ = condition;
    params_ = params;
    open_ = true;
    atEnd_ = false;
    readFirstPage(minRows);
    endResetModel();
}

void PersonResultModel::readFirstPage(int minRows)
{
    try {
        const int limit = std::max(kPageSize, minRows);
        if (!atEnd_)
            append(readPage(limit), limit);
    } catch (const db::DbError&) {
        // Nothing half-read stays: the model is closed and empty.
        clearRows();
        open_ = false;
        atEnd_ = true;
        total_ = 0;
        endResetModel();
        throw;
    }
}

void PersonResultModel::setKeys(QList<qint64> keys, int minRows)
{
    beginResetModel();
    clearRows();
    condition_.clear();
    params_.clear();
    total_ = keys.size();
    byKeys_ = true;
    keys_ = std::move(keys);
    open_ = true;
    atEnd_ = keys_.isEmpty();
    readFirstPage(minRows);
    endResetModel();
}

void PersonResultModel::close()
{
    beginResetModel();
    clearRows();
    open_ = false;
    atEnd_ = true;
    total_ = 0;
    condition_.clear();
    params_.clear();
    endResetModel();
}

QString PersonResultModel::countStatement(const QString& condition)
{
    QString sql = QStringLiteral("SELECT count(*) FROM C_MUSTERI");
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return sql;
}

QString PersonResultModel::pageStatement(const QString& condition, PageStart start, db::Engine engine)
{
    QString sql = selectList(QString(), nameKey()) + QStringLiteral(" FROM C_MUSTERI");
    QStringList where;
    if (!condition.isEmpty())
        where << u'(' + condition + u')';
    // Continue after the last row read, in the order (name key, Musteri_Key);
    // nulls come first in that order.
    if (start == PageStart::AfterNull)
        where << QStringLiteral("((%1 IS NULL AND Musteri_Key > ?) OR %1 IS NOT NULL)").arg(nameKey());
    else if (start == PageStart::AfterName)
        // The engine does not take a row value over an expression as a range
        // of the index; the plain bound before it does.
        where << QStringLiteral("%1 >= ? AND (%1, Musteri_Key) > (?, ?)").arg(nameKey());
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY %1, Musteri_Key LIMIT ?").arg(db::dialect::orderTerm(engine, nameKey()));
}

QString PersonResultModel::keyPageStatement(db::Engine engine)
{
    // json_each walks the array in its order and each key is one look-up;
    // the columns are named through the table, so that none of json_each's
    // own can be taken for one of them. (The server's array is unnested
    // with each key's place, under the same names.)
    return selectList(QStringLiteral("m."), QStringLiteral("NULL")) + QStringLiteral(" FROM ") +
           db::dialect::keyListJoin(engine) + QStringLiteral(" ORDER BY j.key");
}

QString PersonResultModel::orderedPageStatement(const QString& condition, const SortOrder& order, OrderedStart start,
                                                db::Engine engine)
{
    const QStringList keys = sortKeys(order.column, engine);
    QString sql = selectList(QString(), keys.join(QStringLiteral(", "))) + QStringLiteral(" FROM C_MUSTERI");
    QStringList where;
    if (!condition.isEmpty())
        where << u'(' + condition + u')';
    const bool desc = order.descending;
    QString orderBy = orderByClause(order, engine);
    switch (start) {
        case OrderedStart::First:
            break;
        case OrderedStart::After: {
            // As for the names: the plain bound on the first key lets the
            // engine take a range of the index, the row value does the rest.
            QStringList marks;
            for (qsizetype i = 0; i <= keys.size(); ++i)
                marks << QStringLiteral("?");
            where << QStringLiteral("%1 %2 ? AND (%3, Musteri_Key) %4 (%5)")
                         .arg(keys.first(), desc ? QStringLiteral("<=") : QStringLiteral(">="),
                              keys.join(QStringLiteral(", ")), desc ? QStringLiteral("<") : QStringLiteral(">"),
                              marks.join(QStringLiteral(", ")));
            break;
        }
        // Where the first key is null so are the others: the rows of the run
        // are in key order, and every key held equal lets the index serve it.
        case OrderedStart::Nulls:
        case OrderedStart::AfterNull: {
            QStringList nulls;
            for (const QString& k : keys)
                nulls << k + QStringLiteral(" IS NULL");
            if (start == OrderedStart::AfterNull)
                nulls << (desc ? QStringLiteral("Musteri_Key < ?") : QStringLiteral("Musteri_Key > ?"));
            where << nulls;
            orderBy = db::dialect::orderTerm(engine, QStringLiteral("Musteri_Key"), desc);
            break;
        }
        case OrderedStart::NonNull:
            where << keys.first() + QStringLiteral(" IS NOT NULL");
            break;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return sql + QStringLiteral(" ORDER BY ") + orderBy + QStringLiteral(" LIMIT ?");
}

PersonResultModel::Page PersonResultModel::readPage(int limit) const
{
    if (byKeys_)
        return readKeyPage(limit);
    if (!order_.isDefault())
        return readOrderedPage(limit);
    db::Params params = params_;
    PageStart start = PageStart::First;
    if (!rows_.isEmpty()) {
        if (lastName_.isNull()) {
            start = PageStart::AfterNull;
        } else {
            start = PageStart::AfterName;
            params << lastName_ << lastName_;
        }
        params << rows_.last().key;
    }
    params << limit;
    EngineStatement st(c_, pageStatement(condition_, start, c_.engine()));
    st.bind(params);
    Page page;
    page.rows.reserve(limit);
    page.lastName = readPackedRows(st, page.rows, pageColumnCount()).value(0);
    return page;
}

PersonResultModel::Page PersonResultModel::readOrderedPage(int limit) const
{
    const int trailing = int(sortKeys(order_.column, c_.engine()).size());
    Page page;
    page.rows.reserve(limit);
    const auto run = [&](OrderedStart start, const db::Params& position) {
        db::Params params = params_;
        params << position << (limit - int(page.rows.size()));
        EngineStatement st(c_, orderedPageStatement(condition_, order_, start, c_.engine()));
        st.bind(params);
        const qsizetype before = page.rows.size();
        const QVariantList last = readPackedRows(st, page.rows, pageColumnCount(), trailing);
        if (page.rows.size() > before)
            page.lastKeys = last;
    };
    // The null rows are a run of their own, first (last when reversed); a
    // page that ends its run goes on with the other one.
    const bool desc = order_.descending;
    if (rows_.isEmpty()) {
        run(OrderedStart::First, {});
    } else if (lastKeys_.value(0).isNull()) {
        run(OrderedStart::AfterNull, {rows_.last().key});
        if (!desc && page.rows.size() < limit)
            run(OrderedStart::NonNull, {});
    } else {
        db::Params position{lastKeys_.first()};
        position << lastKeys_ << rows_.last().key;
        run(OrderedStart::After, position);
        if (desc && page.rows.size() < limit)
            run(OrderedStart::Nulls, {});
    }
    return page;
}

PersonResultModel::Page PersonResultModel::readKeyPage(int limit) const
{
    Page page;
    page.rows.reserve(limit);
    // A person removed since the search is not found; the page takes the
    // next keys in its place.
    qsizetype used = keysUsed_;
    while (page.rows.size() < limit && used < keys_.size()) {
        const qsizetype n = std::min<qsizetype>(limit - page.rows.size(), keys_.size() - used);
        EngineStatement st(c_, keyPageStatement(c_.engine()));
        st.bind({keyArray(c_.engine(), keys_.constData() + used, n)});
        readPackedRows(st, page.rows, pageColumnCount());
        used += n;
    }
    page.keys = used - keysUsed_;
    return page;
}

void PersonResultModel::append(Page page, int limit)
{
    if (byKeys_) {
        keysUsed_ += page.keys;
        if (keysUsed_ >= keys_.size())
            atEnd_ = true;
    } else if (page.rows.size() < limit) {
        atEnd_ = true;
    }
    if (!page.rows.isEmpty()) {
        lastName_ = page.lastName;
        lastKeys_ = page.lastKeys;
    }
    if (rows_.isEmpty())
        rows_ = std::move(page.rows);
    else
        rows_.append(std::move(page.rows));
    if (rows_.size() >= total_)
        atEnd_ = true;
}

QString PersonResultModel::cell(const Row& r, int column) const
{
    return packedCell(r.cells, shownSlots().of[column]);
}

QString PersonResultModel::hiddenText(qint64 key, int column) const
{
    if (key != hiddenKey_ || hidden_.isEmpty()) {
        QStringList names;
        for (int c = 0; c < ColumnCount; ++c)
            if (!shown(c))
                names << columnName(c);
        QStringList values;
        try {
            const std::optional<QSqlRecord> r = c_.first(
                QStringLiteral("SELECT %1 FROM C_MUSTERI WHERE Musteri_Key = ?").arg(names.join(QStringLiteral(", "))),
                {key});
            if (!r)
                return {};  // removed since the page was read
            for (int i = 0; i < names.size(); ++i)
                values << (r->value(i).isNull() ? QString() : r->value(i).toString());
        } catch (const db::DbError&) {
            return {};
        }
        hiddenKey_ = key;
        hidden_ = values;
    }
    int at = 0;
    for (int c = 0; c < column; ++c)
        if (!shown(c))
            ++at;
    return hidden_.value(at);
}

int PersonResultModel::rowOfKey(qint64 key) const
{
    for (qsizetype i = 0; i < rows_.size(); ++i)
        if (rows_[i].key == key)
            return int(i);
    return -1;
}

qint64 PersonResultModel::keyAt(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].key : 0;
}

QString PersonResultModel::textAt(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= ColumnCount)
        return {};
    if (!shown(column))
        return hiddenText(rows_[row].key, column);
    // The birth date is stored as ISO text and shown as dd.mm.yyyy; it is
    // turned when shown, not for every row read.
    const QString v = cell(rows_[row], column);
    return column == DogumTarihi ? dates::fromStored(v.isEmpty() ? QVariant() : QVariant(v)) : v;
}

void PersonResultModel::fetchAll()
{
    while (canFetchMore())
        fetchMore();
}

int PersonResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int PersonResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PersonResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= ColumnCount)
        return {};
    const Row& r = rows_[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return textAt(index.row(), index.column());
        case MarkedRole:
            return cell(r, Sec) == kMarked;
        case KeyRole:
            return r.key;
        case Qt::TextAlignmentRole:
            if (index.column() == Sec || index.column() == DogumTarihi)
                return int(Qt::AlignCenter);
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole:
            if (index.column() == Sec)
                return QColor(Qt::white);
            return {};
        default:
            return {};
    }
}

QVariant PersonResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return title(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags PersonResultModel::flags(const QModelIndex& index) const
{
    // Read-only: the marks change through the list's own commands.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool PersonResultModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && open_ && !atEnd_;
}

void PersonResultModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    Page page;
    try {
        page = readPage(kPageSize);
    } catch (const db::DbError& e) {
        // No part of a list that could not be read whole stays on the screen.
        close();
        if (onError_)
            onError_(e.text());
        return;
    }
    if (page.rows.isEmpty()) {
        if (byKeys_)
            keysUsed_ += page.keys;
        atEnd_ = true;
        return;
    }
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(page.rows.size()) - 1);
    append(std::move(page), kPageSize);
    endInsertRows();
}

}  // namespace zep::list
