/*
 * Turns the catalogue's JSON answer into releases, decides which of them a board can take, and
 * builds the addresses, file names and texts around a download. parse_catalogue supplies the list;
 * offer puts each entry through refused, and so through refusal and version_tuple, to pick one.
 * download_url and safe_file_name turn the published path and name into an address and a local
 * name, and not_intact judges a download by its size and digest. The functions keep no state
 * between calls.
 */
#include "catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringDecoder>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace firmware {

namespace {

using Json = nlohmann::ordered_json;

QString text_of(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

// A whole number from 0 up; a missing key, another type, a negative number or a fraction gives 0.
// So -5 gives 0, 2048.0 gives 2048 and 2048.5 gives 0.
qint64 whole_of(const Json& obj, const char* key) {
    const auto it = obj.find(key);
    if (it == obj.end())
        return 0;
    // Tested before is_number_integer, which nlohmann also answers true for unsigned numbers; read
    // as signed, a value above INT64_MAX would turn negative instead of being capped.
    if (it->is_number_unsigned())
        return qint64(std::min<std::uint64_t>(it->get<std::uint64_t>(), INT64_MAX));
    if (it->is_number_integer())
        return std::max<qint64>(0, it->get<std::int64_t>());
    if (it->is_number_float()) {
        const double d = it->get<double>();
        // The bound lies below 2^63 (about 9.22e18), so the cast to qint64 cannot overflow;
        // comparing with the value cast back rejects fractions.
        if (d >= 0 && d < 9.0e18 && d == double(qint64(d)))
            return qint64(d);
    }
    return 0;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; people
// need only what follows.
QString plain_json_error(const std::exception& e) {
    QString what = QString::fromUtf8(e.what());
    if (what.startsWith(QLatin1Char('['))) {
        const auto close = what.indexOf(QLatin1String("] "));
        if (close > 0)
            what = what.mid(close + 2);
    }
    return what;
}

// Puts a multi-line text on one line, without its blank lines and carriage returns: "A\r\n\r\nB\n"
// gives "A; B".
QString joined_lines(const QString& text) {
    QStringList items;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString item = line;
        if (item.endsWith(QLatin1Char('\r')))
            item.chop(1);
        if (!item.isEmpty())
            items.append(item);
    }
    return items.join(QStringLiteral("; "));
}

} // namespace

QList<Release> parse_catalogue(const QByteArray& body) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Decoded only to learn whether the bytes are valid UTF-8; the text is dropped and the JSON
    // parser reads the raw bytes.
    [[maybe_unused]] const QString decoded = utf8(body);
    if (utf8.hasError())
        throw CatalogueError(
            QCoreApplication::translate("firmware", "the answer is not UTF-8 text"));
    Json doc;
    try {
        doc = Json::parse(body.constBegin(), body.constEnd());
    } catch (const Json::exception& e) {
        throw CatalogueError(QCoreApplication::translate("firmware", "the answer is not JSON: %1")
                                 .arg(plain_json_error(e)));
    }
    if (!doc.is_object())
        throw CatalogueError(
            QCoreApplication::translate("firmware", "the answer is not a JSON object"));
    QList<Release> out;
    const auto list = doc.find("releases");
    if (list == doc.end() || list->is_null())
        return out;
    if (!list->is_array())
        throw CatalogueError(QCoreApplication::translate("firmware", "\"releases\" is not a list"));
    // One entry that is not an object fails the whole catalogue, while a missing or mistyped key
    // inside an entry only leaves that field at its default.
    for (const Json& item : *list) {
        if (!item.is_object())
            throw CatalogueError(
                QCoreApplication::translate("firmware", "a release is not a JSON object"));
        Release r;
        // Left unset rather than empty when missing, so that release_label can show "?" and
        // refusal finds no version to compare.
        if (const auto v = item.find("version"); v != item.end() && v->is_string())
            r.version = QString::fromStdString(v->get<std::string>());
        r.channel = text_of(item, "channel");
        r.file_name = text_of(item, "fileName");
        r.summary = text_of(item, "summary");
        r.added = text_of(item, "added");
        r.fixed = text_of(item, "fixed");
        r.known = text_of(item, "known");
        r.size_bytes = whole_of(item, "sizeBytes");
        r.released_at = text_of(item, "releasedAt");
        r.url = text_of(item, "url");
        r.sha256 = text_of(item, "sha256").toLower();
        out.append(r);
    }
    return out;
}

// A query already in the setting is kept. An address that does not parse is returned as it is, so
// the caller must check isValid.
QUrl catalogue_url(const QString& setting) {
    QUrl url(setting.trimmed(), QUrl::StrictMode);
    if (url.isValid() && !url.hasQuery())
        url.setQuery(CATALOGUE_QUERY);
    return url;
}

// Takes the leading ASCII digits of each dotted piece and stops at the first piece without any:
// "1.4.x" gives 1, 4, and "v1.4" gives nothing because its first piece starts with a letter.
std::optional<QList<int>> version_tuple(const QString& text) {
    QList<int> out;
    for (const QString& piece : text.split(QLatin1Char('.'))) {
        qsizetype n = 0;
        while (n < piece.size() && piece.at(n) >= QLatin1Char('0') &&
               piece.at(n) <= QLatin1Char('9'))
            ++n;
        if (n == 0)
            break;
        // Saturate rather than wrap: an absurdly long number still reads as large.
        bool ok = false;
        const int value = piece.left(n).toInt(&ok);
        out.append(ok ? value : INT_MAX);
    }
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// An equal version is taken, and suffixes do not count: 1.2.0-rc1 compares equal to 1.2.0.
std::optional<QString> refusal(const QString& image, const Release& release) {
    const auto board = version_tuple(image);
    const auto offered = version_tuple(release.version.value_or(QString()));
    if (!board || !offered)
        return std::nullopt;
    // Lists compare element by element and a shorter one sorts first, so the shorter is padded
    // with zeros. Otherwise a board on 1.2.0 would refuse 1.2 as older.
    QList<int> a = *board;
    QList<int> b = *offered;
    while (a.size() < b.size())
        a.append(0);
    while (b.size() < a.size())
        b.append(0);
    if (b >= a)
        return std::nullopt;
    // The version can be dereferenced here: without one, offered would have been empty and the
    // function would have returned above.
    return QCoreApplication::translate(
               "firmware", "The board is on %1 and this is %2. Firmware only moves forward: the "
                           "bootloader refuses an older image, and it does so before erasing "
                           "anything, so nothing is at risk either way.")
        .arg(image, *release.version);
}

QString release_label(const Release& r, bool refused) {
    QString label = r.version.value_or(QStringLiteral("?"));
    if (!r.channel.isEmpty() && r.channel != QLatin1String("stable"))
        label += QStringLiteral("  (%1)").arg(r.channel);
    label += QStringLiteral("   ") + r.file_name;
    if (refused)
        label += QStringLiteral("   — ") +
                 QCoreApplication::translate("firmware", "older than this board");
    return label;
}

// One line per part, in a fixed order with empty parts left out. The size is divided down to whole
// KB, so 1536 bytes read as 1 KB, and the release time is cut to its first ten characters.
QString release_note(const Release& r, const std::optional<QString>& why_refused) {
    QStringList lines;
    auto add = [&lines](const QString& line) {
        if (!line.isEmpty())
            lines.append(line);
    };
    add(r.summary);
    for (const auto& [word, text] :
         {std::pair{QCoreApplication::translate("firmware", "Added"), r.added},
          std::pair{QCoreApplication::translate("firmware", "Fixed"), r.fixed},
          std::pair{QCoreApplication::translate("firmware", "Known issues"), r.known}}) {
        const QString items = joined_lines(text);
        if (!items.isEmpty())
            add(QStringLiteral("%1: %2").arg(word, items));
    }
    add(QCoreApplication::translate("firmware", "%1 KB · released %2")
            .arg(r.size_bytes / 1024)
            .arg(r.released_at.left(10)));
    if (why_refused)
        add(*why_refused);
    return lines.join(QLatin1Char('\n'));
}

// The size is compared first, so a download cut short is reported by its byte count rather than as
// a wrong checksum. A size of 0 or an empty digest means none was published, and that check is
// skipped.
std::optional<QString> not_intact(qint64 got, const QString& digest, qint64 want_size,
                                  const QString& want_digest) {
    if (want_size != 0 && got != want_size)
        return QCoreApplication::translate("firmware", "got %1 bytes, the site says %2")
            .arg(got)
            .arg(want_size);
    if (!want_digest.isEmpty() && want_digest.compare(digest, Qt::CaseInsensitive) != 0)
        return QCoreApplication::translate(
            "firmware", "the file does not match the checksum the site publishes");
    return std::nullopt;
}

QString safe_file_name(const QString& published) {
    QString name = published;
    // Any of these ends a folder part somewhere: "/" and "\" everywhere, ":" for a
    // Windows drive-relative name such as "C:evil.rfu".
    const qsizetype cut =
        std::max({name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')),
                  name.lastIndexOf(QLatin1Char(':'))});
    // lastIndexOf gives -1 for a missing separator, so a plain name has a cut of -1 and stays
    // whole, while "a/b\c.rfu" is cut after the backslash and becomes "c.rfu".
    if (cut >= 0)
        name = name.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return FALLBACK_NAME;
    return name;
}

QUrl download_url(const QUrl& catalogue, const QString& path) {
    // A path starting with "//" is a network-path reference, whose first component would be read
    // as a host.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")))
        throw CatalogueError(QCoreApplication::translate(
            "firmware", "the catalogue gives no usable address for it"));
    QUrl url;
    url.setScheme(catalogue.scheme());
    url.setHost(catalogue.host());
    url.setPort(catalogue.port());
    QString rest = path;
    // The fragment goes first, since a "?" after the "#" belongs to it and must not start a query:
    // "/p/a.rfu?id=1#x?y" gives the path "/p/a.rfu" and the query "id=1".
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        url.setQuery(rest.mid(q + 1));
        rest.truncate(q);
    }
    url.setPath(rest);
    if (!url.isValid() || url.host() != catalogue.host())
        throw CatalogueError(QCoreApplication::translate(
            "firmware", "the catalogue gives no usable address for it"));
    return url;
}

QString catalogue_host(const QString& setting) {
    const QString host = QUrl(setting).host();
    return host.isEmpty() ? setting : host;
}

// With no board nothing is refused.
bool refused(const std::optional<QString>& image, const Release& release) {
    return image && refusal(*image, release).has_value();
}

// Walks from the last entry to the first, so the final write to pick is the earliest release the
// board takes, and one pass also counts the refused ones. For a board on 1.2 and the list 1.1,
// 1.3, 1.2, pick goes to 2, then 1, and blocked ends at 1.
Offer offer(const QList<Release>& releases, const std::optional<QString>& image) {
    Offer out;
    for (int i = int(releases.size()) - 1; i >= 0; --i) {
        if (refused(image, releases.at(i)))
            ++out.blocked;
        else
            out.pick = i;
    }
    // Every release was refused; the first is still picked so that there is something to show, and
    // blocked then equals the length of the list.
    if (out.pick < 0 && !releases.isEmpty())
        out.pick = 0;
    return out;
}

QString published_message(int n, int blocked) {
    if (blocked > 0)
        return QCoreApplication::translate("firmware", "%1 published, %2 older than this board.")
            .arg(n)
            .arg(blocked);
    return QCoreApplication::translate("firmware", "%1 release(s) published.").arg(n);
}

QString home_or_default(const QString& home) {
    return home.isEmpty() ? QDir::homePath() : home;
}

QString download_folder(const QString& home) {
    return QDir(home_or_default(home)).filePath(DOWNLOAD_DIR);
}

QString package_label(const QString& name, qint64 size, const QString& sha256) {
    QString text = QStringLiteral("%1   %2 KB").arg(name).arg(size / 1024);
    if (!sha256.isEmpty())
        text += QStringLiteral("   SHA-256 %1").arg(sha256);
    return text;
}

} // namespace firmware
