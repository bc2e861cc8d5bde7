#include "update_page.h"

#include "dialogs.h"
#include "dpi.h"
#include "theme.h"
#include "updater_drive.h"
#include "widgets.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

namespace pages {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;

const QString DOWNLOAD = QStringLiteral("download");
const QString LOCAL = QStringLiteral("file");
const QString DRIVE = QStringLiteral("drive");
const QString PORT = QStringLiteral("port");

const QString NO_PACKAGE = QStringLiteral("Choose or download a package first.");

QLabel* plain(QWidget* parent, const QString& role, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

UpdatePage::UpdatePage(Host& host, QWidget* parent) : Page(host, parent) {}

UpdatePage::~UpdatePage() {
    _abort->store(true);
}

void UpdatePage::set_seams(UpdateSeams seams) {
    _seams = std::move(seams);
}

// ---------------------------------------------------------------- layout

void UpdatePage::build() {
    auto scroll = widgets::scrollable(this);
    layout()->addWidget(scroll.area);
    auto* col = static_cast<QVBoxLayout*>(scroll.content->layout());

    // The firmware.
    auto* first = new widgets::Card(
        scroll.content, QStringLiteral("The firmware"),
        QStringLiteral("Take it from us, or point at a file you already have. Either way it is a "
                       "signed .rfu package and the board checks the signature itself."));
    auto* box = new QVBoxLayout();
    box->setSpacing(0);
    first->grid()->addLayout(box, 0, 0, 1, 2);
    _source = new widgets::Segment(
        first->body(),
        {{QStringLiteral("Download"), DOWNLOAD}, {QStringLiteral("A file I have"), LOCAL}},
        [this](const QString& v) { _source_pick(v); });
    box->addWidget(_source, 0, Qt::AlignLeft);
    box->addSpacing(dpi::pad(12));

    _download_panel = new QWidget(first->body());
    auto* dl = new QVBoxLayout(_download_panel);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(0);
    auto* pick_row = new QHBoxLayout();
    pick_row->setSpacing(0);
    _list = new QComboBox(_download_panel);
    _list->setObjectName(QStringLiteral("releases"));
    _list->setAccessibleName(QStringLiteral("Release"));
    _list->setEditable(false);
    _list->setMinimumContentsLength(52);
    _list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(_list, &QComboBox::currentIndexChanged, this, &UpdatePage::_selected);
    pick_row->addWidget(_list);
    pick_row->addSpacing(dpi::pad(8));
    _refresh_btn = button(_download_panel, QStringLiteral("Refresh"), "refresh_releases");
    connect(_refresh_btn, &QPushButton::clicked, this, &UpdatePage::fetch_releases);
    pick_row->addWidget(_refresh_btn);
    pick_row->addStretch(1);
    dl->addLayout(pick_row);
    dl->addSpacing(dpi::pad(8));
    _note = new widgets::Wrapped(_download_panel, QStringLiteral("PanelMuted"), QString(),
                                 dpi::pad(680));
    _note->setObjectName(QStringLiteral("release_note"));
    dl->addWidget(_note);
    dl->addSpacing(dpi::pad(12));
    auto* get_row = new QHBoxLayout();
    get_row->setSpacing(0);
    _download_btn = button(_download_panel, QStringLiteral("Download this release"), "download");
    connect(_download_btn, &QPushButton::clicked, this, &UpdatePage::download);
    get_row->addWidget(_download_btn);
    get_row->addSpacing(dpi::pad(12));
    // Multi-megabyte packages take a while; the bar shows the download moving.
    _progress = new QProgressBar(_download_panel);
    _progress->setObjectName(QStringLiteral("download_progress"));
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedWidth(dpi::px(220));
    _progress->setVisible(false);
    get_row->addWidget(_progress, 0, Qt::AlignVCenter);
    get_row->addStretch(1);
    dl->addLayout(get_row);
    box->addWidget(_download_panel);

    _file_panel = new QWidget(first->body());
    auto* fl = new QHBoxLayout(_file_panel);
    fl->setContentsMargins(0, 0, 0, 0);
    _choose_btn = button(_file_panel, QStringLiteral("Choose a .rfu file…"), "choose_file");
    connect(_choose_btn, &QPushButton::clicked, this, &UpdatePage::choose);
    fl->addWidget(_choose_btn);
    fl->addStretch(1);
    _file_panel->setVisible(false);
    box->addWidget(_file_panel);

    box->addSpacing(dpi::pad(14));
    _package_label =
        plain(first->body(), QStringLiteral("Value"), QStringLiteral("No package chosen yet."));
    _package_label->setObjectName(QStringLiteral("package"));
    box->addWidget(_package_label);
    col->addWidget(first);
    col->addSpacing(dpi::pad(12));

    // Update the board.
    auto* second = new widgets::Card(
        scroll.content, QStringLiteral("Update the board"),
        QStringLiteral("One button. The board restarts as a USB drive, the package is copied onto "
                       "it, and it verifies and restarts itself. The connection drops on the way "
                       "through — that is the update happening, not a fault."));
    auto* box2 = new QVBoxLayout();
    box2->setSpacing(0);
    second->grid()->addLayout(box2, 0, 0, 1, 2);
    auto* run_row = new QHBoxLayout();
    run_row->setSpacing(0);
    _update_btn = button(second->body(), QStringLiteral("Update the board"), "update_board");
    theme::set_role(_update_btn, "Accent");
    connect(_update_btn, &QPushButton::clicked, this, &UpdatePage::run_update);
    run_row->addWidget(_update_btn);
    run_row->addSpacing(dpi::pad(16));
    _dot = new widgets::Dot(second->body(), MUTED);
    run_row->addWidget(_dot, 0, Qt::AlignVCenter);
    run_row->addSpacing(dpi::pad(8));
    _state = plain(second->body(), QStringLiteral("Panel"), QStringLiteral("ready"));
    _state->setObjectName(QStringLiteral("update_state"));
    run_row->addWidget(_state, 0, Qt::AlignVCenter);
    run_row->addStretch(1);
    box2->addLayout(run_row);
    box2->addSpacing(dpi::pad(12));
    _steps = new widgets::Wrapped(second->body(), QStringLiteral("PanelMuted"), QString(),
                                  dpi::pad(700));
    _steps->setObjectName(QStringLiteral("update_steps"));
    box2->addWidget(_steps);
    box2->addSpacing(dpi::pad(12));
    box2->addWidget(widgets::hint(
        second->body(),
        QStringLiteral("Anything unsaved on the other pages is lost — save first if you meant to "
                       "keep it. A board that will not answer at all can be put into the updater "
                       "by holding its button while plugging the USB in; this page picks it up "
                       "from there on its own.")));
    col->addWidget(second);
    col->addSpacing(dpi::pad(12));

    // Doing it by hand.
    auto* third = new widgets::Card(
        scroll.content, QStringLiteral("Doing it by hand"),
        QStringLiteral("Nothing above is privileged. The drive is an ordinary disk and the package "
                       "is an ordinary file."));
    auto* box3 = new QVBoxLayout();
    box3->setSpacing(0);
    third->grid()->addLayout(box3, 0, 0, 1, 2);
    auto* drive_row = new QHBoxLayout();
    drive_row->setSpacing(0);
    drive_row->addWidget(
        plain(third->body(), QStringLiteral("Panel"), QStringLiteral("Updater drive")), 0,
        Qt::AlignVCenter);
    drive_row->addSpacing(dpi::pad(14));
    _drive_label = plain(third->body(), QStringLiteral("Value"), QStringLiteral("not mounted"));
    _drive_label->setObjectName(QStringLiteral("drive"));
    drive_row->addWidget(_drive_label, 0, Qt::AlignVCenter);
    drive_row->addStretch(1);
    _look_btn = button(third->body(), QStringLiteral("Look again"), "look_again");
    connect(_look_btn, &QPushButton::clicked, this, &UpdatePage::find_drive);
    drive_row->addWidget(_look_btn);
    box3->addLayout(drive_row);
    box3->addSpacing(dpi::pad(12));
    _copy_btn = button(third->body(), QStringLiteral("Copy the package onto it"), "copy_package");
    connect(_copy_btn, &QPushButton::clicked, this, &UpdatePage::copy_now);
    box3->addWidget(_copy_btn, 0, Qt::AlignLeft);
    box3->addSpacing(dpi::pad(12));
    box3->addWidget(widgets::hint(
        third->body(),
        QStringLiteral("If the drive stays put and nothing happens, open INFO.TXT on "
                       "it — the bootloader writes what it made of the file there.")));
    col->addWidget(third);
    col->addStretch(1);

    _look_timer = new QTimer(this);
    _look_timer->setSingleShot(true);
    connect(_look_timer, &QTimer::timeout, this, [this] {
        if (_watch == DRIVE)
            _poll_drive();
        else if (_watch == PORT)
            _poll_port();
    });
    _disconnect_timer = new QTimer(this);
    _disconnect_timer->setSingleShot(true);
    connect(_disconnect_timer, &QTimer::timeout, this, [this] {
        // The board may have dropped its port first; then there is nothing left to close.
        if (link().is_open() || app().identity())
            app().disconnect_board();
    });
    _release_note();
    _refresh_buttons();
}

// ---------------------------------------------------------------- hooks

void UpdatePage::on_connect(const ctl::Identity&) {
    if (_watch.isEmpty())
        _set_state(MUTED, QStringLiteral("ready"));
    _relabel();
}

void UpdatePage::on_disconnect() {
    if (_watch.isEmpty())
        _set_state(MUTED, QStringLiteral("no board — the updater drive still works"));
    _relabel();
}

void UpdatePage::on_shown() {
    if (!_source->get())
        _source_pick(DOWNLOAD);
    find_drive();
}

// ---------------------------------------------------------------- the firmware

void UpdatePage::_source_pick(const QString& source) {
    _source->set(source);
    const bool download = source == DOWNLOAD;
    _file_panel->setVisible(!download);
    _download_panel->setVisible(download);
    if (download && _releases.isEmpty())
        fetch_releases();
}

QString UpdatePage::_host() const {
    const QString host = QUrl(app().catalogue()).host();
    return host.isEmpty() ? app().catalogue() : host;
}

firmware::Tls UpdatePage::_tls() const {
    return firmware::Tls{_seams.extra_cas};
}

firmware::Cancelled UpdatePage::_cancelled() const {
    // The worker stops first when the window closes, long before the page
    // itself goes; either way a transfer in flight gives up.
    return
        [abort = _abort, worker = &app().worker()] { return abort->load() || worker->stopped(); };
}

void UpdatePage::fetch_releases() {
    const QString host = _host();
    say(QStringLiteral("Asking %1 what is published…").arg(host), MUTED);
    const QUrl url = firmware::catalogue_url(app().catalogue());
    call(
        [url, tls = _tls(), cancelled = _cancelled()] {
            return firmware::parse_catalogue(firmware::fetch_catalogue(url, tls, cancelled));
        },
        [this](const QList<firmware::Release>& list) {
            _releases = list;
            {
                const QSignalBlocker quiet(_list);
                _list->clear();
                for (const auto& r : _releases)
                    _list->addItem(firmware::release_label(r, _accepts(r).has_value()));
            }
            if (_releases.isEmpty()) {
                say(QStringLiteral("Nothing published for this product yet."), WARN);
                _refresh_buttons();
                return;
            }
            int pick = 0;
            int blocked = 0;
            for (int i = int(_releases.size()) - 1; i >= 0; --i) {
                if (_accepts(_releases.at(i)))
                    ++blocked;
                else
                    pick = i;
            }
            if (blocked == _releases.size())
                pick = 0;
            {
                const QSignalBlocker quiet(_list);
                _list->setCurrentIndex(pick);
            }
            _release_note();
            const auto n = _releases.size();
            if (blocked > 0)
                say(QStringLiteral("%1 published, %2 older than this board.").arg(n).arg(blocked),
                    GOOD);
            else
                say(QStringLiteral("%1 release(s) published.").arg(n), GOOD);
        },
        [this, host](const std::exception& e) {
            if (dynamic_cast<const firmware::NetError*>(&e))
                say(QStringLiteral("No answer from %1 — check the connection, or use a file you "
                                   "already have.")
                        .arg(host),
                    WARN);
            else
                say(QStringLiteral("Could not read the release list: %1")
                        .arg(first_line(QString::fromUtf8(e.what()))),
                    BAD);
        });
}

std::optional<QString> UpdatePage::_accepts(const firmware::Release& release) const {
    const auto& id = app().identity();
    if (!id)
        return std::nullopt;
    return firmware::refusal(id->image, release);
}

// Which board is connected decides what is marked as too old.
void UpdatePage::_relabel() {
    if (!_list)
        return;
    for (int i = 0; i < _releases.size() && i < _list->count(); ++i)
        _list->setItemText(
            i, firmware::release_label(_releases.at(i), _accepts(_releases.at(i)).has_value()));
    _release_note();
}

void UpdatePage::_selected(int) {
    _release_note();
}

void UpdatePage::_release_note() {
    const int i = _list->currentIndex();
    if (i < 0 || i >= _releases.size()) {
        _note->clear();
        _download_btn->setEnabled(!_downloading);
        return;
    }
    const auto& r = _releases.at(i);
    const auto why = _accepts(r);
    _note->setText(firmware::release_note(r, why));
    _download_btn->setEnabled(!why && !_downloading);
}

void UpdatePage::download() {
    const int i = _list->currentIndex();
    if (i < 0 || i >= _releases.size()) {
        say(QStringLiteral("Pick a release first."), WARN);
        return;
    }
    const auto release = _releases.at(i);
    if (const auto why = _accepts(release)) {
        say(*why, WARN);
        return;
    }
    if (_downloading)
        return; // the button is disabled meanwhile; one download at a time
    firmware::Wanted wanted;
    try {
        wanted.url =
            firmware::download_url(firmware::catalogue_url(app().catalogue()), release.url);
    } catch (const std::exception& e) {
        say(QStringLiteral("Could not download it: %1").arg(QString::fromUtf8(e.what())), BAD);
        return;
    }
    const QString home = _seams.home.isEmpty() ? QDir::homePath() : _seams.home;
    wanted.folder = QDir(home).filePath(firmware::DOWNLOAD_DIR);
    wanted.name = firmware::safe_file_name(release.file_name);
    wanted.size = release.size_bytes;
    wanted.sha256 = release.sha256;
    say(QStringLiteral("Downloading %1…").arg(wanted.name), MUTED);

    _downloading = true;
    _progress->setValue(0);
    _progress->setVisible(true);
    _release_note();
    auto* worker = &app().worker();
    const QPointer<UpdatePage> self(this);
    auto last = std::make_shared<int>(-1);
    firmware::Progress progress = [worker, self, last](qint64 got, qint64 total) {
        if (total <= 0)
            return;
        const int percent = int(std::min<qint64>(100, got * 100 / total));
        if (percent == *last)
            return;
        *last = percent;
        worker->post([self, percent] {
            if (self)
                self->_show_progress(percent);
        });
    };
    auto finished = [this] {
        _downloading = false;
        _progress->setVisible(false);
        _release_note();
    };
    call([wanted, tls = _tls(), cancelled = _cancelled(),
          progress] { return firmware::download(wanted, tls, cancelled, progress); },
         [this, finished](const QString& path) {
             finished();
             _use(path);
             say(QStringLiteral("Downloaded to %1.").arg(native(path)), GOOD);
         },
         [this, finished](const std::exception& e) {
             finished();
             say(QStringLiteral("Could not download it: %1")
                     .arg(first_line(QString::fromUtf8(e.what()))),
                 BAD);
         });
}

void UpdatePage::_show_progress(int percent) {
    if (_downloading)
        _progress->setValue(percent);
}

void UpdatePage::choose() {
    const QString home = _seams.home.isEmpty() ? QDir::homePath() : _seams.home;
    const QString downloads = QDir(home).filePath(firmware::DOWNLOAD_DIR);
    const QString path =
        app().dialogs().open_file(this, QStringLiteral("Choose a firmware package"),
                                  QFileInfo(downloads).isDir() ? downloads : home,
                                  QStringLiteral("VOREN firmware (*.rfu);;All files (*.*)"));
    if (!path.isEmpty())
        _use(path);
}

void UpdatePage::_use(const QString& path) {
    _path = path;
    const QFileInfo info(path);
    _package_label->setText(
        QStringLiteral("%1   %2 KB").arg(info.fileName()).arg(info.size() / 1024));
    _refresh_buttons();
}

void UpdatePage::_refresh_buttons() {
    // A second copy queued behind a running one would land on a drive the
    // board is already taking in.
    _update_btn->setEnabled(_path.has_value() && !_busy());
    _copy_btn->setEnabled(_path.has_value() && !_busy() && _find().has_value());
}

// ---------------------------------------------------------------- the sequence

std::optional<QString> UpdatePage::_find() {
    return _seams.drive_bases ? vlink::find_updater_drive(*_seams.drive_bases)
                              : vlink::find_updater_drive();
}

qint64 UpdatePage::_now_ms() const {
    if (_seams.clock_ms)
        return _seams.clock_ms();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void UpdatePage::_set_state(const std::optional<QString>& dot, const QString& state) {
    if (dot)
        _dot->set(*dot);
    _state->setText(state);
}

void UpdatePage::find_drive() {
    const auto drive = _find();
    _drive_label->setText(drive ? native(*drive) : QStringLiteral("not mounted"));
    // While an update runs the drive stays mounted until the board has taken
    // the package; its state says more than "mounted" does.
    if (drive && !_busy())
        _set_state(GOOD, QStringLiteral("updater mounted"));
    _refresh_buttons();
}

void UpdatePage::run_update() {
    if (_busy())
        return;
    if (!_path) {
        say(NO_PACKAGE, WARN);
        return;
    }
    if (_find()) {
        _steps->setText(QStringLiteral("The updater is already mounted. Copying."));
        _copy();
        return;
    }
    if (!link().is_open()) {
        say(QStringLiteral("Connect to the board first, or hold its button while plugging the USB "
                           "in to reach the updater by hand."),
            WARN);
        return;
    }
    if (!app().settle_unsaved([this] { run_update(); }))
        return;
    if (!app().dialogs().ok_cancel(
            this, QStringLiteral("Update the board"),
            QStringLiteral("The board will restart into its updater and the connection here will "
                           "drop.\n\nAnything not saved is lost. Continue?")))
        return;
    auto* lk = &link();
    _asking = true;
    _refresh_buttons();
    const auto answered = [this] {
        _asking = false;
        _refresh_buttons();
    };
    const auto report = app().default_fail();
    call([lk] { return lk->request(ctl::verb::DFU, {}, ctl::DFU_WAIT_S); },
         [this, answered](const ctl::Reply& reply) {
             answered();
             if (!reply.ok) {
                 const QString reason = reply.error().value_or(QString());
                 say(QStringLiteral("The board refused: %1")
                         .arg(reason.isEmpty() ? QStringLiteral("?") : reason),
                     BAD);
                 return;
             }
             _set_state(WARN, QStringLiteral("restarting into the updater"));
             _steps->setText(QStringLiteral("Asked the board to restart. Its port closes now — "
                                            "that is the update starting."));
             _disconnect_timer->start(DFU_DISCONNECT_MS);
             _wait_for_drive();
         },
         [answered, report](const std::exception& e) {
             answered();
             report(e);
         });
}

void UpdatePage::_start_watch(const QString& name, int seconds) {
    _look_timer->stop();
    _watch = name;
    _deadline = _now_ms() + qint64(seconds) * 1000;
    _refresh_buttons();
}

bool UpdatePage::_expired() {
    if (_now_ms() < _deadline)
        return false;
    _watch.clear();
    _refresh_buttons();
    return true;
}

void UpdatePage::_arm_look(const QString& name) {
    if (_watch == name)
        _look_timer->start(POLL_MS);
}

void UpdatePage::_wait_for_drive() {
    _start_watch(DRIVE, DRIVE_WAIT_S);
    _poll_drive();
}

void UpdatePage::_poll_drive() {
    if (_watch != DRIVE)
        return;
    if (const auto drive = _find()) {
        _watch.clear();
        _refresh_buttons();
        _drive_label->setText(native(*drive));
        _set_state(GOOD, QStringLiteral("updater mounted"));
        _steps->setText(QStringLiteral("The updater is mounted at %1. Copying the package.")
                            .arg(native(*drive)));
        _copy();
        return;
    }
    if (_expired()) {
        _set_state(std::nullopt, QStringLiteral("no updater drive"));
        _steps->setText(QStringLiteral(
            "No updater drive appeared. Some machines need the board unplugged and plugged back in "
            "before they mount it; the package is still chosen, so press Update again once it is "
            "there."));
        say(QStringLiteral("The updater drive never appeared."), WARN);
        return;
    }
    _arm_look(DRIVE);
}

void UpdatePage::copy_now() {
    if (_busy())
        return;
    _copy();
}

void UpdatePage::_copy() {
    const auto drive = _find();
    if (!_path) {
        say(NO_PACKAGE, WARN);
        return;
    }
    if (!drive) {
        say(QStringLiteral("The updater drive is not mounted."), WARN);
        return;
    }
    const QString from = *_path;
    const QString name = QFileInfo(from).fileName();
    const QString to = QDir(*drive).filePath(name);
    if (firmware::same_file(from, to)) {
        say(QStringLiteral("%1 is already on the updater drive — there is nothing to copy. If the "
                           "board did not restart, INFO.TXT on the drive says why.")
                .arg(name),
            WARN);
        _refresh_buttons();
        return;
    }
    _set_state(std::nullopt, QStringLiteral("copying"));
    _steps->setText(QStringLiteral("Copying %1 onto %2.").arg(name, native(*drive)));
    _copying = true;
    _refresh_buttons();
    call([from, to, cancelled = _cancelled()] { firmware::copy_to_drive(from, to, cancelled); },
         [this] {
             _copying = false;
             _set_state(GOOD, QStringLiteral("copied — the board is verifying"));
             _steps->setText(QStringLiteral("Copied. The board checks the signature, writes it "
                                            "and restarts on its own. Waiting for it to come "
                                            "back."));
             say(QStringLiteral("Copied. Waiting for the board to come back."), GOOD);
             _wait_for_port();
         },
         [this](const std::exception& e) {
             _copying = false;
             _refresh_buttons();
             const QString why = first_line(QString::fromUtf8(e.what()));
             _set_state(WARN, QStringLiteral("copy interrupted"));
             _steps->setText(QStringLiteral("The copy did not finish: %1. If the drive "
                                            "disappeared, the board took the file and restarted "
                                            "— wait for it and check the version at the top.")
                                 .arg(why));
             say(QStringLiteral("Could not copy: %1").arg(why), BAD);
         });
}

void UpdatePage::_wait_for_port() {
    _start_watch(PORT, PORT_WAIT_S);
    _poll_port();
}

void UpdatePage::_poll_port() {
    if (_watch != PORT)
        return;
    QList<vlink::PortInfo> ours;
    for (const auto& p : app().scan_ports())
        if (p.ours)
            ours.append(p);
    if (!ours.isEmpty()) {
        _watch.clear();
        _refresh_buttons();
        _set_state(GOOD, QStringLiteral("board is back"));
        _steps->setText(QStringLiteral("The board is back. Connecting."));
        app().refresh_ports();
        app().set_port_var(ours.first().text());
        // Somebody may have connected by hand meanwhile.
        if (!link().is_open())
            app().connect_board();
        return;
    }
    if (_expired()) {
        _set_state(std::nullopt, QStringLiteral("board has not come back"));
        _steps->setText(QStringLiteral(
            "The board has not reappeared as a serial port. Give it a moment and press Rescan at "
            "the top; if the updater drive is still mounted, open INFO.TXT on it to see what the "
            "bootloader made of the file."));
        say(QStringLiteral("The board has not come back yet."), WARN);
        return;
    }
    _arm_look(PORT);
}

// ---------------------------------------------------------------- readings

QString UpdatePage::state_text() const {
    return _state->text();
}
QString UpdatePage::steps_text() const {
    return _steps->text();
}
QString UpdatePage::dot_kind() const {
    return _dot->kind();
}
QString UpdatePage::drive_text() const {
    return _drive_label->text();
}
QString UpdatePage::note_text() const {
    return _note->text();
}
QString UpdatePage::package_text() const {
    return _package_label->text();
}

} // namespace pages
