// A stand-in for the firmware catalogue: HTTPS on 127.0.0.1 with a
// certificate made for the occasion, serving fixed answers by path. Runs on
// the thread that made it (the test's), one request per connection.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

// Answers HTTPS requests from a table of prepared replies, so a client can be tested against good,
// short, slow and stalled downloads. The constructor makes and loads a key and certificate and
// starts listening, or throws, so an object that exists is ready for connections. Each connection
// is encrypted, read up to the end of the request head, and answered from routes by its path.
// Everything shares one thread without locks, so that thread's event loop must run for anything to
// be served.
class HttpsStandIn : public QTcpServer {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Lets the announced length differ from what is sent: 100 with a 40-byte body closes the
        // connection 60 bytes short. Zero counts as a given length.
        qint64 declared = -1; // Content-Length sent; -1: the body's size
        bool stall = false;   // send the head and part of the body, then nothing
        int delay_ms = 0;     // answer this long after the request came
    };

    // Makes a self-signed certificate for 127.0.0.1 with the openssl tool.
    HttpsStandIn() {
        if (!_dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString key = _dir.filePath(QStringLiteral("key.pem"));
        const QString cert = _dir.filePath(QStringLiteral("cert.pem"));
        QProcess p;
        // The key is left without a passphrase so that it can be read back below. The address
        // stands in subjectAltName because clients match an IP address against that.
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                 QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                 QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                 QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert,
                 QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                 QStringLiteral("/CN=VOREN test catalogue"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // Also false when openssl could not be started at all, so a machine without the tool ends
        // here too.
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            throw std::runtime_error("openssl could not make a certificate: " +
                                     p.readAllStandardError().toStdString());
        QFile kf(key), cf(cert);
        if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the new certificate");
        // The algorithm has to match the kind of key asked of openssl above, or the key comes out
        // null.
        _key = QSslKey(kf.readAll(), QSsl::Ec);
        _cert = QSslCertificate(cf.readAll());
        if (_key.isNull() || _cert.isNull())
            throw std::runtime_error("the new certificate does not read");
        // No port is given, so the system picks a free one, which origin() then reports.
        if (!listen(QHostAddress::LocalHost))
            throw std::runtime_error("cannot listen on 127.0.0.1");
    }

    QSslCertificate certificate() const { return _cert; }
    QString origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(serverPort()); }

    QHash<QString, Answer> routes; // by path with query, "/api/firmware?product=voren-one"
    QStringList requested;         // every path asked for, in order
    int open_connections() const {
        int n = 0;
        // Sockets are never taken off the list; one that has been deleted reads as null here and
        // is passed over.
        for (const auto& s : _sockets)
            n += s && s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
        return n;
    }

protected:
    void incomingConnection(qintptr fd) override {
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        _sockets.append(s);
        s->setLocalCertificate(_cert);
        s->setPrivateKey(_key);
        s->setPeerVerifyMode(QSslSocket::VerifyNone);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            // A request can arrive in several pieces, so they are gathered until the blank line
            // that ends the head.
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /a?b=1 HTTP/1.1" splits into three words, the second being the path with its
            // query. A line without a second word gives an empty path.
            const QList<QByteArray> words = buffer->left(buffer->indexOf("\r\n")).split(' ');
            buffer->clear();
            const QString path = words.size() > 1 ? QString::fromUtf8(words.at(1)) : QString();
            const int delay = routes.value(path).delay_ms;
            if (delay <= 0) {
                _answer(s, path);
                return;
            }
            // The client may hang up during the delay, which deletes the socket; the pointer is
            // then null and no answer is sent.
            QPointer<QSslSocket> later(s);
            QTimer::singleShot(delay, this, [this, later, path] {
                if (later)
                    _answer(later, path);
            });
        });
        QObject::connect(s, &QSslSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QSslSocket::sslErrors, s, [s] { s->abort(); });
        // Comes after the certificate and key are set, as the handshake needs both.
        s->startServerEncryption();
    }

private:
    void _answer(QSslSocket* s, const QString& path) {
        // Noted as the answer goes out, so a delayed path comes after a quicker one requested
        // later.
        requested.append(path);
        const Answer a = routes.value(path, Answer{404, "not here", -1, false});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) +
                          (a.status == 200 ? " OK" : " Error") + "\r\n";
        head += "Content-Type: application/octet-stream\r\n";
        head +=
            "Content-Length: " + QByteArray::number(a.declared >= 0 ? a.declared : a.body.size()) +
            "\r\nConnection: close\r\n\r\n";
        s->write(head);
        if (a.stall) {
            // A 1,000-byte body sends 250 bytes under a head that still promises the full length,
            // and the connection stays open.
            s->write(a.body.left(a.body.size() / 4));
            return; // and nothing more, until the client gives up
        }
        s->write(a.body);
        // Closes only after the pending data is written; abort() would discard it.
        s->disconnectFromHost();
    }

    QTemporaryDir _dir;
    QSslKey _key;
    QSslCertificate _cert;
    QList<QPointer<QSslSocket>> _sockets;
};
