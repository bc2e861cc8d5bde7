#include "cli.h"
#include "snapshots.h"
#include "tool_settings.h"

#include <algorithm>

namespace cli {

bool board_port(const QString& device) {
    const auto ports = vport::scan_ports();
    return std::any_of(ports.begin(), ports.end(),
                       [&](const vport::PortInfo& p) { return p.ours && p.device == device; });
}

QString choose_port(const QString& port) {
    if (!port.isEmpty())
        return port;
    QList<vport::PortInfo> ours;
    for (const auto& p : vport::scan_ports()) {
        if (p.ours)
            ours.append(p);
    }
    if (ours.isEmpty())
        throw Failure(NO_BOARD, QStringLiteral("no VOREN board found; connect one or pass --port"));
    if (ours.size() > 1) {
        QString text =
            QStringLiteral("%1 VOREN boards found; pass --port with one of them:").arg(ours.size());
        for (const auto& p : ours)
            text += QStringLiteral("\n  ") + p.text();
        throw Failure(NO_BOARD, text);
    }
    return ours.first().device;
}

Board::Board(const Context& context)
    : _device(choose_port(context.port)), _timeout(context.timeout) {
    // The window's handover line, so what the traffic record withholds is the same here.
    _link.set_handover(
        vsettings::ToolSettings::load(vsettings::ToolSettings::default_path()).handover);
    // The link's own reader ends when the port fails; closing the link here
    // answers a waiting request at once instead of after its whole wait.
    _link.on_closed = [this](const QString& why) {
        {
            std::lock_guard g(_m);
            if (!_lost)
                _lost = why.isEmpty() ? QStringLiteral("the board went away") : why;
        }
        _link.close();
    };
    try {
        // A port chosen here is a board's already; only one named by --port is looked up.
        const bool ours = context.port.isEmpty() || board_port(_device);
        _greeting = vlink::greet(_link, _device, _timeout, nullptr, ours);
    } catch (const std::exception& e) {
        _link.on_closed = nullptr;
        _link.close();
        // A busy port, a port that is not allowed, or nothing that answers
        // there: in every case no board to talk to.
        throw Failure(NO_BOARD, QString::fromUtf8(e.what()));
    }
    const auto& id = _greeting.identity;
    if (!id.understood())
        say(QStringLiteral("Protocol %1 is newer than this tool.").arg(id.proto));
    if (_greeting.held.has_value() && !*_greeting.held)
        say(QStringLiteral("The rails are not being held up — a part on the connector may have no "
                           "12 V until a game is driving the board."));
}

Board::~Board() {
    _link.on_closed = nullptr;
    vlink::leave(_link);
}

void Board::expect_drop() {
    std::lock_guard g(_m);
    _expect_drop = true;
}

std::optional<QString> Board::lost() const {
    std::lock_guard g(_m);
    if (_lost && !_expect_drop)
        return vlink::went_away_text(*_lost);
    return std::nullopt;
}

void Board::check_lost() const {
    if (const auto why = lost())
        throw Failure(NO_BOARD, *why);
}

Board::Saved Board::save(bool restart) {
    Saved out;
    // Not the shared step with `reset` in it: the drop is expected only once
    // `save` has answered, so a board lost during the save is still lost.
    const ctl::Reply reply = step([&] { return vlink::save(_link, false, _timeout); });
    if (!reply.ok) {
        out.unwritten = vlink::unwritten(reply);
        return out;
    }
    out.saved = true;
    // What was just written is kept as a snapshot, before a restart can lose the port.
    try {
        const snapshots::Kept kept =
            snapshots::Store().keep(snapshots::take(board(), snapshots::reason::SAVE));
        out.snapshot_id = kept.id;
        out.snapshot_said = kept.said();
    } catch (const std::exception& e) {
        out.no_snapshot = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    if (!restart)
        return out;
    expect_drop();
    try {
        _link.request(ctl::verb::RESET, {}, ctl::RESET_WAIT_S);
        out.restarted = true;
    } catch (const std::exception& e) {
        out.no_restart = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
    }
    return out;
}

void Board::Saved::finish() const {
    if (!saved)
        throw Failure(FAILED, trouble());
    say(line());
    if (!snapshot_said.isEmpty())
        say(snapshot_said);
}

void Board::finish(const std::optional<Saved>& saved, std::exception_ptr failed) {
    if (failed)
        std::rethrow_exception(failed);
    if (saved)
        saved->finish();
}

QString Board::Saved::line(bool restarting) const {
    if (!no_snapshot.isEmpty())
        return QStringLiteral("Saved. The snapshot could not be taken: %1").arg(no_snapshot);
    return restarting ? QStringLiteral("Saved. Restarting…")
                      : QStringLiteral("Saved. A device change needs a restart to bind.");
}

std::function<ctl::Reply(const QString&, const ctl::Args&)> Board::board() {
    return [this](const QString& verb, const ctl::Args& args) { return request(verb, args); };
}

QString Board::Saved::trouble() const {
    if (!saved)
        return QStringLiteral("Some settings did not write: %1 — do not power down yet.")
            .arg(unwritten.join(QStringLiteral(", ")));
    if (!no_restart.isEmpty())
        return QStringLiteral("The board did not confirm the restart: %1").arg(no_restart);
    return {};
}

ctl::Reply Board::request(const QString& verb, const ctl::Args& args,
                          std::optional<double> timeout) {
    return step([&] { return _link.request(verb, args, timeout.value_or(_timeout)); });
}

ctl::Reply Board::demand(const QString& verb, const ctl::Args& args,
                         std::optional<double> timeout) {
    return step([&] { return _link.demand(verb, args, timeout.value_or(_timeout)); });
}

} // namespace cli
