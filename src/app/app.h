// The window: rail, top bar, page area with the no-board gate, action bar;
// owns the link, the worker and the pages, and runs the connection lifecycle.
#pragma once

#include "ctl.h"
#include "dialogs.h"
#include "elided_label.h"
#include "link.h"
#include "page.h"
#include "port_watch.h"
#include "tool_settings.h"
#include "worker.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;

namespace theme {
class SchemeSource;
class Theme;
} // namespace theme
namespace widgets {
class Dot;
class Toast;
} // namespace widgets

namespace app {

class PortFollow;
class RailItem;
class WhyDialog;

// What the gate, Help, the failed connect's box and message offer: the connection checks.
// `WHY` is the English, as tests compare it; `why_text()` says it in the window's language.
inline constexpr const char* WHY_EN = QT_TRANSLATE_NOOP("app::App", "Why can't I connect?");
inline const QString WHY = QString::fromUtf8(WHY_EN);
QString why_text();

inline constexpr int IO_PERIOD_MS = 200;
inline constexpr int RESTART_DISCONNECT_MS = 1500;
// The longest the window waits at a disconnect for the board to take the
// port back from its shell and let the rails go.
inline constexpr int RELEASE_WAIT_MS = 250;

// What tests replace: the boxes and file dialogs, the port enumeration, the
// watch on the ports and the tool's settings.
struct Seams {
    pages::Dialogs* dialogs = nullptr;        // null: real Qt dialogs
    const vport::PortSource* ports = nullptr; // null: the system's ports
    vport::PortWatch* port_watch = nullptr;   // null: the system's device events
    int reconnect_wait_ms = 0;                // 0: RECONNECT_WAIT_S
    // Null: read the INI file. A pointer, not an optional: GCC's flow analysis
    // misreads an optional of this size in a copied struct as used uninitialised.
    std::shared_ptr<const vsettings::ToolSettings> settings;
    QString assets_dir;               // empty: beside the program
    vlink::Link::PortMaker make_port; // empty: the system's serial port
    QString board_memory;             // empty: the user's data folder
    // The desktop's light or dark preference, followed while `theme=system`; null: the
    // desktop's own (asked only when the settings leave the choice to it).
    theme::SchemeSource* scheme = nullptr;
};

class App : public QMainWindow, public pages::Host {
    Q_OBJECT
public:
    explicit App(Seams seams = {});
    ~App() override;

    // pages::Host
    vlink::Link& link() override { return _link; }
    vlink::Worker& worker() override { return *_worker; }
    pages::Dialogs& dialogs() override { return *_dialogs; }
    const std::optional<ctl::Identity>& identity() const override { return _identity; }
    void say(const QString& text, const QString& kind = QStringLiteral("muted")) override;

    QList<vport::PortInfo> scan_ports() const override;
    QString catalogue() const override { return _settings.catalogue; }
    vsettings::ToolSettings tool_settings() const override { return _settings; }
    doctor::Options doctor_options() const override;
    // Opens "Why can't I connect?" and runs its checks again.
    void why();
    WhyDialog* why_dialog() const { return _why; }
    QStringList message_history() const override;
    void changed(const QString& what) override;
    void holds_changed() override { _show_changes(); }
    void updating(const QString& state) override;
    void mark_page(const QString& title, const QString& mark) override;
    void offer(const QString& label, std::function<void()> act) override;
    // Help's "Save a support report…", the Traffic page's button and the
    // failed connect's box all run this.
    void save_support_report();
    bool settle_unsaved(std::function<void()> go_on) override;
    // What changed since the last ok save, newest last.
    const QStringList& changes() const { return _changes; }
    // Starts a connect unless one is under way or a board is connected; a
    // caller that finds one under way makes it its own, so it is not
    // announced as the follow's.
    void connect_board() override;
    void disconnect_board() override;
    void toggle();
    void refresh_ports() override;
    // `then` runs after an ok save (and before a restart's disconnect).
    void save(bool restart = false, std::function<void()> then = {});
    // Ends a connect under way at once; its waiting requests end "gone".
    void cancel_connect();
    bool connecting() const { return _attempt != nullptr; }
    // Fills the port box from a fresh scan, keeping the chosen device; `tell`
    // also says what was found (refresh_ports is list_ports(true)). A caller
    // that has just scanned passes its list, so the ports are not read twice.
    void list_ports(bool tell, std::optional<QList<vport::PortInfo>> scanned = std::nullopt);
    void select(const QString& title);
    // The USB serial number of the board last connected, in this run or an
    // earlier one; empty when none is known.
    const QString& remembered_board() const { return _remembered; }

    theme::Theme& theme() { return *_theme; }
    // The desktop's preference the window follows; null unless the settings say `system`.
    theme::SchemeSource* scheme() const { return _scheme; }
    QWidget* pages_host() const { return _pages_host; }
    QString port_var() const override;
    QString connected_device() const override;
    void set_port_var(const QString& text) override;
    const QList<vport::PortInfo>& port_list() const { return _ports; }
    // Built, whether or not it has been shown yet.
    pages::Page* page(const QString& title) const {
        pages::Page* p = _by_title.value(title);
        if (p)
            p->ensure_built();
        return p;
    }
    const QList<pages::Page*>& page_list() const { return _pages; }
    pages::Page* front() const { return _front; }
    bool gate_shown() const;
    QString message() const;
    QString message_kind() const;
    bool io_poll_armed() const;
    QString identity_line() const;
    QString sub_line() const;

    // The quit sequence without destroying the window (closeEvent runs it too).
    void quit();

Q_SIGNALS:
    // Every report to the message line as it is made, repeats included.
    void said(const QString& text, const QString& kind);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct ConnectResult {
        ctl::Identity identity;
        std::optional<bool> held;
    };

    void _build_rail(QWidget* parent);
    QWidget* _build_top_bar(QWidget* parent);
    QWidget* _build_action_bar(QWidget* parent);
    QWidget* _build_gate(QWidget* parent);
    void _add_page(pages::Page* page);
    void _rail_after(const QString& title, const QString& anchor_title);
    void _tab_after_rail(pages::Page* page);
    void _load_icons();
    // The palette the settings and the desktop ask for: dark unless one of them says light.
    bool _wants_dark() const;
    // Restyles the whole window when the palette asked for is not the one it shows.
    void _follow_scheme();
    void _show_logo();
    QString _chosen_device() const;
    // Keeps the connected board's serial number for the next start.
    void _remember_board();
    void _connected(const ConnectResult& result);
    void _connect_failed(const std::exception& error);
    void _lost_board(const QString& why);
    void _status_line(const ctl::Io& io, quint64 gen);
    // A save's outcome, and why the snapshot after it could not be taken.
    struct Saving {
        ctl::Reply reply;
        QString no_snapshot;
    };
    void _saved(const Saving& saving, bool restart, const std::function<void()>& then);
    void _show_changes();
    // Why Save cannot act now (no board, the console holds the port); empty when it can.
    QString _save_blocked() const;
    // The port box's choice changed: its tooltip, Connect's state, the gate's words.
    void _port_chosen();
    // How many of the listed ports are VOREN boards.
    int _boards_listed() const;
    // The top bar while no board is connected: what is chosen, or the update under way.
    void _show_no_board();
    // The keyboard focus is on a Connect button.
    bool _focus_on_connect() const;
    // Gives the keyboard focus to the page in front.
    void _focus_front();
    void _build_shortcuts();
    void _apply_gate();
    void _arm_io();
    void _io_fire();
    void _set_connect_button(bool connected);
    void _release_board();

    Seams _seams;
    std::unique_ptr<pages::Dialogs> _own_dialogs;
    pages::Dialogs* _dialogs = nullptr;
    const vport::PortSource* _port_source = nullptr;
    vsettings::ToolSettings _settings;
    std::unique_ptr<theme::SchemeSource> _own_scheme;
    theme::SchemeSource* _scheme = nullptr;
    std::unique_ptr<theme::Theme> _theme;
    vlink::Link _link;
    std::unique_ptr<vlink::Worker> _worker;
    std::optional<ctl::Identity> _identity;

    QList<pages::Page*> _pages;
    QHash<QString, pages::Page*> _by_title;
    QList<RailItem*> _rail_items;
    pages::Page* _front = nullptr;
    QTimer* _io_timer = nullptr;
    QList<vport::PortInfo> _ports;
    bool _quitting = false;
    // Bumped at every connect and disconnect so late timers and results of an
    // earlier connection change nothing. Read by the link's reader thread too.
    std::atomic<quint64> _generation{0};
    // The connection whose board has been sent `reset` (marked by the save's
    // job just before it sends it, so a port that drops at once is already
    // known as the restart); 0 while none. Written on the worker.
    std::atomic<quint64> _restart_gen{0};
    // The exchange that lets the board go at a disconnect, which the window
    // waits for only so long; ends once the link is closed.
    std::future<void> _release;
    // Set to give up the connect under way; null while none is.
    std::shared_ptr<std::atomic<bool>> _attempt;
    QStringList _changes;
    PortFollow* _follow = nullptr;
    bool _port_picked = false; // the box's choice was made by hand, not by a scan
    WhyDialog* _why = nullptr;
    QString _memory_path; // where the last board's serial is kept between runs
    QString _remembered;  // that serial

    QLabel* _logo = nullptr;
    QWidget* _pages_host = nullptr;
    QStackedLayout* _page_stack = nullptr;
    QWidget* _pages_area = nullptr;
    QWidget* _gate = nullptr;
    QLabel* _gate_title = nullptr;
    QLabel* _gate_note = nullptr;
    QPushButton* _gate_connect = nullptr;
    QPushButton* _gate_why = nullptr;
    QString _updating; // where a running firmware update stands; empty: none runs
    QStackedLayout* _area_stack = nullptr;
    QLabel* _ident_line = nullptr;
    ElidedLabel* _ident_sub = nullptr;
    QAction* _copy_uid = nullptr;
    widgets::Dot* _state_dot = nullptr;
    ElidedCombo* _port_box = nullptr;
    QPushButton* _connect_btn = nullptr;
    QPushButton* _save_btn = nullptr;
    QPushButton* _restart_btn = nullptr;
    QPushButton* _rescan_btn = nullptr;
    QToolButton* _help_btn = nullptr;
    widgets::Toast* _toast = nullptr;
};

// The folder that holds the logo and icons.
QString default_assets_dir();

} // namespace app
