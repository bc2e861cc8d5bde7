// Finding the board's bootloader drive by its volume label: drive letters and
// mount points belong to the operating system and differ between machines.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace firmware {

inline const QString UPDATER_LABEL = QStringLiteral("VOREN");

// The folders below which desktops mount removable drives, in search order.
QStringList updater_bases();

// Where the updater drive is mounted, or nothing. On Windows by the volume
// label of each drive root A: to Z:; elsewhere by the folder search below.
std::optional<QString> find_updater_drive();

// The folder search: one or two levels below each base that exists, a folder
// whose name reads "VOREN" in upper case (/media/VOREN, /run/media/user/VOREN).
// Bases and their entries are taken in order, unsorted; the first match wins
// and a folder that cannot be listed counts as empty.
std::optional<QString> find_updater_drive(const QStringList& bases);

} // namespace firmware
