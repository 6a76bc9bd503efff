#include "web/pageview.h"

#include "web/credential.h"

#include "core/text.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <utility>

namespace zep::web {

namespace {

// A single pass, so what one reference yields is not read again: "&amp;lt;" becomes "&lt;" and
// stays so. For an unknown name, zero or a code above 0x10FFFF rep stays null and the reference is
// kept as written.
QString decodeEntities(const QString& s)
{
    if (!s.contains(u'&'))
        return s;
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    QString out;
    qsizetype last = 0;
    auto it = entity.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(s).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        QString rep;
        if (name.startsWith(u'#')) {
            bool ok = false;
            // The digits start after "#x" or "#": "#x41" is read as 41 in base 16 and "#65" as 65
            // in base 10, both the letter A. A number too large for uint leaves ok false.
            const uint code = (name.size() > 1 && (name[1] == u'x' || name[1] == u'X')) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                rep = QString::fromUcs4(&c, 1);
            }
        } else {
            static const QHash<QString, QString> named = {
                {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
                {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
                {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
            };
            rep = named.value(name.toLower());
        }
        out += rep.isNull() ? m.captured(0) : rep;
        last = m.capturedEnd();
    }
    out += QStringView(s).mid(last);
    return out;
}

// Where a block element begins or ends, and where a table cell does.
constexpr QChar kBlockMark(0xE000);
// Both markers lie in Unicode's private use area, so textOf() can strip them from the page
// beforehand without losing a standard character.
constexpr QChar kCellMark(0xE001);

// U+00A0 is not among these, so lineUp() treats it as text.
bool blank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\v';
}

// Turns the block and cell markers into line breaks and tabs. White space
// next to a marker is the layout of the page's source, not text, and goes;
// white space between two pieces of text stays, line breaks included.
QString lineUp(const QString& s)
{
    // Breaks and tabs are owed, not written, until the next text comes, so a run of markers gives
    // one separator and markers at the end give none. With B and C for the two markers,
    // "BCaCCbCBBCcCB" becomes a, tab, b, line break, c.
    QString out;
    out.reserve(s.size());
    QString held;  // white space since the last text or marker
    bool afterMark = false;
    bool breakDue = false;
    bool tabDue = false;
    for (QChar c : s) {
        if (c == kBlockMark) {
            held.clear();
            afterMark = true;
            tabDue = false;
            if (!out.isEmpty() && !out.endsWith(u'\n'))
                breakDue = true;
        } else if (c == kCellMark) {
            held.clear();
            afterMark = true;
            // A break already owed outranks the tab, so the first cell of a new row starts its
            // line without one.
            if (!breakDue && !out.isEmpty() && !out.endsWith(u'\n'))
                tabDue = true;
        } else if (blank(c)) {
            held += c;
        } else {
            if (breakDue)
                out += u'\n';
            else if (tabDue)
                out += u'\t';
            else if (!afterMark)
                out += held;
            held.clear();
            breakDue = tabDue = afterMark = false;
            out += c;
        }
    }
    return out;
}

// Empty when no charset is named. Lower-cased because decode() compares with lower-case names.
QString charsetOf(const QByteArray& contentType)
{
    static const QRegularExpression cs(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-:.]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = cs.match(QString::fromLatin1(contentType));
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

constexpr qint64 kBlockBytes = 64 * 1024;

// Rounds up, so a short limit is never told as 0 seconds: 1 ms gives 1, and 1500 ms gives 2499 /
// 1000 = 2.
QString seconds(int ms)
{
    return QString::number((ms + 999) / 1000);
}

}  // namespace

PageView::PageView(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this))
{
    // No page cache at all: the federation's answers change from one request to the next.
    net_->setCache(nullptr);
    net_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    stall_.setSingleShot(true);
    deadline_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this, [this] {
        if (reply_)
            refuse(reply_, texts::kPageStalled.arg(seconds(active_.stallMs)));
    });
    connect(&deadline_, &QTimer::timeout, this, [this] {
        if (reply_)
            refuse(reply_, texts::kPageTooSlow.arg(seconds(active_.totalMs)));
    });
}

// The reply is disconnected before the abort, because abort() emits finished, and that would raise
// events from an object being destroyed.
PageView::~PageView()
{
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

// Leaves ready_, address_, reply_ and generation_ alone; navigate() sets those itself.
void PageView::clear()
{
    title_.clear();
    text_.clear();
    html_.clear();
    error_.clear();
    body_.clear();
    refusal_.clear();
    stall_.stop();
    deadline_.stop();
    status_ = 0;
}

void PageView::navigate(const QString& address, int flags, const QByteArray& postData, const QByteArray& extraHeaders)
{
    // A new navigation replaces the page being loaded: the old answer is dropped unseen.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
        reply_ = nullptr;
    }
    const quint64 generation = ++generation_;
    clear();
    active_ = limits_;
    postSent_ = false;
    address_ = QUrl(address);
    if (address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0) {
        ready_ = Complete;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation != generation_)
                    return;
                emit pageComplete();
                emit navigationComplete(true);
            },
            Qt::QueuedConnection);
        return;
    }
    ready_ = Loading;

    QNetworkRequest request(address_);
    // No cache of our own, and none on the way is to answer for the site or keep its answer.
    QByteArrayList cacheControl;
    if (flags & NoReadFromCache) {
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        cacheControl << "no-cache";
        request.setRawHeader("Pragma", "no-cache");
    }
    if (flags & NoWriteToCache) {
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        cacheControl << "no-store";
    }
    if (!cacheControl.isEmpty())
        request.setRawHeader("Cache-Control", cacheControl.join(", "));

    bool hasContentType = false;
    for (QByteArray line : extraHeaders.split('\n')) {
        line = line.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            hasContentType = true;
        request.setRawHeader(name, value);
    }

    SiteCredential::authorize(request);
    QNetworkReply* reply;
    if (postData.isEmpty()) {
        reply = net_->get(request);
    } else {
        if (!hasContentType)
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = net_->post(request, postData);
    }
    reply_ = reply;
    reply->setReadBufferSize(kBlockBytes);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > active_.maxBytes)
            refuse(reply, texts::kPageTooLong.arg(active_.maxBytes));
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { received(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply] {
        if (reply == reply_)
            stall_.start();
    });
    const bool posting = !postData.isEmpty();
    connect(reply, &QNetworkReply::uploadProgress, this, [this, reply, posting](qint64 sent, qint64 total) {
        if (reply != reply_)
            return;
        stall_.start();
        // The answer's time counts from when the whole upload has gone out.
        if (posting && total > 0 && sent >= total) {
            postSent_ = true;
            if (!deadline_.isActive())
                deadline_.start(qMax(1, active_.totalMs));
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    stall_.start(qMax(1, active_.stallMs));
    deadline_.setInterval(qMax(1, active_.totalMs));
    if (!posting)
        deadline_.start();
}

void PageView::received(QNetworkReply* reply)
{
    if (reply != reply_ || !refusal_.isEmpty())
        return;
    if (ready_ < Interactive)
        ready_ = Interactive;
    stall_.start();
    if (!take(reply))
        refuse(reply, texts::kPageTooLong.arg(active_.maxBytes));
}

bool PageView::take(QNetworkReply* reply)
{
    // Never more than one byte past the bound is taken in: that byte is enough to know.
    while (reply->bytesAvailable() > 0) {
        const QByteArray block = reply->read(qMin<qint64>(kBlockBytes, active_.maxBytes - body_.size() + 1));
        if (block.isEmpty())
            break;
        if (body_.size() + block.size() > active_.maxBytes)
            return false;
        body_ += block;
    }
    return true;
}

// The first reason stands. refusal_ has to be set before the abort, since finished() tells a
// refusal from a network error by it.
void PageView::refuse(QNetworkReply* reply, const QString& why)
{
    if (reply != reply_ || !refusal_.isEmpty())
        return;
    refusal_ = why;
    stall_.stop();
    deadline_.stop();
    body_.clear();
    // Ends in finished(), which raises the events of a navigation without a page.
    reply->abort();
}

void PageView::finished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != reply_)
        return;
    reply_ = nullptr;
    stall_.stop();
    deadline_.stop();
    status_ = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    SiteCredential::answered(address_, status_);
    bool gotPage = status_ > 0 && refusal_.isEmpty();
    // What came with the end of the answer is bounded as the rest was.
    if (gotPage && !take(reply)) {
        refusal_ = texts::kPageTooLong.arg(active_.maxBytes);
        gotPage = false;
    }
    if (!refusal_.isEmpty()) {
        error_ = refusal_;
        status_ = 0;
        body_.clear();
    } else if (reply->error() != QNetworkReply::NoError) {
        error_ = reply->errorString();
    }
    if (gotPage) {
        const QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const QByteArray body = std::exchange(body_, {});
        const QString page = decode(body, type);
        if (type.toLower().startsWith("text/plain")) {
            html_ = page;
            text_ = page;
            text_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            text_.replace(u'\r', u'\n');
        } else {
            html_ = page;
            title_ = titleOf(page);
            text_ = textOf(page);
        }
    }
    ready_ = Complete;
    if (gotPage)
        emit pageComplete();
    emit navigationComplete(gotPage);
}

QString PageView::titleOf(const QString& html)
{
    // The lazy group stops at the first closing tag, and the dot matches line ends, so a title
    // spread over several lines is found.
    static const QRegularExpression t(
        QStringLiteral("<title[^>]*>(.*?)</title\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = t.match(html);
    if (!m.hasMatch())
        return {};
    // As a browser gives document.title: blanks at the ends stripped, runs of white space one blank.
    return decodeEntities(m.captured(1)).simplified();
}

// The order of the steps matters. Hidden parts go first, with their content; then breaks and
// markers replace the tags that shape the layout; then the remaining tags go. Entities are decoded
// after that, so an escaped "&lt;b&gt;" stays as visible text and is not removed as a tag.
QString PageView::textOf(const QString& html)
{
    // Without a closing body tag the text runs to the end of the page. With no body tag at all,
    // the page less its head is used.
    static const QRegularExpression body(
        QStringLiteral("<body[^>]*>(.*?)(</body\\s*>|$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression head(
        QStringLiteral("<head[^>]*>.*?</head\\s*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The back reference asks for a closing tag of the same name, so a closing style tag inside a
    // script does not end the script.
    static const QRegularExpression hidden(
        QStringLiteral("<!--.*?-->|<(script|style|title)[^>]*>.*?</\\1\\s*>|<!DOCTYPE[^>]*>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression br(QStringLiteral("<br\\s*/?>[ \\t]*(\\r\\n|\\n|\\r)?"),
                                       QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // White space, a slash or the closing bracket must follow the name, so "link" is not taken for
    // "li", nor "param" for "p".
    static const QRegularExpression block(
        QStringLiteral("</?(p|div|li|tr|table|h[1-6]|ul|ol|dl|dt|dd|thead|tbody|tfoot|caption|blockquote|pre|hr|"
                       "section|article|header|footer|nav|main|aside|form|fieldset|address|center|figure|"
                       "figcaption|details|summary|menu)(\\s[^>]*)?/?>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cell(QStringLiteral("</?(td|th)(\\s[^>]*)?/?>"),
                                         QRegularExpression::CaseInsensitiveOption);

    QString s;
    const auto m = body.match(html);
    if (m.hasMatch())
        s = m.captured(1);
    else
        s = QString(html).remove(head);
    s.remove(hidden);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    // A <br> and the source line break after it are one line break.
    s.replace(br, QStringLiteral("\n"));
    // Block elements end a line and table cells are set apart by a tab, as a
    // browser shows the page; the markers stand for them until the tags are gone.
    s.remove(kBlockMark);
    s.remove(kCellMark);
    s.replace(block, QString(kBlockMark));
    s.replace(cell, QString(kCellMark));
    s.remove(tag);
    s = lineUp(decodeEntities(s));
    // No empty lines before the first line of text or after the last.
    qsizetype start = 0;
    // start moves past each line break met before the first text, so the indent of the first text
    // line survives: "\n \n  a" becomes "  a".
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\n')
            start = i + 1;
        else if (!s[i].isSpace())
            break;
    }
    s = s.mid(start);
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The encoding comes from the header, else from a meta tag, else from a trial: UTF-8 if the whole
// body is valid, Windows-1254 if not.
QString PageView::decode(const QByteArray& body, const QByteArray& contentType)
{
    QString cs = charsetOf(contentType);
    if (cs.isEmpty()) {
        static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_\\-:.]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        // Latin-1 turns each byte into one character, so ASCII markup can be searched before the
        // encoding is known. A declaration beyond the first 4096 bytes is not seen.
        const auto m = meta.match(QString::fromLatin1(body.left(4096)));
        if (m.hasMatch())
            cs = m.captured(1).toLower();
    }
    // ISO-8859-9 differs from Windows-1254 only in bytes 0x80 to 0x9F, which are control codes
    // there, so one table serves both.
    if (cs == QLatin1String("windows-1254") || cs == QLatin1String("cp1254") || cs == QLatin1String("iso-8859-9"))
        return fromCp1254(body);
    if (!cs.isEmpty()) {
        // A name that Qt has no decoder for is not an error; the trial below decides then.
        QStringDecoder d(cs.toLatin1().constData());
        if (d.isValid())
            return d.decode(body);
    }
    // Stateless makes a sequence cut off at the end of the body count as an error too. hasError()
    // is meaningful only after the result has been converted to a QString, as the next line does.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = utf8.decode(body);
    if (!utf8.hasError())
        return s;
    return fromCp1254(body);
}

}  // namespace zep::web
