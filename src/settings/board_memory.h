// The board the tool was last connected to, kept between runs by its USB
// serial number: a port name is no memory of a board, since Windows gives the
// same board another COM number on another USB socket.
#pragma once

#include <QString>

namespace vsettings {

// <data folder>/voren-link/last-board (Linux ~/.local/share, Windows
// %LOCALAPPDATA%): beside the tool's other files about boards, not in the
// settings file, which the tool never writes.
QString board_memory_path();

// The serial number kept in `path`; empty when none was kept or the file
// cannot be read.
QString last_board(const QString& path);

// Keeps `serial` in `path`, whole or not at all. False when it could not be
// written; the caller carries on, since the memory only saves a pick.
bool remember_board(const QString& path, const QString& serial);

} // namespace vsettings
