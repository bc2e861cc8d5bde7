#include "app.h"

#include "board_memory.h"
#include "console_page.h"
#include "devices_page.h"
#include "dpi.h"
#include "general_page.h"
#include "live_page.h"
#include "port_follow.h"
#include "rail.h"
#include "scheme.h"
#include "session.h"
#include "settings_page.h"
#include "snapshots.h"
#include "theme.h"
#include "traffic_page.h"
#include "update_page.h"
#include "version.h"
#include "why_dialog.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace app {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;
} // namespace

QString why_text() {
    return QCoreApplication::translate("app::App", WHY_EN);
}

QString default_assets_dir() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const auto& rel :
         {QStringLiteral("assets"), QStringLiteral("../share/voren-link/assets")}) {
        if (QDir(here.filePath(rel)).exists())
            return QDir(here.filePath(rel)).canonicalPath();
    }
    return here.filePath(QStringLiteral("assets"));
}

App::App(Seams seams) : _seams(std::move(seams)), _link(_seams.make_port) {
    if (_seams.dialogs) {
        _dialogs = _seams.dialogs;
    } else {
        _own_dialogs = std::make_unique<pages::QtDialogs>();
        _dialogs = _own_dialogs.get();
    }
    _port_source = _seams.ports ? _seams.ports : &vport::system_ports();
    _settings = _seams.settings
                    ? *_seams.settings
                    : vsettings::ToolSettings::load(vsettings::ToolSettings::default_path());
    if (_seams.assets_dir.isEmpty())
        _seams.assets_dir = default_assets_dir();

    dpi::install(this);
    // "[*]" is where Qt puts the mark of unsaved changes.
    setWindowTitle(QStringLiteral("VOREN Link %1[*]").arg(version::VERSION));
    _load_icons();
    resize(dpi::px(1120), dpi::px(760));
    setMinimumSize(dpi::px(940), dpi::px(640));

    if (_settings.theme == vsettings::ThemeChoice::system) {
        if (!_seams.scheme)
            _own_scheme = theme::desktop_scheme();
        _scheme = _seams.scheme ? _seams.scheme : _own_scheme.get();
        connect(_scheme, &theme::SchemeSource::changed, this, &App::_follow_scheme);
    }
    _theme = std::make_unique<theme::Theme>(_wants_dark());
    _theme->apply(qApp);
    theme::attach(this, _theme.get());

    _link.set_handover(_settings.handover);
    _worker = std::make_unique<vlink::Worker>(this);
    _link.on_closed = [this](const QString& why) {
        _worker->post([this, why] { _lost_board(why); });
    };
    // The connection a line belongs to is taken on the reader thread, so a
    // line read just before a disconnect is not shown after it.
    _link.on_io = [this](const ctl::Io& io) {
        const quint64 gen = _generation.load();
        _worker->post([this, io, gen] { _status_line(io, gen); });
    };

    _io_timer = new QTimer(this);
    _io_timer->setSingleShot(true);
    connect(_io_timer, &QTimer::timeout, this, &App::_io_fire);

    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    _build_rail(central);
    grid->addWidget(_build_top_bar(central), 0, 1);

    auto* area = new QWidget(central);
    _area_stack = new QStackedLayout(area);
    _pages_host = new QWidget(area);
    _page_stack = new QStackedLayout(_pages_host);
    _area_stack->addWidget(_pages_host);
    grid->addWidget(area, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);

    _add_page(new pages::GeneralPage(*this, _pages_host));
    _add_page(new pages::DevicesPage(*this, _pages_host));
    _add_page(new pages::SettingsPage(*this, _pages_host));
    _add_page(new pages::LivePage(*this, _pages_host));
    _add_page(new pages::ConsolePage(*this, _pages_host));
    _add_page(new pages::UpdatePage(*this, _pages_host));
    _add_page(new pages::TrafficPage(*this, _pages_host));
    // Traffic sits beside the console on the rail.
    _rail_after(QStringLiteral("Traffic"), QStringLiteral("Console"));

    grid->addWidget(_build_action_bar(central), 2, 1);
    _gate = _build_gate(area);
    _area_stack->addWidget(_gate);
    setCentralWidget(central);

    _build_shortcuts();
    _show_changes();
    select(_pages.first()->title());
    say(tr("Not connected."));
    _memory_path =
        _seams.board_memory.isEmpty() ? vsettings::board_memory_path() : _seams.board_memory;
    _remembered = vsettings::last_board(_memory_path);
    refresh_ports();
    _follow =
        new PortFollow(*this, _seams.port_watch, _settings.auto_connect, _seams.reconnect_wait_ms);
    _follow->started();
}

App::~App() {
    quit();
    // Every job has ended before the pages and the link it may point into go.
    _worker.reset();
}

// ---------------------------------------------------------------- look

bool App::_wants_dark() const {
    switch (_settings.theme) {
    case vsettings::ThemeChoice::dark:
        return true;
    case vsettings::ThemeChoice::light:
        return false;
    case vsettings::ThemeChoice::system:
        break;
    }
    return theme::dark_for(_scheme ? _scheme->current() : theme::Scheme::none);
}

void App::_follow_scheme() {
    const bool dark = _wants_dark();
    if (dark == _theme->dark)
        return;
    // The same object takes the other palette: every widget and window holding the theme sees
    // it, and applying it restyles and repaints them all.
    *_theme = theme::Theme(dark);
    _theme->apply(qApp);
    _show_logo();
}

// ---------------------------------------------------------------- messages

void App::say(const QString& text, const QString& kind) {
    _toast->say(text, kind);
    Q_EMIT said(text, kind);
}

void App::offer(const QString& label, std::function<void()> act) {
    _toast->offer(label, std::move(act));
}

void App::save_support_report() {
    if (auto* traffic = qobject_cast<pages::TrafficPage*>(page(QStringLiteral("Traffic"))))
        traffic->save_report();
}

doctor::Options App::doctor_options() const {
    doctor::Options o;
    o.port = _chosen_device();
    if (_identity && !o.port.isEmpty())
        o.connected = _identity;
    o.settings_path = vsettings::ToolSettings::default_path();
    o.settings = std::make_shared<const vsettings::ToolSettings>(_settings);
    o.ports = _port_source;
    return o;
}

void App::why() {
    if (!_why)
        _why = new WhyDialog(*this, this);
    _why->show();
    _why->raise();
    _why->activateWindow();
    _why->run();
}

QStringList App::message_history() const {
    QStringList out;
    for (const auto& r : _toast->history())
        out << QStringLiteral("%1  %2  %3").arg(r.at.toString(Qt::ISODate), r.kind, r.text);
    return out;
}

QString App::message() const {
    return _toast->text();
}

QString App::message_kind() const {
    return _toast->dot()->kind();
}

QString App::identity_line() const {
    return _ident_line->text();
}

QString App::sub_line() const {
    return _ident_sub->full();
}

// ---------------------------------------------------------------- ports

QString App::port_var() const {
    return _port_box->currentIndex() < 0 ? QString() : _port_box->currentText();
}

QString App::connected_device() const {
    // The box is locked on the connected board's port while it is connected.
    return _identity ? _chosen_device() : QString();
}

void App::set_port_var(const QString& text) {
    _port_box->setCurrentIndex(_port_box->findText(text));
    _port_picked = true;
    _port_chosen();
}

QList<vport::PortInfo> App::scan_ports() const {
    return vport::scan_ports(*_port_source);
}

void App::refresh_ports() {
    list_ports(true);
}

void App::list_ports(bool tell, std::optional<QList<vport::PortInfo>> scanned) {
    const QString previous = _chosen_device();
    QString previous_serial;
    for (const auto& p : _ports)
        if (p.device == previous)
            previous_serial = p.serial;
    _ports = scanned ? std::move(*scanned) : vport::scan_ports(*_port_source);
    _port_box->clear();
    for (const auto& p : _ports) {
        _port_box->addItem(p.label());
        // The whole path, which a narrow box cuts.
        _port_box->setItemData(_port_box->count() - 1, p.device, Qt::ToolTipRole);
    }
    const int found = _boards_listed();
    if (_ports.isEmpty()) {
        _port_box->setCurrentIndex(-1);
        _port_chosen();
        if (tell)
            say(tr("No serial ports found. Plug the board in and rescan."), WARN);
        return;
    }
    // A port chosen by hand, or a board, stays chosen; one that was only
    // listed first gives way to a board that has come. Without a board
    // nothing is chosen: a port that is not ours is the user's pick.
    int keep = previous.isEmpty() ? -1 : vport::find_board(_ports, previous, previous_serial);
    if (keep >= 0 && !_port_picked && !_ports.at(keep).ours)
        keep = -1;
    // Nothing chosen yet: the board used last time, under whatever name it has now.
    if (previous.isEmpty() && !_remembered.isEmpty()) {
        const int last = vport::find_board(_ports, {}, _remembered);
        if (last >= 0 && _ports.at(last).ours)
            keep = last;
    }
    if (keep < 0)
        _port_picked = false;
    _port_box->setCurrentIndex(keep >= 0 ? keep : (found > 0 ? 0 : -1));
    _port_chosen();
    // During an update the board's port goes and comes as part of it: the
    // update says where it stands, not the port count.
    if (!tell || !_updating.isEmpty())
        return;
    if (found == 1)
        say(tr("1 VOREN board found."), GOOD);
    else if (found > 1)
        say(tr("%1 VOREN boards found.").arg(found), GOOD);
    else
        say(tr("No VOREN board recognised — pick a port by hand if you know it."), WARN);
}

void App::_remember_board() {
    const QString device = _chosen_device();
    for (const auto& p : _ports) {
        if (p.device != device || p.serial.isEmpty() || p.serial == _remembered)
            continue;
        _remembered = p.serial;
        // Only a pick is lost when this fails: the board is still listed.
        vsettings::remember_board(_memory_path, p.serial);
    }
}

QString App::_chosen_device() const {
    const QString chosen = port_var();
    for (const auto& p : _ports) {
        if (!chosen.isEmpty() && p.label() == chosen)
            return p.device;
    }
    return {};
}

void App::updating(const QString& state) {
    if (state == _updating)
        return;
    _updating = state;
    if (!_identity && !_attempt)
        _show_no_board();
}

void App::_show_no_board() {
    const bool updating = !_updating.isEmpty();
    _ident_line->setText(updating ? tr("Updating the board") : tr("No board"));
    _ident_line->setProperty("their_words", false);
    _ident_sub->set_full(updating ? _updating : tr("Choose a port and connect"));
    _ident_sub->setProperty("their_words", false);
    _copy_uid->setEnabled(false);
    // The update connects to the board by itself when it is back.
    _connect_btn->setVisible(!updating);
    _port_box->setEnabled(!updating);
    _rescan_btn->setEnabled(!updating);
    _port_chosen();
}

int App::_boards_listed() const {
    return int(std::count_if(_ports.cbegin(), _ports.cend(),
                             [](const vport::PortInfo& p) { return p.ours; }));
}

void App::_port_chosen() {
    const QString device = _chosen_device();
    // The whole entry, which the box may show cut.
    _port_box->setToolTip(port_var());
    if (!_attempt && !_identity) {
        _connect_btn->setEnabled(!device.isEmpty());
        _connect_btn->setToolTip(device.isEmpty() ? tr("Choose a port first") : QString());
    }
    if (!_gate_title)
        return;
    // With no board of ours present, the gate does not lead to a port that is not one.
    const bool none = _boards_listed() == 0;
    _gate_title->setText(none ? tr("No VOREN board found — plug it in") : tr("No board connected"));
    _gate_note->setText(none ? tr("Plug the board in over USB: it shows up here by itself. "
                                  "Another serial port can be chosen above and tried with "
                                  "Connect.")
                             : tr("Plug the board in over USB and press Connect. Everything in "
                                  "this window is read from the board itself, so there is "
                                  "nothing to show until one answers."));
    _gate_connect->setVisible(!device.isEmpty() && _updating.isEmpty());
    _gate_why->setVisible(_updating.isEmpty());
}

// ---------------------------------------------------------------- lifecycle

void App::toggle() {
    if (_attempt) {
        cancel_connect();
    } else if (_link.is_open()) {
        const auto leave = [this] {
            _follow->user_disconnected();
            disconnect_board();
        };
        // The question may outlive the board; what was said then stands.
        if (settle_unsaved(leave) && _link.is_open())
            leave();
    } else {
        connect_board();
    }
}

void App::connect_board() {
    if (_attempt) {
        // Asked again while connecting (an update's reconnect meeting
        // auto-connect's): a second greeting would take the port from the
        // first, so the one under way goes on, now on this caller's behalf.
        _follow->joined();
        return;
    }
    if (_identity)
        return;
    const QString device = _chosen_device();
    if (device.isEmpty()) {
        say(tr("Choose a port first."), WARN);
        return;
    }
    _follow->connecting();
    say(tr("Opening %1…").arg(device));
    const quint64 gen = ++_generation;
    auto* lk = &_link;
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    _attempt = cancelled;
    _set_connect_button(false);
    const bool board_port = std::any_of(_ports.cbegin(), _ports.cend(), [&](const auto& p) {
        return p.ours && p.device == device;
    });
    _worker->submit(
        [lk, device, cancelled, board_port]() -> ConnectResult {
            // Cancelled while the port was opening: the window's close found
            // nothing to close yet, so the greeting closes it itself.
            const vlink::Greeting g =
                vlink::greet(*lk, device, vlink::DEFAULT_TIMEOUT, cancelled.get(), board_port);
            return ConnectResult{g.identity, g.held};
        },
        [this, gen](const ConnectResult& r) {
            if (gen != _generation)
                return; // disconnected meanwhile
            _connected(r);
        },
        [this, gen](const std::exception& e) {
            if (gen != _generation)
                return;
            _connect_failed(e);
        });
}

void App::_connected(const ConnectResult& r) {
    const quint64 gen = _generation;
    _attempt.reset();
    _identity = r.identity;
    _connect_btn->setVisible(true);
    _rescan_btn->setEnabled(true);
    _set_connect_button(true);
    _port_box->setEnabled(false);
    _state_dot->set(GOOD);
    const auto& id = r.identity;
    _remember_board();
    // The board's own words: its name and image, its hardware, firmware and serial.
    _ident_line->setText(QStringLiteral("%1 %2").arg(id.product, id.image));
    _ident_line->setProperty("their_words", true);
    _ident_sub->set_full(tr("hw %1 · %2 · %3").arg(id.hardware, id.firmware, id.uid));
    _ident_sub->setProperty("their_words", true);
    _copy_uid->setEnabled(true);
    if (!id.understood()) {
        _dialogs->warning(this, tr("Newer board"),
                          tr("This board speaks control protocol %1; this copy of VOREN "
                             "Link understands %2.x.\n\nUpdate the tool before changing "
                             "anything here.")
                              .arg(id.proto)
                              .arg(ctl::PROTO_MAJOR));
        // The box runs a nested event loop: when the board went away (or the
        // user disconnected) meanwhile, what was said then stands.
        if (gen != _generation || !_identity)
            return;
        say(tr("Protocol %1 is newer than this tool.").arg(id.proto), WARN);
    } else {
        say(tr("Connected to %1.").arg(id.text()), GOOD);
    }
    if (r.held.has_value() && !*r.held)
        say(tr("The rails are not being held up — a part on the connector may have no "
               "12 V until a game is driving the board."),
            WARN);
    // Read before the gate goes: its button loses the focus as it hides.
    const bool from_connect = _focus_on_connect();
    _apply_gate();
    _show_changes();
    for (auto* p : _pages)
        p->on_connect(*_identity);
    if (_front)
        _front->on_shown();
    // The button that connected now disconnects: a second Space must not
    // undo what the first one did.
    if (from_connect)
        _focus_front();
    _arm_io();
    _follow->connected();
}

void App::_connect_failed(const std::exception& e) {
    _attempt.reset();
    _set_connect_button(false);
    _link.close();
    const QString text = QString::fromUtf8(e.what());
    // A connect the user did not press for raises no box over whatever runs.
    const bool asked = !_follow->automatic();
    say(pages::first_line(text), BAD);
    _toast->offer(why_text(), [this] { why(); });
    // The report is what support asks for when a board will not answer.
    const int answer = asked ? _dialogs->error_with(this, tr("Cannot connect"), text,
                                                    {tr("Save a support report…"), why_text()})
                             : -1;
    _follow->connect_failed();
    if (answer == 0)
        save_support_report();
    else if (answer == 1)
        why();
}

bool App::_focus_on_connect() const {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == _connect_btn || f == _gate_connect);
}

void App::_focus_front() {
    if (!_front)
        return;
    for (QWidget* w = _front->nextInFocusChain(); w && w != _front; w = w->nextInFocusChain()) {
        if (!_front->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // A page with nothing to focus yet: its rail item, so Tab goes on into it.
    for (auto* item : _rail_items)
        if (item->title() == _front->title())
            item->setFocus(Qt::TabFocusReason);
}

void App::_set_connect_button(bool connected) {
    if (_attempt) {
        _connect_btn->setText(tr("Cancel"));
        theme::set_role(_connect_btn, "");
        _connect_btn->setAccessibleDescription(tr("Stops connecting"));
    } else if (connected) {
        _connect_btn->setText(tr("Disconnect"));
        theme::set_role(_connect_btn, "");
        _connect_btn->setAccessibleDescription(tr("Lets the board go and closes its port"));
    } else {
        _connect_btn->setText(tr("Connect"));
        theme::set_role(_connect_btn, "Accent");
        _connect_btn->setAccessibleDescription(tr("Connects to the board on the chosen port"));
    }
    if (_attempt || connected) {
        _connect_btn->setEnabled(true);
        _connect_btn->setToolTip({});
    } else if (_port_box) {
        _port_chosen();
    }
    _connect_btn->setAccessibleName(_connect_btn->text());
}

void App::cancel_connect() {
    if (!_attempt)
        return;
    _attempt->store(true);
    _attempt.reset();
    // A late result of the attempt now belongs to an earlier connection.
    ++_generation;
    _link.close();
    _set_connect_button(false);
    // A cancel is the user's own word, like Disconnect: no wait or
    // auto-connect takes the same board again until a new one appears.
    _follow->user_disconnected();
    _follow->connect_failed();
    say(tr("Connecting cancelled."));
}

void App::disconnect_board() {
    ++_generation;
    _restart_gen = 0;
    if (_attempt) {
        _attempt->store(true);
        _attempt.reset();
    }
    _changes.clear();
    _io_timer->stop();
    _release_board();
    _link.close();
    _identity.reset();
    _show_changes();
    _set_connect_button(false);
    _port_box->setEnabled(true);
    _state_dot->set(MUTED);
    _show_no_board();
    for (auto* p : _pages)
        p->on_disconnect();
    _apply_gate();
    say(tr("Disconnected."));
    _follow->disconnected();
}

void App::_release_board() {
    if (!_link.is_open())
        return;
    if (_release.valid())
        _release.wait(); // ended when its link closed
    // On a thread of its own: the worker may be stuck behind requests to a
    // board gone silent, and the window's thread would wait out the write
    // time-out of a board that stopped reading.
    auto* lk = &_link;
    _release = std::async(std::launch::async, [lk] {
        // The port first: while the shell holds it the board would never
        // hear the rails being let go.
        try {
            lk->console_close();
        } catch (const std::exception&) {
        }
        try {
            lk->demand(ctl::verb::PWR_SET, {"hold", "off"}, ctl::PWR_OFF_WAIT_S);
        } catch (const std::exception&) {
            // Letting the rails go is best effort: the board may already be gone.
        }
    });
    // What is not done by then is given up: closing the link ends both waits.
    _release.wait_for(std::chrono::milliseconds(RELEASE_WAIT_MS));
}

void App::_lost_board(const QString& why) {
    if (_quitting)
        return;
    if (!_link.is_open() && !_identity)
        return;
    // The port may drop as the board restarts before the save's outcome
    // has come back; the restart was marked before `reset` went out.
    const quint64 restarting = _restart_gen.load();
    const bool expected = restarting != 0 && restarting == _generation.load();
    if (expected)
        _follow->restart_asked();
    const int unsaved = int(_changes.size());
    disconnect_board();
    // A board restarting because the user asked for it is not lost.
    if (!expected) {
        say(vlink::went_away_text(why, unsaved), BAD);
        _toast->offer(why_text(), [this] { this->why(); });
    }
}

void App::_status_line(const ctl::Io& io, quint64 gen) {
    if (gen != _generation || !_link.is_open() || !_identity)
        return;
    if (_front && _front->wants_io())
        _front->on_io(io);
}

void App::save(bool restart, std::function<void()> then) {
    if (!_link.is_open()) {
        say(tr("Nothing connected."), WARN);
        return;
    }
    auto* lk = &_link;
    const quint64 gen = _generation;
    auto* restarting = &_restart_gen;
    call(
        [lk, restart, gen, restarting] {
            Saving out;
            // What was just written is kept as a snapshot, before a restart
            // takes the port; one that cannot be taken never fails the save.
            const auto keep = [&] {
                try {
                    snapshots::Store().keep(snapshots::take(*lk, snapshots::reason::SAVE));
                } catch (const std::exception& e) {
                    out.no_snapshot = pages::first_line(QString::fromUtf8(e.what()));
                }
            };
            out.reply = vlink::save(*lk, restart, vlink::DEFAULT_TIMEOUT, [&] {
                keep();
                restarting->store(gen);
            });
            if (out.reply.ok && !restart)
                keep();
            return out;
        },
        [this, restart, gen, then = std::move(then)](const Saving& saving) {
            if (gen != _generation)
                return;
            _saved(saving, restart, then);
        },
        [this, gen, report = default_fail()](const std::exception& e) {
            // `reset` unanswered: the board did not restart after all.
            if (gen == _generation)
                _restart_gen = 0;
            report(e);
        });
}

void App::_saved(const Saving& saving, bool restart, const std::function<void()>& then) {
    const ctl::Reply& reply = saving.reply;
    if (!reply.ok) {
        QStringList names;
        for (const auto& row : reply.rows) {
            if (row.size() >= 2 && row.at(1) != QLatin1String("1"))
                names.append(row.first());
        }
        say(tr("Some settings did not write: %1 — do not power down yet.")
                .arg(names.join(QStringLiteral(", "))),
            BAD);
        return;
    }
    _changes.clear();
    _show_changes();
    if (auto* setup = qobject_cast<pages::DevicesPage*>(page(QStringLiteral("My setup"))))
        setup->snapshots_changed();
    if (!saving.no_snapshot.isEmpty())
        say(tr("Saved. The snapshot could not be taken: %1").arg(saving.no_snapshot), WARN);
    if (!restart) {
        if (saving.no_snapshot.isEmpty())
            say(tr("Saved. A device change needs a restart to bind."), GOOD);
        if (then)
            then();
        return;
    }
    if (saving.no_snapshot.isEmpty())
        say(tr("Saved. Restarting…"), GOOD);
    if (then)
        then();
    _follow->restart_asked();
    const quint64 gen = _generation;
    QTimer::singleShot(RESTART_DISCONNECT_MS, this, [this, gen] {
        // Only the connection that was restarted is closed.
        if (gen == _generation && _link.is_open())
            disconnect_board();
    });
}

// ---------------------------------------------------------------- unsaved changes

void App::changed(const QString& what) {
    if (!_link.is_open() || what.isEmpty())
        return;
    _changes.append(what);
    _show_changes();
}

QString App::_save_blocked() const {
    if (!_identity || !_link.is_open())
        return tr("Connect a board first");
    for (const auto* p : _pages)
        if (p->holds_port())
            return tr("Close the console session first");
    return {};
}

void App::_show_changes() {
    const bool unsaved = !_changes.isEmpty();
    setWindowModified(unsaved);
    theme::set_role(_save_btn, unsaved ? "Accent" : "");
    // What cannot act looks it, and says why, instead of refusing after the click.
    const QString blocked = _save_blocked();
    _save_btn->setEnabled(blocked.isEmpty());
    _restart_btn->setEnabled(blocked.isEmpty());
    const QString restart_tip =
        blocked.isEmpty() ? tr("Save, then restart the board so new parts bind") : blocked;
    _restart_btn->setToolTip(restart_tip);
    _restart_btn->setAccessibleDescription(restart_tip);
    if (!blocked.isEmpty()) {
        _save_btn->setToolTip(blocked);
        _save_btn->setAccessibleDescription(blocked);
        return;
    }
    QString tip = tr("Write the whole configuration to the board (Ctrl+S)");
    if (unsaved) {
        constexpr int SHOWN = 12;
        const QStringList newest_first(_changes.crbegin(), _changes.crend());
        tip += QStringLiteral("\n\n") + tr("Not saved yet, newest first:") + QLatin1Char('\n') +
               pages::cut_list(newest_first, SHOWN, QStringLiteral("• ")).join(QLatin1Char('\n'));
    }
    _save_btn->setToolTip(tip);
    _save_btn->setAccessibleDescription(
        unsaved ? tr("%n changes not saved yet", nullptr, int(_changes.size()))
                : tr("Nothing unsaved"));
}

bool App::settle_unsaved(std::function<void()> go_on) {
    if (_changes.isEmpty() || !_link.is_open())
        return true;
    const quint64 gen = _generation;
    const int answer = _dialogs->choose(
        this, tr("Unsaved changes"),
        tr("The board has changes that are not saved yet. Save them to the board first?"),
        {tr("Save"), tr("Don't save"), tr("Cancel")});
    // The box runs a nested event loop: a board gone meanwhile has nothing
    // left to save, and a Cancel still means stay.
    if (gen != _generation)
        return answer != 2;
    if (answer == 1)
        return true;
    if (answer == 0)
        save(false, std::move(go_on));
    return false;
}

// ---------------------------------------------------------------- pages

void App::mark_page(const QString& title, const QString& mark) {
    for (auto* item : _rail_items)
        if (item->title() == title)
            item->set_mark(mark);
}

void App::select(const QString& title) {
    auto* page = _by_title.value(title);
    if (!page)
        return;
    if (page != _front) {
        if (_front)
            _front->on_hidden();
        const bool first = _front == nullptr;
        _front = page;
        page->ensure_built();
        _tab_after_rail(page);
        _page_stack->setCurrentWidget(page);
        if (!first)
            page->on_shown();
    }
    for (auto* item : _rail_items)
        item->set_selected(item->title() == title);
    _apply_gate();
    _arm_io();
}

bool App::gate_shown() const {
    return _area_stack->currentWidget() == _gate;
}

void App::_apply_gate() {
    if (!_gate)
        return; // still building
    const bool gate = !_identity && _front && _front->needs_board();
    _area_stack->setCurrentWidget(gate ? _gate : _pages_host);
    if (!gate && _front)
        _page_stack->setCurrentWidget(_front);
}

// ---------------------------------------------------------------- io poll

bool App::io_poll_armed() const {
    return _io_timer->isActive();
}

void App::_arm_io() {
    _io_timer->stop();
    if (_link.is_open() && _front && _front->wants_io())
        _io_timer->start(IO_PERIOD_MS);
}

void App::_io_fire() {
    if (!_link.is_open() || _link.console_holds())
        return;
    QPointer<pages::Page> asked = _front;
    auto* lk = &_link;
    const quint64 gen = _generation;
    _worker->submit([lk] { return lk->request(ctl::verb::IO, {}, ctl::IO_WAIT_S); },
                    [this, asked, gen](const ctl::Reply& reply) {
                        if (gen != _generation)
                            return;
                        if (reply.ok && asked)
                            asked->on_io(ctl::Io::parse(reply.fields));
                        _arm_io();
                    },
                    [this, gen](const std::exception&) {
                        if (gen == _generation)
                            _arm_io();
                    });
}

// ---------------------------------------------------------------- quit

void App::quit() {
    if (_quitting)
        return;
    _quitting = true;
    if (_io_timer)
        _io_timer->stop();
    // As at a disconnect, a board that stopped reading does not hold the
    // window while the port is taken back from its shell.
    auto* lk = &_link;
    auto leaving = std::async(std::launch::async, [lk] { vlink::leave(*lk); });
    if (leaving.wait_for(std::chrono::milliseconds(RELEASE_WAIT_MS)) != std::future_status::ready)
        _link.close();
    leaving.wait();
    if (_release.valid())
        _release.wait();
    if (_worker)
        _worker->stop();
}

void App::closeEvent(QCloseEvent* event) {
    if (!_quitting && !settle_unsaved([self = QPointer<App>(this)] {
            if (self)
                self->close();
        })) {
        event->ignore();
        return;
    }
    quit();
    event->accept();
}

} // namespace app
