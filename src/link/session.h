// Greeting a board and leaving it, and the one Save: the steps the window and
// vorenctl take the same way, so a board cannot tell which of them it met.
#pragma once

#include "ctl.h"
#include "link.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace vlink {

// What a greeted board said about itself.
struct Greeting {
    ctl::Identity identity;
    // The board holds the connector's rails up; absent when it did not say.
    std::optional<bool> held;
};

// Opens `device` (the link writes the bare "V1" line), reads the identity
// with `hello`, asks the board to hold the rails up and reads back whether it
// does. Fails with Busy from the open, or with the failure of `hello`; the
// two rail steps never fail the greeting. Waits for the board: never on the
// window's thread. When `cancelled` is set by the time the port is open, the
// port is closed again and the greeting fails with "cancelled".
// A `hello` that goes unanswered is told in the user's words: on a port whose
// USB ids are a VOREN board's (`board_port`), a board that stays silent; on
// another port that sent nothing back, nothing that is a VOREN board.
Greeting greet(Link& link, const QString& device, double timeout = DEFAULT_TIMEOUT,
               const std::atomic<bool>* cancelled = nullptr, bool board_port = false);

// What a greeting that met silence says (see `greet`); `heard`: any line came
// back from the port. Empty when the link's own text says it best.
QString silence_text(const QString& device, bool board_port, bool heard);

// A board lost while connected, in plain words with the system's own text;
// `unsaved`: the changes not saved on it then.
QString went_away_text(const QString& why, int unsaved = 0);

// Leaves the board as quitting the window does: the port is taken back from
// the service shell and closed, and the rails stay held. Never fails.
void leave(Link& link) noexcept;

// `save`, and when `restart` is asked and the save was ok, `reset` (whose
// answer is not read, but whose silence fails). Returns the `save` reply.
// `before_reset` runs just before `reset` is sent: a board may drop its port
// the moment it answers, before the caller has seen the save's outcome.
ctl::Reply save(Link& link, bool restart, double timeout = DEFAULT_TIMEOUT,
                const std::function<void()>& before_reset = {});
// The items a refused `save` did not write: the first field of every row of
// two fields or more whose second field is not "1", in row order.
QStringList unwritten(const ctl::Reply& reply);

} // namespace vlink
