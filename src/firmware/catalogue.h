// Firmware releases apart from any transfer: reading the catalogue, which
// releases this board takes, and whether a download is what the catalogue
// published.
#pragma once

#include "ctl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace firmware {

inline const QString CATALOGUE_QUERY = QStringLiteral("product=voren-one");
inline const QString DOWNLOAD_DIR = QStringLiteral("VOREN firmware");
inline const QString FALLBACK_NAME = QStringLiteral("voren.rfu");

// A catalogue (or its address) that cannot be used; its text is for people.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit CatalogueError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

// One published release. Every key of the catalogue may be missing; a value
// of the wrong JSON type counts as missing.
struct Release {
    std::optional<QString> version;
    QString channel;
    QString file_name;
    QString summary;
    QString added;
    QString fixed;
    QString known;
    qint64 size_bytes = 0; // 0: not published
    QString released_at;
    QString url;
    QString sha256; // lower case; empty: not published
};

// The catalogue's answer: UTF-8 JSON, an object whose "releases" is an array
// of objects (missing or null: none). Throws CatalogueError.
QList<Release> parse_catalogue(const QByteArray& body);

// The catalogue address from the setting: the query names the product when
// the setting gives none.
QUrl catalogue_url(const QString& setting);

// The leading dotted numbers of a version ("0.0.7-rc2" gives 0, 0, 7), or
// nothing when there are none.
std::optional<QList<int>> version_tuple(const QString& text);

// Why a board running `image` would refuse the release, or nothing when it
// takes it (also when either version has no numbers).
std::optional<QString> refusal(const QString& image, const Release& release);

// The release's entry in the list.
QString release_label(const Release& release, bool refused);

// The release note; `why_refused` ends it when given.
QString release_note(const Release& release, const std::optional<QString>& why_refused);

// Why a download is not what the catalogue published, or nothing when it is.
std::optional<QString> not_intact(qint64 got, const QString& digest, qint64 want_size,
                                  const QString& want_digest);

// The name a download is saved under: the last component of the published
// name, whichever separator it uses, so nothing lands outside the download
// folder; "voren.rfu" when that leaves nothing usable.
QString safe_file_name(const QString& published);

// The package's address: the catalogue's scheme, host and port with the
// release's path. A path that does not begin with "/" is refused
// (CatalogueError), since joining it as text could name another host.
QUrl download_url(const QUrl& catalogue, const QString& path);

// The catalogue's host as people read it in messages (the setting itself
// when it names none).
QString catalogue_host(const QString& setting);

// Whether a board running `image` (nothing: no board) would refuse it.
bool refused(const std::optional<QString>& image, const Release& release);

// Which release to offer first (the first the board takes, else the first)
// and how many the board would refuse. `pick` is -1 for an empty list.
struct Offer {
    int pick = -1;
    int blocked = 0;
};
Offer offer(const QList<Release>& releases, const std::optional<QString>& image);

// "{n} release(s) published." or "{n} published, {blocked} older than this board."
QString published_message(int n, int blocked);

// The home folder given, or the user's own when empty.
QString home_or_default(const QString& home);
// Where downloads go: "VOREN firmware" in that home folder.
QString download_folder(const QString& home);

// How a chosen package is shown: its name, its size in KB and, once known,
// its SHA-256.
QString package_label(const QString& name, qint64 size, const QString& sha256);

} // namespace firmware
