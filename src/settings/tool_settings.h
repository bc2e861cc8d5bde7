// The tool's own settings, read once at start from an INI file in the
// platform's configuration folder and never written. The window and vorenctl
// read the same file through this one reader, so a key means the same to both.
#pragma once

#include "ctl.h"

#include <QString>

namespace vsettings {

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

    // Missing file or keys give the defaults; a handover line that is not
    // eleven upper-case letters, digits or underscores is ignored, and the
    // switches are on only when they read "true" (in any case).
    static ToolSettings load(const QString& path);
    // <configuration folder>/voren-link/voren-link.ini, whichever program asks.
    static QString default_path();
};

} // namespace vsettings
