// The maker's firmware catalogue as the simulated board's maker would run it:
// HTTPS on 127.0.0.1 (a free port) with a certificate from a throwaway
// authority made at start, listing releases around the simulated board's
// version and serving their packages, which the simulated bootloader takes.
// The same releases can be written as a folder, as a workshop keeps them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace boardsim {

struct Published {
    QString version;
    QString channel;
    QString summary;
    QString added;
    QString fixed;
    QString released_at;
    QString file_name;
    QByteArray package; // what the simulated bootloader takes
};

// Two releases newer than `running` and one older, newest first.
QList<Published> releases_around(const QString& running);

// The catalogue's answer for them: sizes, digests and, when `paths`, each
// package's path on the server ("/firmware/{fileName}").
QByteArray catalogue_body(const QList<Published>& releases, bool paths = true);

// A catalogue folder: "catalogue.json" with the packages beside it. Throws
// std::runtime_error.
void write_firmware_folder(const QString& dir, const QList<Published>& releases);

// The throwaway authority and a certificate for 127.0.0.1 signed by it, made
// in `dir` with the openssl tool. Throws std::runtime_error.
struct Certificates {
    QString authority; // PEM: what a client trusts
    QString certificate;
    QString key;
};
Certificates make_certificates(const QString& dir);

class FirmwareServerImpl;

class FirmwareServer {
public:
    struct Options {
        QString running = QStringLiteral("1.4.0"); // the simulated board's version
        QString dir; // where the authority's file goes; empty: a temporary folder
    };
    // Makes the certificates and listens on its own thread. Throws std::runtime_error.
    explicit FirmwareServer(Options options);
    ~FirmwareServer();
    FirmwareServer(const FirmwareServer&) = delete;
    FirmwareServer& operator=(const FirmwareServer&) = delete;

    // The catalogue's address, as the `catalogue` setting takes it.
    QString address() const;
    QString origin() const; // "https://127.0.0.1:{port}"
    QString authority_file() const;
    const QList<Published>& releases() const;
    // The lines for voren-link.ini that point the tool at this catalogue.
    QString settings_lines() const;
    // Requests answered so far.
    int requests() const;

private:
    std::unique_ptr<FirmwareServerImpl> _d;
};

} // namespace boardsim
