// The tool's own settings, read once at start from an INI file in the
// platform's configuration folder and never written. The window and vorenctl
// read the same file through this one reader, so a key means the same to both.
#pragma once

#include "ctl.h"

#include <QString>
#include <QStringList>

namespace vsettings {

// The keys the tool reads, as QSettings names them ("section/key"; the keys
// before any section have no section part). The reader and the checks of a
// file (`unknown_keys`) both take them from here, so they cannot drift apart.
namespace key {
inline const QString CATALOGUE = QStringLiteral("catalogue");
inline const QString CATALOGUE_CA = QStringLiteral("catalogue_ca");
inline const QString HANDOVER = QStringLiteral("console/handover");
inline const QString AUTO_CONNECT = QStringLiteral("connection/auto_connect");
inline const QString CHECK_ON_CONNECT = QStringLiteral("update/check_on_connect");
inline const QString DRIVE_BASE = QStringLiteral("update/drive_base");
inline const QString THEME = QStringLiteral("appearance/theme");
inline const QString LANGUAGE = QStringLiteral("appearance/language");
} // namespace key

// Which palette the window draws: the desktop's choice, or one of the two whatever it says.
enum class ThemeChoice { system, dark, light };

// The word a settings file spells the choice with ("system", "dark", "light").
QString theme_word(ThemeChoice choice);

inline const QString DEFAULT_CATALOGUE =
    QStringLiteral("https://firmware.voren.invalid/api/firmware?product=voren-one");

struct ToolSettings {
    // An https address, or a local folder holding a catalogue file and its packages.
    QString catalogue = DEFAULT_CATALOGUE;
    // A PEM file with one more certificate authority, trusted for the catalogue's
    // host only; empty: the system's authorities alone.
    QString catalogue_ca;
    QString handover = ctl::DEFAULT_HANDOVER;
    // Connect by itself to a board of ours that appears while not connected.
    bool auto_connect = false;
    // Ask the catalogue for a newer release on connect (it goes to the network).
    bool check_on_connect = false;
    // A folder also searched for the updater drive (one level and two below),
    // before the system's mount folders: for unusual mounts and the simulator.
    QString drive_base;
    ThemeChoice theme = ThemeChoice::system;
    // The language the window speaks, as the file names it; empty: the system's.
    QString language;

    // Missing file or keys give the defaults; a handover line that is not
    // eleven upper-case letters, digits or underscores is ignored, a theme
    // other than the three words (in any case) is ignored, and the switches
    // are on only when they read "true" (in any case).
    static ToolSettings load(const QString& path);
    // <configuration folder>/voren-link/voren-link.ini, whichever program asks.
    static QString default_path();
    // Every key `load` reads, in the order the README lists them.
    static QStringList known_keys();
};

// What a settings file holds, key by key, apart from the values.
struct KeyCheck {
    bool exists = false;  // the file is there
    bool readable = true; // QSettings could read it (false: not allowed, or not INI)
    QStringList known;    // the keys of `known_keys()` it holds, in that order
    QStringList unknown;  // the keys it holds that the tool does not read, as the file has them
};
KeyCheck check_keys(const QString& path);

// The keys of the file at `path` that the tool does not read; none for a
// missing or unreadable file.
QStringList unknown_keys(const QString& path);

// The known keys `key` may have been meant as: those closest to it by edit
// distance (letters' case aside; a key under the wrong section or none counts
// by its own name, plus one), when close enough to be a slip of the keyboard;
// none otherwise. Ties are all given, in `known_keys()` order.
QStringList suggest_keys(const QString& key);

} // namespace vsettings
