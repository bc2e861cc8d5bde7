// The slow work, run on a worker thread: HTTPS transfers that verify the
// server's certificate, the checked download and the copy onto the updater
// drive. Each watches `cancelled` so a closing window is not held up.
#pragma once

#include "catalogue.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

namespace firmware {

inline constexpr int CATALOGUE_TIMEOUT_MS = 15000;
inline constexpr int DOWNLOAD_TIMEOUT_MS = 60000;
inline constexpr qint64 PIECE_BYTES = 65536;
// A release list is a few kilobytes; anything this large is not one.
inline constexpr qint64 CATALOGUE_MAX_BYTES = 8 * 1024 * 1024;

// The server could not be reached or would not serve: no network, a name that
// does not resolve, a time-out, a TLS failure, an HTTP error status.
class NetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit NetError(const QString& what) : std::runtime_error(what.toStdString()) {}
};

using Cancelled = std::function<bool()>;
// Bytes so far and the total the server announced (-1 when it did not).
using Progress = std::function<void(qint64 got, qint64 total)>;
// Progress as whole percents: `show` hears each new percent once, through
// `post`, which runs it on the owner's thread. A transfer reports every
// chunk; the window only needs to hear a hundred of them.
Progress in_percent(std::function<void(std::function<void()>)> post,
                    std::function<void(int percent)> show);

struct Tls {
    // Trusted besides the system's authorities, for the catalogue's host only:
    // with any set, a redirect may not leave that host. Verification itself
    // is never switched off.
    QList<QSslCertificate> extra_cas;
};

// A GET whose body reaches `sink` in pieces of at most PIECE_BYTES. `timeout_ms`
// bounds the connection and every wait for more data. Throws NetError; what
// `sink` throws passes through after the transfer is aborted.
void https_get(const QUrl& url, int timeout_ms, const Tls& tls,
               const std::function<void(const QByteArray&)>& sink, const Cancelled& cancelled,
               const Progress& progress = {});

// The catalogue's body. Throws NetError, or CatalogueError when it is too large.
QByteArray fetch_catalogue(const QUrl& url, const Tls& tls, const Cancelled& cancelled);

struct Wanted {
    QUrl url;
    QString folder;  // created when missing
    QString name;    // a bare file name
    qint64 size = 0; // 0: not published
    QString sha256;  // empty: not published
};

// Downloads through "{name}.part", checks it and renames it to the name (a
// "file:" address is read from the disk, through the same checks);
// returns the path. Throws NetError for the transfer, std::runtime_error for
// the disk and for a download that is not intact (its ".part" is deleted).
QString download(const Wanted& wanted, const Tls& tls, const Cancelled& cancelled,
                 const Progress& progress = {});

// True when both paths name one file (through links or different spellings):
// opening the target for writing would empty the source.
bool same_file(const QString& a, const QString& b);

// Copies `from` to `to` byte for byte and forces the data to the device before
// returning; succeeds only once the target holds as many bytes as the source.
// Throws std::runtime_error, also when both name the same file (nothing is
// touched then).
void copy_to_drive(const QString& from, const QString& to, const Cancelled& cancelled,
                   const Progress& progress = {});

// What to download for a release, saved below `home` ("": the user's home).
// Throws CatalogueError when the catalogue gives no usable address.
Wanted wanted_for(const Release& release, const QString& catalogue_setting, const QString& home);

// The message and its kind for a catalogue fetch that failed with `e`.
std::pair<QString, QString> fetch_failure(const QString& host, const std::exception& e);

// The file's SHA-256 in lower-case hexadecimal. Throws std::runtime_error.
QString file_sha256(const QString& path, const Cancelled& cancelled);

} // namespace firmware
