#include "app.h"

#include "console_page.h"
#include "devices_page.h"
#include "dpi.h"
#include "general_page.h"
#include "live_page.h"
#include "port_follow.h"
#include "rail.h"
#include "settings_page.h"
#include "theme.h"
#include "update_page.h"
#include "version.h"
#include "widgets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;
} // namespace

QString default_assets_dir() {
    const QDir here(QCoreApplication::applicationDirPath());
    for (const auto& rel :
         {QStringLiteral("assets"), QStringLiteral("../share/voren-link/assets")}) {
        if (QDir(here.filePath(rel)).exists())
            return QDir(here.filePath(rel)).canonicalPath();
    }
    return here.filePath(QStringLiteral("assets"));
}

App::App(Seams seams) : _seams(std::move(seams)) {
    if (_seams.dialogs) {
        _dialogs = _seams.dialogs;
    } else {
        _own_dialogs = std::make_unique<pages::QtDialogs>();
        _dialogs = _own_dialogs.get();
    }
    _port_source = _seams.ports ? _seams.ports : &vlink::system_ports();
    _settings =
        _seams.settings ? *_seams.settings : ToolSettings::load(ToolSettings::default_path());
    if (_seams.assets_dir.isEmpty())
        _seams.assets_dir = default_assets_dir();

    dpi::install(this);
    setWindowTitle(QStringLiteral("VOREN Link %1").arg(version::VERSION));
    _load_icons();
    resize(dpi::px(1120), dpi::px(760));
    setMinimumSize(dpi::px(940), dpi::px(640));

    _theme = std::make_unique<theme::Theme>(true);
    _theme->apply(qApp);
    theme::attach(this, _theme.get());

    _link.set_handover(_settings.handover);
    _worker = std::make_unique<vlink::Worker>(this);
    _link.on_closed = [this](const QString& why) {
        _worker->post([this, why] { _lost_board(why); });
    };
    _link.on_io = [this](const ctl::Io& io) { _worker->post([this, io] { _status_line(io); }); };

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

    grid->addWidget(_build_action_bar(central), 2, 1);
    _gate = _build_gate(area);
    _area_stack->addWidget(_gate);
    setCentralWidget(central);

    select(_pages.first()->title());
    say(QStringLiteral("Not connected."));
    refresh_ports();
    _follow =
        new PortFollow(*this, _seams.port_watch, _settings.auto_connect, _seams.reconnect_wait_ms);
    _follow->started();
}

App::~App() {
    quit();
}

void App::_load_icons() {
    QIcon icon;
    for (const int size : {256, 48, 32, 16}) {
        QPixmap pm;
        if (!pm.load(QDir(_seams.assets_dir).filePath(QStringLiteral("voren-%1.png").arg(size))))
            return; // one missing image: keep the toolkit's default icon
        icon.addPixmap(pm);
    }
    setWindowIcon(icon);
    // Dialogs made later take the application's icon.
    QApplication::setWindowIcon(icon);
}

void App::_build_rail(QWidget* parent) {
    auto* rail = new QFrame(parent);
    theme::set_role(rail, "Rail");
    auto* col = new QVBoxLayout(rail);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QFrame(rail);
    theme::set_role(head, "Rail");
    auto* hv = new QVBoxLayout(head);
    hv->setContentsMargins(18, 18, 18, 20);
    hv->setSpacing(0);
    auto* logo = new QLabel(head);
    const QPixmap pm = theme::logo(_seams.assets_dir, dpi::SCALE * devicePixelRatioF());
    if (!pm.isNull()) {
        logo->setPixmap(pm);
        theme::set_role(logo, "Bar");
    } else {
        logo->setText(QStringLiteral("VOREN"));
        theme::set_role(logo, "Brand");
    }
    logo->setObjectName(QStringLiteral("logo"));
    hv->addWidget(logo, 0, Qt::AlignLeft);
    hv->addSpacing(6);
    auto* ver = new QLabel(QStringLiteral("Link %1").arg(version::VERSION), head);
    theme::set_role(ver, "BarMuted");
    hv->addWidget(ver, 0, Qt::AlignLeft);
    col->addWidget(head);

    rail->setObjectName(QStringLiteral("rail"));
    static_cast<QGridLayout*>(parent->layout())->addWidget(rail, 0, 0, 3, 1);
}

QWidget* App::_build_top_bar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    theme::set_role(bar, "Bar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 14, 22, 14);
    row->setSpacing(0);

    auto* lines = new QVBoxLayout();
    lines->setSpacing(0);
    _ident_line = new QLabel(QStringLiteral("No board"), bar);
    theme::set_role(_ident_line, "BarTitle");
    _ident_sub = new QLabel(QStringLiteral("Choose a port and connect"), bar);
    theme::set_role(_ident_sub, "BarMuted");
    lines->addWidget(_ident_line);
    lines->addWidget(_ident_sub);
    row->addLayout(lines);
    row->addStretch(1);

    _state_dot = new widgets::Dot(bar, MUTED);
    row->addWidget(_state_dot, 0, Qt::AlignVCenter);
    row->addSpacing(10);
    _port_box = new QComboBox(bar);
    _port_box->setObjectName(QStringLiteral("port_box"));
    _port_box->setEditable(false);
    _port_box->setMinimumContentsLength(30);
    _port_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(_port_box, &QComboBox::activated, this, [this] { _port_picked = true; });
    row->addWidget(_port_box, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    auto* rescan = new QPushButton(QStringLiteral("Rescan"), bar);
    rescan->setObjectName(QStringLiteral("rescan"));
    connect(rescan, &QPushButton::clicked, this, &App::refresh_ports);
    row->addWidget(rescan, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    _connect_btn = new QPushButton(QStringLiteral("Connect"), bar);
    _connect_btn->setObjectName(QStringLiteral("connect"));
    theme::set_role(_connect_btn, "Accent");
    connect(_connect_btn, &QPushButton::clicked, this, &App::toggle);
    row->addWidget(_connect_btn, 0, Qt::AlignVCenter);
    return bar;
}

QWidget* App::_build_action_bar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    theme::set_role(bar, "Bar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(22, 12, 22, 12);
    row->setSpacing(0);
    _toast = new widgets::Toast(bar);
    row->addWidget(_toast, 1);
    row->addSpacing(12);
    auto* save_btn = new QPushButton(QStringLiteral("Save"), bar);
    save_btn->setObjectName(QStringLiteral("save"));
    theme::set_role(save_btn, "Accent");
    connect(save_btn, &QPushButton::clicked, this, [this] { save(false); });
    row->addWidget(save_btn);
    row->addSpacing(8);
    auto* restart_btn = new QPushButton(QStringLiteral("Save and restart"), bar);
    restart_btn->setObjectName(QStringLiteral("save_restart"));
    connect(restart_btn, &QPushButton::clicked, this, [this] { save(true); });
    row->addWidget(restart_btn);
    return bar;
}

QWidget* App::_build_gate(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("gate"));
    auto* outer = new QGridLayout(holder);
    auto* card = new QFrame(holder);
    theme::set_role(card, "Card");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(34, 30, 34, 30);
    col->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("No board connected"), card);
    theme::set_role(title, "BarTitle");
    col->addWidget(title);
    col->addSpacing(8);
    auto* note =
        new QLabel(QStringLiteral("Plug the board in over USB and press Connect. Everything in "
                                  "this window is read from the board itself, so there is "
                                  "nothing to show until one answers."),
                   card);
    theme::set_role(note, "PanelMuted");
    note->setWordWrap(true);
    note->setFixedWidth(460);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(note);
    col->addSpacing(16);
    auto* btn = new QPushButton(QStringLiteral("Connect"), card);
    btn->setObjectName(QStringLiteral("gate_connect"));
    theme::set_role(btn, "Accent");
    connect(btn, &QPushButton::clicked, this, &App::toggle);
    col->addWidget(btn, 0, Qt::AlignLeft);
    outer->addWidget(card, 0, 0, Qt::AlignCenter);
    return holder;
}

void App::_add_page(pages::Page* page) {
    page->setup();
    _pages.append(page);
    _by_title.insert(page->title(), page);
    _page_stack->addWidget(page);
    auto* rail = findChild<QFrame*>(QStringLiteral("rail"));
    auto* item = new RailItem(page->title(), *_theme, rail);
    connect(item, &RailItem::clicked, this, &App::select);
    static_cast<QVBoxLayout*>(rail->layout())->addWidget(item);
    _rail_items.append(item);
    if (_rail_items.size() == 1) {
        // The rail items hang from the head; the rest of the rail stays empty.
    }
    if (_pages.size() == 6)
        static_cast<QVBoxLayout*>(rail->layout())->addStretch(1);
}

// ---------------------------------------------------------------- messages

void App::say(const QString& text, const QString& kind) {
    _toast->say(text, kind);
    Q_EMIT said(text, kind);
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
    return _ident_sub->text();
}

// ---------------------------------------------------------------- ports

QString App::port_var() const {
    return _port_box->currentIndex() < 0 ? QString() : _port_box->currentText();
}

void App::set_port_var(const QString& text) {
    _port_box->setCurrentIndex(_port_box->findText(text));
    _port_picked = true;
}

QList<vlink::PortInfo> App::scan_ports() const {
    return vlink::scan_ports(*_port_source);
}

void App::refresh_ports() {
    list_ports(true);
}

void App::list_ports(bool tell) {
    const QString previous = _chosen_device();
    _ports = vlink::scan_ports(*_port_source);
    _port_box->clear();
    for (const auto& p : _ports)
        _port_box->addItem(p.text());
    if (_ports.isEmpty()) {
        _port_box->setCurrentIndex(-1);
        if (tell)
            say(QStringLiteral("No serial ports found. Plug the board in and rescan."), WARN);
        return;
    }
    // A port chosen by hand, or a board, stays chosen; one that was only
    // listed first gives way to a board that has come.
    int keep = -1;
    for (int i = 0; i < _ports.size(); ++i) {
        if (!previous.isEmpty() && _ports.at(i).device == previous &&
            (_port_picked || _ports.at(i).ours))
            keep = i;
    }
    if (keep < 0)
        _port_picked = false;
    _port_box->setCurrentIndex(keep < 0 ? 0 : keep);
    if (!tell)
        return;
    int found = 0;
    for (const auto& p : _ports)
        found += p.ours ? 1 : 0;
    if (found == 1)
        say(QStringLiteral("1 VOREN board found."), GOOD);
    else if (found > 1)
        say(QStringLiteral("%1 VOREN boards found.").arg(found), GOOD);
    else
        say(QStringLiteral("No VOREN board recognised — pick a port by hand if you know it."),
            WARN);
}

QString App::_chosen_device() const {
    const QString chosen = port_var();
    for (const auto& p : _ports) {
        if (!chosen.isEmpty() && p.text() == chosen)
            return p.device;
    }
    return {};
}

// ---------------------------------------------------------------- lifecycle

void App::toggle() {
    if (_link.is_open()) {
        _follow->user_disconnected();
        disconnect_board();
    } else
        connect_board();
}

void App::connect_board() {
    const QString device = _chosen_device();
    if (device.isEmpty()) {
        say(QStringLiteral("Choose a port first."), WARN);
        return;
    }
    _follow->connecting();
    _connect_btn->setEnabled(false);
    say(QStringLiteral("Opening %1…").arg(device));
    const quint64 gen = ++_generation;
    auto* lk = &_link;
    _worker->submit(
        [lk, device]() -> ConnectResult {
            lk->open(device);
            ConnectResult r;
            r.identity = ctl::Identity::parse(lk->demand(ctl::verb::HELLO));
            try {
                lk->demand(ctl::verb::PWR_SET, {"hold", "on"});
            } catch (const std::exception&) {
                // The rails are a courtesy; a board that refuses still connects.
            }
            try {
                const auto reply = lk->demand(ctl::verb::PWR_GET);
                for (const auto& row : reply.rows) {
                    if (!row.isEmpty() && row.first() == QLatin1String("hold"))
                        r.held = row.size() > 1 && row.at(1) == QLatin1String("1");
                }
            } catch (const std::exception&) {
                r.held.reset();
            }
            return r;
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
    _connect_btn->setEnabled(true);
    _identity = r.identity;
    _set_connect_button(true);
    _port_box->setEnabled(false);
    _state_dot->set(GOOD);
    const auto& id = r.identity;
    _ident_line->setText(QStringLiteral("%1 %2").arg(id.product, id.image));
    _ident_sub->setText(QStringLiteral("hw %1 · %2 · %3").arg(id.hardware, id.firmware, id.uid));
    if (!id.understood()) {
        _dialogs->warning(
            this, QStringLiteral("Newer board"),
            QStringLiteral("This board speaks control protocol %1; this copy of VOREN "
                           "Link understands %2.x.\n\nUpdate the tool before changing "
                           "anything here.")
                .arg(id.proto)
                .arg(ctl::PROTO_MAJOR));
        say(QStringLiteral("Protocol %1 is newer than this tool.").arg(id.proto), WARN);
    } else {
        say(QStringLiteral("Connected to %1.").arg(id.text()), GOOD);
    }
    if (r.held.has_value() && !*r.held)
        say(QStringLiteral("The rails are not being held up — a part on the connector may have no "
                           "12 V until a game is driving the board."),
            WARN);
    // The box above runs a nested event loop; the board may have gone meanwhile.
    if (!_identity)
        return;
    _apply_gate();
    for (auto* p : _pages)
        p->on_connect(*_identity);
    if (_front)
        _front->on_shown();
    _arm_io();
    _follow->connected();
}

void App::_connect_failed(const std::exception& e) {
    _connect_btn->setEnabled(true);
    _link.close();
    const QString text = QString::fromUtf8(e.what());
    // A connect the user did not press for raises no box over whatever runs.
    if (!_follow->automatic())
        _dialogs->error(this, QStringLiteral("Cannot connect"), text);
    say(pages::first_line(text), BAD);
    _follow->connect_failed();
}

void App::_set_connect_button(bool connected) {
    _connect_btn->setText(connected ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
    theme::set_role(_connect_btn, connected ? "" : "Accent");
}

void App::disconnect_board() {
    ++_generation;
    _restart_pending = false;
    _io_timer->stop();
    try {
        _link.demand(ctl::verb::PWR_SET, {"hold", "off"}, ctl::PWR_OFF_WAIT_S);
    } catch (const std::exception&) {
        // Letting the rails go is best effort: the board may already be gone.
    }
    try {
        _link.console_close();
    } catch (const std::exception&) {
    }
    _link.close();
    _identity.reset();
    _connect_btn->setEnabled(true);
    _set_connect_button(false);
    _port_box->setEnabled(true);
    _state_dot->set(MUTED);
    _ident_line->setText(QStringLiteral("No board"));
    _ident_sub->setText(QStringLiteral("Choose a port and connect"));
    for (auto* p : _pages)
        p->on_disconnect();
    _apply_gate();
    say(QStringLiteral("Disconnected."));
    _follow->disconnected();
}

void App::_lost_board(const QString& why) {
    if (_quitting)
        return;
    if (!_link.is_open() && !_identity)
        return;
    const bool expected = _restart_pending;
    disconnect_board();
    // A board restarting because the user asked for it is not lost.
    if (!expected)
        say(QStringLiteral("The board went away — %1").arg(why), BAD);
}

void App::_status_line(const ctl::Io& io) {
    if (_front && _front->wants_io())
        _front->on_io(io);
}

void App::save(bool restart) {
    if (!_link.is_open()) {
        say(QStringLiteral("Nothing connected."), WARN);
        return;
    }
    auto* lk = &_link;
    const quint64 gen = _generation;
    call(
        [lk, restart]() -> ctl::Reply {
            auto reply = lk->request(ctl::verb::SAVE);
            if (restart && reply.ok)
                lk->request(ctl::verb::RESET, {}, ctl::RESET_WAIT_S);
            return reply;
        },
        [this, restart, gen](const ctl::Reply& reply) {
            if (gen != _generation)
                return;
            _saved(reply, restart);
        });
}

void App::_saved(const ctl::Reply& reply, bool restart) {
    if (!reply.ok) {
        QStringList names;
        for (const auto& row : reply.rows) {
            if (row.size() >= 2 && row.at(1) != QLatin1String("1"))
                names.append(row.first());
        }
        say(QStringLiteral("Some settings did not write: %1 — do not power down yet.")
                .arg(names.join(QStringLiteral(", "))),
            BAD);
        return;
    }
    if (!restart) {
        say(QStringLiteral("Saved. A device change needs a restart to bind."), GOOD);
        return;
    }
    say(QStringLiteral("Saved. Restarting…"), GOOD);
    _restart_pending = true;
    _follow->restart_asked();
    const quint64 gen = _generation;
    QTimer::singleShot(RESTART_DISCONNECT_MS, this, [this, gen] {
        // Only the connection that was restarted is closed.
        if (gen == _generation && _link.is_open())
            disconnect_board();
    });
}

// ---------------------------------------------------------------- pages

void App::select(const QString& title) {
    auto* page = _by_title.value(title);
    if (!page)
        return;
    if (page != _front) {
        if (_front)
            _front->on_hidden();
        const bool first = _front == nullptr;
        _front = page;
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
    if (!_link.is_open() || _link.console)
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
    try {
        _link.console_close();
    } catch (const std::exception&) {
    }
    _link.close();
    if (_worker)
        _worker->stop();
}

void App::closeEvent(QCloseEvent* event) {
    quit();
    event->accept();
}

} // namespace app
