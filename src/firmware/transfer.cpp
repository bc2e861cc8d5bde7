/*
 * Moves packages and release lists in pieces, from a server or a folder to disk and from disk to
 * the updater drive. https_get and read_local feed the same kind of sink, so download() hashes and
 * counts both alike, into a ".part" file that gets its real name only once it proves intact.
 * copy_to_drive forces its bytes onto the device and removes an incomplete copy. Transfers block
 * their caller, ask `cancelled` as they go and report failure by throwing; fetch_failure turns
 * such an exception into a line for the user, and in_percent carries progress to another thread.
 */
#include "transfer.h"

#include "catalogue.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace firmware {

namespace {

// How often a transfer looks whether it should give up.
constexpr int CANCEL_CHECK_MS = 100;
// A multiple of PIECE_BYTES, so that the modulo test in copy_to_drive hits on every 16th full
// piece.
constexpr qint64 FORCE_EVERY_BYTES = 16 * PIECE_BYTES;

// `what` says what could not be done to %1 (the file), and why (%2: the system's words).
std::runtime_error disk_error(const QString& what, const QFile& file) {
    // Reads the file's error text at once, so call it before anything that resets the error, such
    // as closing the file.
    return std::runtime_error(
        what.arg(QDir::toNativeSeparators(file.fileName()), file.errorString()).toStdString());
}

// Looked up at each call rather than kept in a constant, so the text follows the translator
// installed at that moment.
QString cannot_read() {
    return QCoreApplication::translate("firmware", "cannot read %1: %2");
}

QString cannot_write() {
    return QCoreApplication::translate("firmware", "cannot write %1: %2");
}

QString transfer_cancelled() {
    return QCoreApplication::translate("firmware", "the transfer was cancelled");
}

// Pushes what the file holds out of the system's caches onto the device.
bool force_to_device(QFile& file) {
#ifdef Q_OS_WIN
    // QFile gives a C runtime descriptor, while FlushFileBuffers wants the Win32 handle behind it.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
    return handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) != 0;
#elif defined(Q_OS_MACOS)
    // fsync only reaches the drive's own cache there; this asks the drive to write it out.
    return ::fcntl(file.handle(), F_FULLFSYNC) == 0 || ::fsync(file.handle()) == 0;
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// A package from a folder goes through the same checks as a download.
void read_local(const QString& path, const std::function<void(const QByteArray&)>& sink,
                const Cancelled& cancelled, const Progress& progress) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw disk_error(cannot_read(), in);
    const qint64 total = in.size();
    qint64 got = 0;
    for (;;) {
        if (cancelled && cancelled())
            throw NetError(transfer_cancelled());
        // An empty piece means the end or a failed read; the error check after the loop tells
        // which.
        const QByteArray piece = in.read(PIECE_BYTES);
        if (piece.isEmpty())
            break;
        sink(piece);
        got += piece.size();
        if (progress)
            progress(got, total);
    }
    if (in.error() != QFileDevice::NoError)
        throw disk_error(cannot_read(), in);
}

} // namespace

void https_get(const QUrl& url, int timeout_ms, const Tls& tls,
               const std::function<void(const QByteArray&)>& sink, const Cancelled& cancelled,
               const Progress& progress) {
    // Refused before any request goes out. RemoveUserInfo keeps a user name or password in the
    // address out of the message.
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw NetError(QCoreApplication::translate("firmware", "%1 is not an HTTPS address")
                           .arg(url.toDisplayString(QUrl::RemoveUserInfo)));
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Limits how long the transfer may stand still, not how long it may take: a slow download that
    // keeps moving goes on.
    request.setTransferTimeout(timeout_ms);
    // An authority trusted for the catalogue's host only must not vouch for
    // wherever that host sends the request on.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         tls.extra_cas.isEmpty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                 : QNetworkRequest::SameOriginRedirectPolicy);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Adds to the system's authorities instead of replacing them.
    if (!tls.extra_cas.isEmpty())
        ssl.addCaCertificates(tls.extra_cas);
    request.setSslConfiguration(ssl);

    // Declared after `manager` so that it is deleted first: the reply is also the manager's child,
    // and the other order would delete it twice.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // Bounds the memory used: the reply holds back further reading from the network until drain()
    // has taken what is there.
    reply->setReadBufferSize(PIECE_BYTES);
    QEventLoop loop;
    std::exception_ptr sink_failed;
    bool was_cancelled = false;
    qint64 got = 0;

    // Runs on each readyRead and once more after the loop. An exception must not travel through
    // Qt's event loop, so one thrown by `sink` or `progress` is kept, the reply aborted, and the
    // exception thrown again once the loop has ended; no piece reaches the sink after that.
    auto drain = [&] {
        if (sink_failed)
            return;
        try {
            while (reply->bytesAvailable() > 0) {
                const QByteArray piece = reply->read(PIECE_BYTES);
                if (piece.isEmpty())
                    break;
                sink(piece);
                got += piece.size();
            }
            if (progress) {
                const QVariant total = reply->header(QNetworkRequest::ContentLengthHeader);
                // -1 stands for a length the server did not give; in_percent then reports nothing.
                progress(got, total.isValid() ? total.toLongLong() : -1);
            }
        } catch (...) {
            sink_failed = std::current_exception();
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    // abort() also makes the reply emit finished, so a cancelled or failed transfer leaves the
    // loop the same way as a complete one.
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    // `cancelled` can only be asked, it does not signal; the timer keeps asking even while no data
    // arrives.
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if (cancelled && cancelled()) {
            was_cancelled = true;
            reply->abort();
        }
    });
    watch.start(CANCEL_CHECK_MS);
    // A reply that has already finished will not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    watch.stop();
    // Takes what arrived together with the end of the transfer.
    drain();

    // The order matters: aborting sets an error on the reply too, so the sink's own exception and
    // the cancellation must be told before the reply's error hides them.
    if (sink_failed)
        std::rethrow_exception(sink_failed);
    if (was_cancelled)
        throw NetError(transfer_cancelled());
    if (reply->error() != QNetworkReply::NoError)
        throw NetError(reply->errorString());
    // The body has already gone to the sink by now, so a caller may use what it gathered only if
    // this function returns. Without a status the value is 0, which is refused as well.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        throw NetError(
            QCoreApplication::translate("firmware", "the server answered %1").arg(status));
}

QByteArray fetch_catalogue(const QUrl& url, const Tls& tls, const Cancelled& cancelled) {
    QByteArray body;
    https_get(
        url, CATALOGUE_TIMEOUT_MS, tls,
        [&body](const QByteArray& piece) {
            // Checked before appending, so the limit holds even when the server gives no length.
            // The exception ends the transfer and leaves https_get with its type intact.
            if (body.size() + piece.size() > CATALOGUE_MAX_BYTES)
                throw CatalogueError(QCoreApplication::translate(
                    "firmware", "the answer is too large for a release list"));
            body += piece;
        },
        cancelled);
    return body;
}

QString download(const Wanted& wanted, const Tls& tls, const Cancelled& cancelled,
                 const Progress& progress) {
    const QDir folder(wanted.folder);
    if (!QDir().mkpath(wanted.folder))
        throw std::runtime_error(
            QCoreApplication::translate("firmware", "cannot make the folder %1")
                .arg(QDir::toNativeSeparators(wanted.folder))
                .toStdString());
    const QString target = folder.filePath(wanted.name);
    // Kept beside the target so that the rename stays within one file system. What an earlier
    // attempt left under this name is truncated.
    QFile part(target + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw disk_error(cannot_write(), part);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 count = 0;
    // Hashes and counts each piece on its way to disk, so the check needs no second reading.
    const auto sink = [&](const QByteArray& piece) {
        digest.addData(piece);
        if (part.write(piece) != piece.size())
            throw disk_error(cannot_write(), part);
        count += piece.size();
    };
    if (wanted.url.isLocalFile())
        read_local(wanted.url.toLocalFile(), sink, cancelled, progress);
    else
        https_get(wanted.url, DOWNLOAD_TIMEOUT_MS, tls, sink, cancelled, progress);
    // A write may only have filled QFile's buffer; a full disk can show up first here.
    if (!part.flush())
        throw disk_error(cannot_write(), part);
    // Closed before the rename, since Windows does not normally rename an open file.
    part.close();
    if (const auto why = not_intact(count, QString::fromLatin1(digest.result().toHex()),
                                    wanted.size, wanted.sha256)) {
        part.remove();
        throw std::runtime_error(
            QCoreApplication::translate("firmware", "That download is not intact: %1.")
                .arg(*why)
                .toStdString());
    }
    // Replaces an older file of that name in one step.
    std::error_code ec;
    // QFile::rename would refuse when the target exists. With `ec` a failure comes back as a code,
    // so the message can name both paths.
    std::filesystem::rename(QFileInfo(part.fileName()).filesystemFilePath(),
                            QFileInfo(target).filesystemFilePath(), ec);
    if (ec)
        throw std::runtime_error(
            QCoreApplication::translate("firmware", "cannot rename %1 to %2: %3")
                .arg(QDir::toNativeSeparators(part.fileName()), QDir::toNativeSeparators(target),
                     QString::fromStdString(ec.message()))
                .toStdString());
    return target;
}

// Compares the files themselves, not their names, so a link or another spelling of the path counts
// as the same. An error, such as a missing target, reads as "not the same".
bool same_file(const QString& a, const QString& b) {
    std::error_code ec;
    return std::filesystem::equivalent(QFileInfo(a).filesystemFilePath(),
                                       QFileInfo(b).filesystemFilePath(), ec) &&
           !ec;
}

void copy_to_drive(const QString& from, const QString& to, const Cancelled& cancelled,
                   const Progress& progress) {
    // Must come before `out` is opened: truncating the target would empty the source if they are
    // one file.
    if (same_file(from, to))
        throw std::runtime_error(QCoreApplication::translate("firmware", "%1 is already there")
                                     .arg(QDir::toNativeSeparators(to))
                                     .toStdString());
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        throw disk_error(cannot_read(), in);
    const qint64 want = in.size();
    qint64 written = 0;
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw disk_error(cannot_write(), out);
    // Half a package on the drive is no package: take it away again.
    auto fail = [&out](std::runtime_error e) -> std::runtime_error {
        // The exception arrives ready made, its error text read before close() and remove() can
        // reset it.
        out.close();
        out.remove();
        return e;
    };
    for (;;) {
        if (cancelled && cancelled())
            throw fail(std::runtime_error(
                QCoreApplication::translate("firmware", "the copy was cancelled").toStdString()));
        const QByteArray piece = in.read(PIECE_BYTES);
        if (piece.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                throw fail(disk_error(cannot_read(), in));
            break;
        }
        if (out.write(piece) != piece.size())
            throw fail(disk_error(cannot_write(), out));
        written += piece.size();
        // The system caches what was written; pushing it out every so often
        // makes the progress the drive's, not the cache's.
        if (progress) {
            // flush() empties QFile's own buffer first, because force_to_device only reaches what
            // the system has already been given.
            if (written % FORCE_EVERY_BYTES == 0 && (!out.flush() || !force_to_device(out)))
                throw fail(disk_error(cannot_write(), out));
            progress(written, want);
        }
    }
    // Needed whatever was forced in the loop: the last pieces seldom end on the interval, and
    // without `progress` nothing was forced at all.
    if (!out.flush() || !force_to_device(out))
        throw fail(disk_error(cannot_write(), out));
    // A source that changed under the copy, or a drive that kept less than it
    // was given, is not a package the board can take. Asked of the open file:
    // the bootloader may take the package, and the drive go, the moment it is
    // whole.
    const qint64 landed = out.size();
    // If 1000 bytes were read and written but the file holds 600, the message says 600 of 1000.
    if (written != want || landed != want)
        throw fail(std::runtime_error(
            QCoreApplication::translate("firmware", "only %1 of %2 bytes reached %3")
                .arg(std::min(written, landed))
                .arg(want)
                .arg(QDir::toNativeSeparators(to))
                .toStdString()));
    out.close();
    // close() returns nothing, so a late write error has to be read from the file afterwards.
    if (out.error() != QFileDevice::NoError)
        throw fail(disk_error(cannot_write(), out));
}

Wanted wanted_for(const Release& release, const QString& catalogue_setting, const QString& home) {
    Wanted wanted;
    wanted.url = download_url(catalogue_url(catalogue_setting), release.url);
    wanted.folder = download_folder(home);
    // Cleaned rather than refused as in a folder: here the name only decides where the package is
    // saved, while release.url decides what is fetched.
    wanted.name = safe_file_name(release.file_name);
    wanted.size = release.size_bytes;
    wanted.sha256 = release.sha256;
    return wanted;
}

std::pair<QString, QString> fetch_failure(const QString& host, const std::exception& e) {
    if (dynamic_cast<const NetError*>(&e))
        return {QCoreApplication::translate("firmware", "No answer from %1 — check the "
                                                        "connection, or use a file you already "
                                                        "have.")
                    .arg(host),
                QStringLiteral("warn")};
    // Any other failure did get an answer or concerns the disk, so its own words are shown, cut to
    // the first line to fit a one-line message.
    QString what = QString::fromUtf8(e.what());
    const auto cut = what.indexOf(QLatin1Char('\n'));
    if (cut >= 0)
        what.truncate(cut);
    return {
        QCoreApplication::translate("firmware", "Could not read the release list: %1").arg(what),
        QStringLiteral("bad")};
}

// Throws when cancelled or when reading fails, so a digest of half a file is not returned. The
// result is lowercase hex.
QString file_sha256(const QString& path, const Cancelled& cancelled) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw disk_error(cannot_read(), in);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (;;) {
        if (cancelled && cancelled())
            throw std::runtime_error(
                QCoreApplication::translate("firmware", "cancelled").toStdString());
        const QByteArray piece = in.read(PIECE_BYTES);
        if (piece.isEmpty())
            break;
        digest.addData(piece);
    }
    if (in.error() != QFileDevice::NoError)
        throw disk_error(cannot_read(), in);
    return QString::fromLatin1(digest.result().toHex());
}

Progress in_percent(std::function<void(std::function<void()>)> post,
                    std::function<void(int percent)> show) {
    // Shared, because copies of a std::function must agree on the last value shown. It starts at
    // -1 so that 0 percent is reported; make a new Progress for each transfer.
    auto last = std::make_shared<int>(-1);
    return [post = std::move(post), show = std::move(show), last](qint64 got, qint64 total) {
        if (total <= 0)
            return;
        // Whole percents keep the queue short: of 1000 bytes, 255 and 259 both give 25, and the
        // second is dropped. The cap covers a source that delivers more than it announced.
        const int percent = int(std::min<qint64>(100, got * 100 / total));
        if (percent == *last)
            return;
        *last = percent;
        // Runs `show` wherever `post` takes it, not on the transfer's thread; the values are
        // captured by copy because the transfer may be over by then.
        post([show, percent] { show(percent); });
    };
}

} // namespace firmware
