/*
 * Carries out the fixed exchanges with a board (greeting, leaving, saving) and words its silence
 * or loss for the user. `greet` opens the port, then asks for the identity, which must succeed,
 * and then for the rails, which may fail. It closes the port itself only when cancelled; after
 * another failure that is left to the caller. `leave` and `save` work on a link that is already
 * open.
 */
#include "session.h"

#include <QCoreApplication>

#include <algorithm>

namespace vlink {

// `board_port` decides first, whatever was heard. Another port that did send something gets the
// empty text, and `greet` then rethrows the link's own error.
QString silence_text(const QString& device, bool board_port, bool heard) {
    if (board_port)
        return QCoreApplication::translate(
                   "vlink", "The VOREN board on %1 does not answer — unplug it and plug it in "
                            "again; if it stays silent, start its updater (see Update).")
            .arg(device);
    if (!heard)
        return QCoreApplication::translate(
                   "vlink", "Nothing on %1 answered as a VOREN board — is it the right port?")
            .arg(device);
    return {};
}

QString went_away_text(const QString& why, int unsaved) {
    QString text =
        QCoreApplication::translate("vlink", "The board went away — unplugged, without power or "
                                             "restarting (the system said: %1).")
            .arg(why.isEmpty() ? QCoreApplication::translate("vlink", "nothing") : why);
    // One and several have sentences of their own, so each can be translated whole; zero adds
    // nothing.
    if (unsaved == 1)
        text += QLatin1Char(' ') +
                QCoreApplication::translate("vlink", "1 change had not been saved on the board; if "
                                                     "it lost power it is gone.");
    else if (unsaved > 1)
        text += QLatin1Char(' ') +
                QCoreApplication::translate("vlink", "%1 changes had not been saved on the board; "
                                                     "if it lost power they are gone.")
                    .arg(unsaved);
    return text;
}

namespace {

// Whether anything at all came back from the port on this connection.
bool heard_any(const Link& link) {
    const TrafficSnapshot snap = link.traffic().snapshot();
    // The counter is asked first because it still tells of dropped lines whose records the ring
    // has since overwritten.
    if (snap.counters.dropped > 0)
        return true;
    return std::any_of(snap.entries.begin(), snap.entries.end(),
                       [](const TrafficRecord& r) { return r.dir == Dir::In; });
}

} // namespace

Greeting greet(Link& link, const QString& device, double timeout,
               const std::atomic<bool>* cancelled, bool board_port) {
    link.open(device);
    // Looked at once, after the open returns: a cancel that comes while `hello` is waiting does
    // not stop the greeting.
    if (cancelled && cancelled->load()) {
        link.close();
        throw LinkError(QCoreApplication::translate("vlink", "cancelled"));
    }
    Greeting g;
    try {
        g.identity = ctl::Identity::parse(link.demand(ctl::verb::HELLO, {}, timeout));
    } catch (const Silent&) {
        const QString said = silence_text(device, board_port, heard_any(link));
        if (said.isEmpty())
            throw;
        throw Silent(said);
    }
    try {
        link.demand(ctl::verb::PWR_SET, {"hold", "on"}, timeout);
    } catch (const std::exception&) {
        // The rails are a courtesy; a board that refuses still connects.
    }
    try {
        const auto reply = link.demand(ctl::verb::PWR_GET, {}, timeout);
        for (const auto& row : reply.rows) {
            // A row "hold;1" gives true, "hold;0" or a bare "hold" gives false, and no such row
            // leaves `held` absent.
            if (!row.isEmpty() && row.first() == QLatin1String("hold"))
                g.held = row.size() > 1 && row.at(1) == QLatin1String("1");
        }
    } catch (const std::exception&) {
        g.held.reset();
    }
    return g;
}

void leave(Link& link) noexcept {
    try {
        // Goes before `close`, since taking the port back from the shell needs it open.
        link.console_close();
    } catch (const std::exception&) {
        // The port may already be gone; closing is all that is left.
    }
    link.close();
}

ctl::Reply save(Link& link, bool restart, double timeout,
                const std::function<void()>& before_reset) {
    auto reply = link.request(ctl::verb::SAVE, {}, timeout);
    // A refused save comes back as a reply with `ok` false and its rows, ready for `unwritten`.
    // The board is not reset then, as that could lose the changes it did not save.
    if (restart && reply.ok) {
        if (before_reset)
            before_reset();
        // If this goes unanswered the exception leaves `save`, and the caller does not get the
        // save's reply.
        link.request(ctl::verb::RESET, {}, ctl::RESET_WAIT_S);
    }
    return reply;
}

QStringList unwritten(const ctl::Reply& reply) {
    QStringList names;
    for (const auto& row : reply.rows) {
        // Only the exact text "1" counts as written; an empty second field puts the item on the
        // list.
        if (row.size() >= 2 && row.at(1) != QLatin1String("1"))
            names.append(row.first());
    }
    return names;
}

} // namespace vlink
