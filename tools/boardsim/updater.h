// The board's bootloader as the PC sees it: a removable drive labelled
// "VOREN" that takes a signed package, says what it made of it in INFO.TXT,
// and restarts the board into the new image. Simulated by a folder named
// VOREN under a base the owner names; the updater only ever creates and
// removes that one folder and the files directly in it.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace boardsim {

inline const QString UPDATER_FOLDER = QStringLiteral("VOREN");
inline const QString INFO_FILE = QStringLiteral("INFO.TXT");

// A package as the simulated bootloader takes it: a short text header with
// the version, the image's length and a stand-in signature, then the image.
QByteArray make_package(const QString& version, const QByteArray& image);

struct PackageCheck {
    enum class Result { ok, incomplete, bad };
    Result result = Result::bad;
    QString version;
    QString why; // for bad
};
PackageCheck check_package(const QByteArray& bytes);

// Dotted-number comparison as the bootloader does it: negative when a < b.
int compare_versions(const QString& a, const QString& b);

class UpdaterImpl;

class Updater {
public:
    struct Options {
        QString base;         // the drive appears as <base>/VOREN
        int step_ms = 600;    // port drop, mount, verify and restart each take this long
        int settle_ms = 3000; // a package that stops growing unfinished this long is refused
    };
    // What the updater does to the board; called without the updater's lock.
    struct Board {
        std::function<void()> drop_port;
        std::function<void()> come_back;
        std::function<void(const QString& version)> install;
    };

    Updater(Options options, Board board);
    ~Updater(); // stops and unmounts

    // The board restarts into its updater: the port closes (unless it is
    // already gone, as when the button is held while plugging in) and the
    // drive mounts. `image` is the version the board runs now. False when it
    // cannot (no base, stopped, already there). Takes only the updater's lock.
    bool enter(bool drop_port, const QString& image);
    // The drive's folder while mounted, else empty.
    QString drive() const;
    // Why the drive last failed to mount (the board then came back on its old image); empty
    // once a mount succeeds.
    QString trouble() const;
    void stop();

private:
    std::unique_ptr<UpdaterImpl> _d;
};

} // namespace boardsim
