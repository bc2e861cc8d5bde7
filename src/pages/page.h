// The contract between the window and its pages.
#pragma once

#include "ctl.h"
#include "doctor.h"
#include "link.h"
#include "ports.h"
#include "tool_settings.h"
#include "worker.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>

namespace pages {

class Dialogs;

// What a page may ask of its window. The window implements it; tests may too.
class Host {
public:
    virtual ~Host() = default;
    virtual vlink::Link& link() = 0;
    virtual vlink::Worker& worker() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual const std::optional<ctl::Identity>& identity() const = 0;
    virtual void say(const QString& text, const QString& kind = QStringLiteral("muted")) = 0;

    // The window's ports and connection, for a page that reconnects by itself
    // (the firmware update). `scan_ports` lists what the window's port source
    // sees now without touching the port box.
    virtual QList<vport::PortInfo> scan_ports() const = 0;
    virtual void refresh_ports() = 0;
    virtual QString port_var() const = 0;
    // The port of the connected board; empty when none is.
    virtual QString connected_device() const { return {}; }
    virtual void set_port_var(const QString& text) = 0;
    virtual void connect_board() = 0;
    virtual void disconnect_board() = 0;
    // The firmware catalogue's endpoint, a tool setting.
    virtual QString catalogue() const = 0;
    // The tool's settings as read at start (the catalogue's extra authority,
    // the update hint, the drive folder).
    virtual vsettings::ToolSettings tool_settings() const { return {}; }
    // What the connection checks look at: the chosen port, the board connected
    // on it, the window's port list and the tool's settings file.
    virtual doctor::Options doctor_options() const { return {}; }
    // What the message line said in this run, oldest first, one line each
    // ("{time}  {kind}  {text}"), for the support report.
    virtual QStringList message_history() const { return {}; }

    // A change the board accepted that no `save` has written yet, in a few
    // words ("Brightness = 80"). The window keeps one list of them for this
    // connection; an ok save or the board going away clears it.
    virtual void changed(const QString& what) = 0;
    // Before something that loses unsaved changes (a firmware update): true to
    // go on now, because there are none or the user chose not to save them.
    // False: stop here; when the user chose to save, `go_on` runs once the
    // save has gone through.
    virtual bool settle_unsaved(std::function<void()> go_on) = 0;
    // A page's hold on the port changed (a console session opened or
    // closed): the window looks again at what can be pressed.
    virtual void holds_changed() {}
    // A firmware update runs and stands at `state` (empty: none runs): the
    // window's top bar says so instead of offering Connect.
    virtual void updating(const QString& state) { (void)state; }
    // A few words the rail shows beside a page's name while something of it
    // acts on the board ("driving"); empty takes them away.
    virtual void mark_page(const QString& title, const QString& mark) {
        (void)title;
        (void)mark;
    }
    // A button beside the report just said, which runs `act` ("Show in
    // folder"); gone with the next report.
    virtual void offer(const QString& label, std::function<void()> act) {
        (void)label;
        (void)act;
    }

    // Runs `job` on the worker; `done` gets its result on the window's
    // thread. Without `fail`, the first line of the error goes to the
    // message line as "bad".
    template <class F>
    void call(F job, std::function<void(std::invoke_result_t<F>)> done = {},
              vlink::Fail fail = {}) {
        worker().submit(std::move(job), std::move(done), fail ? std::move(fail) : default_fail());
    }
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F>>
    void call(F job, std::function<void()> done = {}, vlink::Fail fail = {}) {
        worker().submit(std::move(job), std::move(done), fail ? std::move(fail) : default_fail());
    }

    vlink::Fail default_fail();
    // For a job that changes the board: when its line was cut off on its
    // way (the board may hold part of the change), `cut_off` runs to read the
    // item again and say so; any other failure goes as default_fail's.
    vlink::Fail fail_or_cut_off(std::function<void()> cut_off);
};

// The first line of an error's text, as the message line shows it.
QString first_line(const QString& text);

// At most `shown` of `lines`, each after `bullet`, then a line saying how many were left out:
// long lists in questions and tooltips stay readable.
QStringList cut_list(const QStringList& lines, int shown, const QString& bullet = {});

class Page : public QFrame {
    Q_OBJECT
public:
    Page(Host& host, QWidget* parent = nullptr);

    // The page's name as code, tests and the rail's lookups know it: never translated.
    virtual QString title() const = 0;
    // The page's name as the user reads it, in the window's language.
    virtual QString label() const { return title(); }
    virtual bool wants_io() const { return false; }
    virtual bool needs_board() const { return true; }
    // The page holds the port for itself (a console session, also while it
    // opens): nothing else may be asked of the board meanwhile.
    virtual bool holds_port() const { return false; }

    // Called once by the window right after construction: builds the widgets.
    void setup();
    // The same, but the widgets wait for the first `ensure_built` (the first
    // showing): a page nobody opens costs neither start-up time nor memory.
    // The page's model and beats follow connect and disconnect meanwhile.
    void setup_later();
    void ensure_built();
    bool built() const { return _built; }
    // True for a page whose hooks cope with having no widgets yet.
    virtual bool builds_late() const { return false; }

    virtual void on_connect(const ctl::Identity& identity) { (void)identity; }
    virtual void on_disconnect() {}
    virtual void on_shown() {}
    virtual void on_hidden() {}
    virtual void on_io(const ctl::Io& io) { (void)io; }

    Host& app() const { return _host; }
    vlink::Link& link() const { return _host.link(); }
    void say(const QString& text, const QString& kind = QStringLiteral("muted")) const {
        _host.say(text, kind);
    }
    template <class F>
    void call(F job, std::function<void(std::invoke_result_t<F>)> done = {},
              vlink::Fail fail = {}) {
        _host.call(std::move(job), std::move(done), std::move(fail));
    }
    template <class F>
    requires std::is_void_v<std::invoke_result_t<F>>
    void call(F job, std::function<void()> done = {}, vlink::Fail fail = {}) {
        _host.call(std::move(job), std::move(done), std::move(fail));
    }

protected:
    // What the page needs whether or not its widgets exist: timers, models.
    virtual void prepare() {}
    virtual void build() {}
    // Right after a late build: draws what the model gathered meanwhile.
    virtual void on_built() {}

private:
    Host& _host;
    bool _built = false;
};

} // namespace pages
