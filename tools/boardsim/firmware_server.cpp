/*
 * Makes up firmware releases around a given version and offers them either as a folder on disk or
 * through an HTTPS server on this machine. The server's constructor first settles the folder, then
 * makes certificates and releases there, and only then starts a listener on its own thread, so the
 * port is known once construction succeeds. The listener answers from its own copies of the
 * catalogue and the packages; the counter of answers is the state it shares with its owner, and it
 * is atomic for that reason. Setup steps that fail throw std::runtime_error.
 */
#include "firmware_server.h"

#include "updater.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace boardsim {

namespace {

using Json = nlohmann::ordered_json;

// Both paths serve twice, in the addresses handed out and in the matching of requests, so a change
// here keeps the two in step.
const QString CATALOGUE_PATH = QStringLiteral("/api/firmware");
const QString PACKAGE_PATH = QStringLiteral("/firmware/");
constexpr int IMAGE_BYTES = 384 * 1024;
constexpr int OPENSSL_WAIT_MS = 30000;

std::string s(const QString& text) {
    return text.toStdString();
}

// Repeats one line naming the version and cuts the result to exactly 384 * 1024 = 393216 bytes,
// often in the middle of a line. The same version gives the same bytes each time, and different
// versions give different ones.
QByteArray image_for(const QString& version) {
    const QByteArray line = "VOREN One image " + version.toUtf8() + "\n";
    QByteArray out;
    out.reserve(IMAGE_BYTES);
    while (out.size() < IMAGE_BYTES)
        out += line;
    out.truncate(IMAGE_BYTES);
    return out;
}

// Reads up to the first piece that is not a whole number and fills up with zeros, so the result
// has at least three entries: "1.4" gives 1, 4, 0, "1.4.0-rc1" also gives 1, 4, 0, and an empty
// text gives 0, 0, 0.
QList<int> numbers(const QString& version) {
    QList<int> out;
    for (const QString& piece : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = piece.toInt(&ok);
        if (!ok)
            break;
        out.append(n);
    }
    while (out.size() < 3)
        out.append(0);
    return out;
}

// Runs the tool and waits for it; failing to start, running past the time limit, crashing and a
// non-zero exit code all throw. The arguments go to the program without a shell, so a subject with
// spaces stays one argument.
void openssl(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForStarted())
        throw std::runtime_error("the openssl tool is not installed (Debian: apt install openssl)");
    if (!p.waitForFinished(OPENSSL_WAIT_MS) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        throw std::runtime_error("openssl could not make the certificates: " +
                                 p.readAllStandardError().trimmed().toStdString());
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(s(QStringLiteral("cannot read %1").arg(path)));
    return f.readAll();
}

} // namespace

// Two releases lie ahead of the running version and one behind, newest first; the patch number
// plays no part. Running 1.4.3 gives 1.6.0, 1.5.0 and 1.3.2. With minor 0 the older one falls back
// a major version, so 2.0.1 gives 2.2.0, 2.1.0 and 1.0.0, and the major never drops below 0.
QList<Published> releases_around(const QString& running) {
    const QList<int> v = numbers(running);
    const int major = v.at(0);
    const int minor = v.at(1);
    const auto name = [](const QString& version) {
        return QStringLiteral("voren-one-%1.rfu").arg(version);
    };
    QList<Published> out;
    const QString newest = QStringLiteral("%1.%2.0").arg(major).arg(minor + 2);
    const QString next = QStringLiteral("%1.%2.0").arg(major).arg(minor + 1);
    // The older one: a maintenance release of the previous minor version.
    const QString older = minor > 0 ? QStringLiteral("%1.%2.2").arg(major).arg(minor - 1)
                                    : QStringLiteral("%1.0.0").arg(std::max(0, major - 1));
    out.append({newest,
                QStringLiteral("stable"),
                QStringLiteral("Second knob profile and a "
                               "steadier fuel gauge."),
                QStringLiteral("Second knob profile\nLED strip brightness setting"),
                QStringLiteral("Fuel gauge jitter at low levels"),
                QStringLiteral("2026-11-20T09:30:00Z"),
                name(newest),
                {}});
    out.append({next,
                QStringLiteral("stable"),
                QStringLiteral("Faster start-up."),
                QStringLiteral("Knob acceleration curve"),
                QStringLiteral("CAN2 bus-off recovery"),
                QStringLiteral("2026-09-02T08:00:00Z"),
                name(next),
                {}});
    out.append({older,
                QStringLiteral("stable"),
                QStringLiteral("Maintenance release."),
                {},
                QStringLiteral("Shift light flicker"),
                QStringLiteral("2026-03-11T12:00:00Z"),
                name(older),
                {}});
    // The packages are filled in last, through a reference into the list, because each is built
    // from its entry's own version.
    for (auto& r : out)
        r.package = make_package(r.version, image_for(r.version));
    return out;
}

// The packages must already be in place, since size and SHA-256 are taken from their bytes. Empty
// "added" and "fixed" texts are left out rather than written as empty strings, and "url" appears
// only when `paths` is set, as a path without a host.
QByteArray catalogue_body(const QList<Published>& releases, bool paths) {
    Json list = Json::array();
    for (const auto& r : releases) {
        Json item;
        item["version"] = s(r.version);
        item["channel"] = s(r.channel);
        item["fileName"] = s(r.file_name);
        item["summary"] = s(r.summary);
        if (!r.added.isEmpty())
            item["added"] = s(r.added);
        if (!r.fixed.isEmpty())
            item["fixed"] = s(r.fixed);
        item["sizeBytes"] = r.package.size();
        item["releasedAt"] = s(r.released_at);
        if (paths)
            item["url"] = s(PACKAGE_PATH + r.file_name);
        item["sha256"] =
            QCryptographicHash::hash(r.package, QCryptographicHash::Sha256).toHex().toStdString();
        list.push_back(item);
    }
    Json doc;
    doc["releases"] = list;
    return QByteArray::fromStdString(doc.dump(2)) + "\n";
}

// Existing files of the same names are overwritten and others are left alone. The catalogue goes
// last, so a package that cannot be written throws before a catalogue naming it is put there.
void write_firmware_folder(const QString& dir, const QList<Published>& releases) {
    if (!QDir().mkpath(dir))
        throw std::runtime_error(s(QStringLiteral("cannot make %1").arg(dir)));
    const auto put = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(QDir(dir).filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            throw std::runtime_error(s(QStringLiteral("cannot write %1").arg(f.fileName())));
    };
    for (const auto& r : releases)
        put(r.file_name, r.package);
    put(QStringLiteral("catalogue.json"), catalogue_body(releases, false));
}

// Builds a chain of two: a self-signed authority, then a server certificate signed by it. The
// client has to trust the authority's file, while the server presents the certificate and uses its
// key. The three files named in the result stay in `dir`.
Certificates make_certificates(const QString& dir) {
    Certificates c;
    c.authority = QDir(dir).filePath(QStringLiteral("authority.pem"));
    c.certificate = QDir(dir).filePath(QStringLiteral("catalogue.pem"));
    c.key = QDir(dir).filePath(QStringLiteral("catalogue-key.pem"));
    const QString authority_key = QDir(dir).filePath(QStringLiteral("authority-key.pem"));
    const QString request = QDir(dir).filePath(QStringLiteral("catalogue.csr"));
    const QString extensions = QDir(dir).filePath(QStringLiteral("catalogue.ext"));
    // Both keys are made this way. They are written without a passphrase, since nobody is there to
    // type one and the server reads its key without giving one.
    const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};
    // The authority lives two days: long enough for a session, useless after.
    openssl(
        QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
        QStringList{QStringLiteral("-keyout"), authority_key, QStringLiteral("-out"), c.authority,
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                    QStringLiteral("/CN=voren-sim throwaway authority"), QStringLiteral("-addext"),
                    QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                    QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    openssl(QStringList{QStringLiteral("req")} + ec +
            QStringList{QStringLiteral("-keyout"), c.key, QStringLiteral("-out"), request,
                        QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
    {
        // The inner block closes the file, which flushes it to disk before the signing step below
        // has openssl read it.
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            throw std::runtime_error(s(QStringLiteral("cannot write %1").arg(extensions)));
        // Clients match the host against these alternative names, so the IP entry has to agree
        // with the host in origin().
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n");
    }
    // The extensions are given here because they are not part of the request. A fixed serial
    // number spares openssl a serial file beside the authority.
    openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
             QStringLiteral("-CA"), c.authority, QStringLiteral("-CAkey"), authority_key,
             QStringLiteral("-set_serial"), QStringLiteral("1"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-extfile"), extensions, QStringLiteral("-out"),
             c.certificate});
    // Nobody may sign with the authority once the one certificate exists.
    QFile::remove(authority_key);
    QFile::remove(request);
    QFile::remove(extensions);
    return c;
}

// Lives on the server's own thread: the simulator's main thread waits for
// signals, and a test's window thread must not be the one serving it.
class Listener : public QTcpServer {
public:
    // `answered` is kept as a reference, so its owner must outlive the listener; the rest is held
    // by value.
    Listener(QSslCertificate cert, QSslKey key, QByteArray catalogue, QList<Published> releases,
             std::atomic<int>& answered)
        : _cert(std::move(cert)), _key(std::move(key)), _catalogue(std::move(catalogue)),
          _releases(std::move(releases)), _answered(answered) {}

protected:
    // Runs on the listener's thread for each new connection and takes over the raw descriptor
    // itself, so the connection does not enter QTcpServer's pending queue. The socket is a child
    // of the listener and goes with it at the latest.
    void incomingConnection(qintptr fd) override {
        auto* sock = new QSslSocket(this);
        if (!sock->setSocketDescriptor(fd)) {
            delete sock;
            return;
        }
        sock->setLocalCertificate(_cert);
        sock->setPrivateKey(_key);
        sock->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A request may arrive in several pieces. The handler holds this buffer, which therefore
        // lives as long as the connection.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(sock, &QSslSocket::readyRead, sock, [this, sock, buffer] {
            *buffer += sock->readAll();
            // The blank line ends the request's headers; until it has come, the handler just waits
            // for more.
            if (buffer->indexOf("\r\n\r\n") < 0)
                return;
            // "GET /api/firmware?product=voren-one HTTP/1.1" splits into three words, and the
            // second is the target. The method is not looked at, and a line of one word leaves the
            // target empty, which is answered with 404.
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            _answer(sock, words.size() > 1 ? QString::fromUtf8(words.at(1)) : QString());
        });
        QObject::connect(sock, &QSslSocket::disconnected, sock, &QObject::deleteLater);
        // A client that does not trust the authority hangs up; nothing to do.
        QObject::connect(sock, &QSslSocket::errorOccurred, sock, &QObject::deleteLater);
        sock->startServerEncryption();
    }

private:
    // The query is cut off before matching, so "/api/firmware?product=voren-one" counts as
    // "/api/firmware". What matches neither the catalogue nor a release leaves `body` unset and
    // becomes a 404.
    void _answer(QSslSocket* sock, const QString& target) {
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        std::optional<QByteArray> body;
        QByteArray type = "application/octet-stream";
        if (path == CATALOGUE_PATH) {
            body = _catalogue;
            type = "application/json";
        } else if (path.startsWith(PACKAGE_PATH)) {
            // The whole path is compared with the known names and no file is opened, so only
            // packages from the list can be sent.
            for (const auto& r : _releases)
                if (PACKAGE_PATH + r.file_name == path)
                    body = r.package;
        }
        // Counts 404 answers too, and before anything is written, so a client that has its answer
        // finds itself already counted.
        ++_answered;
        QByteArray head = body ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
        const QByteArray payload = body.value_or("not here\n");
        head += "Content-Type: " + type +
                "\r\nContent-Length: " + QByteArray::number(payload.size()) +
                "\r\nConnection: close\r\n\r\n";
        sock->write(head);
        sock->write(payload);
        // The socket closes only after the bytes still waiting have been written.
        sock->disconnectFromHost();
    }

    QSslCertificate _cert;
    QSslKey _key;
    QByteArray _catalogue;
    QList<Published> _releases;
    std::atomic<int>& _answered;
};

class FirmwareServerImpl {
public:
    // Set only when no folder was named; its destruction then removes the folder with the
    // certificates. A folder the caller named is kept.
    std::optional<QTemporaryDir> temp;
    QString dir;
    Certificates certs;
    QList<Published> releases;
    QThread thread;
    Listener* listener = nullptr;
    quint16 port = 0;
    std::atomic<int> answered{0};
};

FirmwareServer::FirmwareServer(Options o) : _d(std::make_unique<FirmwareServerImpl>()) {
    if (o.dir.isEmpty()) {
        _d->temp.emplace(QDir::temp().filePath(QStringLiteral("voren-sim-firmware-XXXXXX")));
        if (!_d->temp->isValid())
            throw std::runtime_error("cannot make a temporary folder");
        _d->dir = _d->temp->path();
    } else {
        if (!QDir().mkpath(o.dir))
            throw std::runtime_error(s(QStringLiteral("cannot make %1").arg(o.dir)));
        // Made absolute so that the authority's path handed out later still holds if the working
        // directory changes.
        _d->dir = QDir(o.dir).absolutePath();
    }
    _d->certs = make_certificates(_d->dir);
    _d->releases = releases_around(o.running);
    // Bytes that do not parse give a null object rather than an exception, hence the check below.
    // The key type must match the "ec" keys that make_certificates asks for.
    QSslCertificate cert(read_file(_d->certs.certificate));
    QSslKey key(read_file(_d->certs.key), QSsl::Ec);
    if (cert.isNull() || key.isNull())
        throw std::runtime_error("the new certificate does not read");
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    _d->listener =
        new Listener(cert, key, catalogue_body(_d->releases), _d->releases, _d->answered);
    _d->listener->moveToThread(&_d->thread);
    _d->thread.start();
    bool listening = false;
    // The server has to listen on the thread it lives on. Blocking until that is done keeps the
    // reference to the local `listening` valid and makes the port readable right after. Port 0
    // lets the system pick a free one.
    QMetaObject::invokeMethod(
        _d->listener,
        [this, &listening] {
            listening = _d->listener->listen(QHostAddress::LocalHost, 0);
            _d->port = _d->listener->serverPort();
        },
        Qt::BlockingQueuedConnection);
    // A throwing constructor gets no destructor call, so the thread is ended here; destroying a
    // QThread that still runs would abort the program.
    if (!listening) {
        _d->listener->deleteLater();
        _d->thread.quit();
        _d->thread.wait();
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
}

FirmwareServer::~FirmwareServer() {
    // Deleted on its own thread as that thread ends, with its connections.
    _d->listener->deleteLater();
    // The wait must end before `_d` goes, since the listener counts into it and the thread object
    // is part of it.
    _d->thread.quit();
    _d->thread.wait();
}

QString FirmwareServer::origin() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(_d->port);
}

QString FirmwareServer::address() const {
    return origin() + CATALOGUE_PATH + QStringLiteral("?product=voren-one");
}

QString FirmwareServer::authority_file() const {
    return _d->certs.authority;
}

const QList<Published>& FirmwareServer::releases() const {
    return _d->releases;
}

// Two whole lines, each with its own line end, so further settings can follow directly.
QString FirmwareServer::settings_lines() const {
    return QStringLiteral("catalogue=%1\ncatalogue_ca=%2\n").arg(address(), authority_file());
}

// May be called from another thread while the listener is answering.
int FirmwareServer::requests() const {
    return _d->answered.load();
}

} // namespace boardsim
