/*
 * Lets the user pick a firmware package, by download or from disk, and hands it to
 * `firmware::Sequence`, which carries out the update. The sequence speaks to the page only through
 * the hooks set in the constructor: they store what it reports in `_shown`, and `_draw` copies
 * that to the widgets. The constructor runs well before `build()`, so what the hooks reach must
 * cope with widgets that do not exist yet. `download()` and `choose()` both end in `_seq->use()`,
 * and `_package_version` remembers the version for a download only. Connects and disconnects go to
 * the sequence and to the release hint, after which the labels and buttons are worked out afresh.
 */
#include "update_page.h"

#include "dialogs.h"
#include "dpi.h"
#include "release_hint.h"
#include "rig_offer.h"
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
#include <QVBoxLayout>

#include <algorithm>

namespace pages {

namespace {

using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;

// The values behind the two choices of the segment. `_source_pick` shows the file panel for
// anything that is not DOWNLOAD.
const QString DOWNLOAD = QStringLiteral("download");
const QString LOCAL = QStringLiteral("file");

// Labels made here show paths, file names and versions. QLabel would otherwise guess the format,
// and a text that looks like markup would be drawn as rich text.
QLabel* plain(QWidget* parent, const QString& role, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

// The object name is not translated, so a button can be found by it in whatever language its text
// is shown.
QPushButton* button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

// The first values in `_shown` are what the page shows until the sequence reports something. Order
// matters at the end: the hint keeps a reference to the sequence, and `set_seams` calls it, so the
// sequence is created before both.
UpdatePage::UpdatePage(Host& host, QWidget* parent) : Page(host, parent) {
    _shown.dot = MUTED;
    _shown.state = tr("ready");
    _shown.drive = tr("not mounted");
    _shown.package = tr("No package chosen yet.");
    firmware::Hooks hooks;
    hooks.say = [this](const QString& text, const QString& kind) { say(text, kind); };
    // Without a dot the colour stays as it was and only the words change.
    hooks.state = [this](const std::optional<QString>& dot, const QString& state) {
        if (dot)
            _shown.dot = *dot;
        _shown.state = state;
        _draw();
        _tell_top_bar();
    };
    hooks.steps = [this](const QString& text) {
        _shown.steps = text;
        _draw();
    };
    hooks.drive = [this](const std::optional<QString>& drive) {
        _shown.drive = drive.value_or(tr("not mounted"));
        _draw();
    };
    hooks.package = [this](const QString& text) {
        _shown.package = text;
        _draw();
    };
    // A value below zero takes the bar away again; 0 shows it empty, see `_draw`.
    hooks.copy_progress = [this](int percent) {
        _shown.copy = percent;
        _draw();
    };
    // The top bar prefers the stage to the state text, so it has to hear of a new stage as well.
    hooks.stage = [this](int stage) {
        _shown.stage = stage;
        _draw();
        _tell_top_bar();
    };
    // Which buttons can act depends on the sequence's package and on whether it is busy, so both
    // are asked again here.
    hooks.changed = [this] {
        _refresh_buttons();
        _tell_top_bar();
    };
    hooks.confirm = [this] {
        // Unsaved changes first: "Save" saves and then starts the update again.
        if (!app().settle_unsaved([this] { run_update(); }))
            return false;
        // Reached only when nothing unsaved stands in the way, so the user is not asked to confirm
        // an update that is then held up by a second question.
        return app().dialogs().ok_cancel(this, tr("Update the board"), _confirm_text());
    };
    hooks.disconnect = [this] {
        // The board may have dropped its port first; then there is nothing left to close.
        if (link().is_open() || app().identity())
            app().disconnect_board();
    };
    hooks.scan_ports = [this] { return app().scan_ports(); };
    hooks.board_back = [this](const vport::PortInfo& port) {
        // Auto-connect (or the user) may have got there first: then that
        // connection is the board coming back. One still greeting is joined
        // below, so it is told as the update's and not as an auto-connect.
        if (const auto& id = app().identity()) {
            // The same three values `on_connect` passes on. That call came before the sequence
            // asked for the board, so it is told again here instead of connecting a second time.
            _seq->connected(id->image, id->uid, app().connected_device());
            return;
        }
        // `connect_board` is given no port, so the returning board's port is selected first. The
        // sequence hears the outcome through `on_connect`, like any other connect.
        app().refresh_ports();
        app().set_port_var(port.label());
        // A connect already under way is joined, not started twice.
        app().connect_board();
    };
    hooks.fail_report = [this] { return app().default_fail(); };
    hooks.go_on_without_backup = [this](const QString& why) {
        return app().dialogs().ok_cancel(
            this, tr("Update the board"),
            tr("The rig could not be saved before the update: %1\n\nUpdate anyway? "
               "Whatever the board holds and has not saved may be lost.")
                .arg(why));
    };
    // A rig that differs leads to an offer, one that could not be compared to a warning. Any other
    // result passes without a word.
    hooks.rig_checked = [this](const firmware::RigCheck& check, const QString& path,
                               const presets::Preset& rig) {
        // A board that went again has said so through the window; the file stays.
        if (check.result == firmware::RigCheck::Result::Differs)
            offer_rig(*this, path, rig);
        else if (check.result == firmware::RigCheck::Result::Unknown && link().is_open())
            say(tr("Could not compare the rig with the copy saved before (%1): %2")
                    .arg(QDir::toNativeSeparators(path), check.why),
                theme::WARN);
    };
    // The hooks are moved into the sequence, so `hooks` must not be used after this line. They
    // capture the page, which is also passed as the parent.
    _seq = new firmware::Sequence(host.link(), host.worker(), std::move(hooks), this);
    // The check on connect says nothing of a catalogue it cannot ask.
    _hint = std::make_unique<ReleaseHint>(*this, *_seq, [this]() -> firmware::SourcePtr {
        // An exception must not leave this function, as `ReleaseHint::_check` does not catch one.
        // It takes a null source as nothing to ask and returns; `_source_now` tells the user about
        // the same failure.
        try {
            return _open_source();
        } catch (const std::exception&) {
            return nullptr;
        }
    });
    // Even with no seams given this call is needed: it is what brings the drive folder from the
    // settings to the sequence.
    set_seams({});
}

// Defined here, where release_hint.h is included: `std::unique_ptr` needs the whole type of
// ReleaseHint to delete it.
UpdatePage::~UpdatePage() = default;

// Drive folders given by the caller win over the setting. Otherwise a setting of `/mnt/x` gives
// `/mnt/x` followed by what `updater_bases()` lists, and with an empty setting the field stays
// unset. The setting is read at this moment only, so a later change to it needs another call.
void UpdatePage::set_seams(UpdateSeams seams) {
    // A drive folder from the settings is searched before the system's mounts.
    const QString base = app().tool_settings().drive_base;
    if (!seams.drive_bases && !base.isEmpty())
        seams.drive_bases = QStringList{base} + firmware::updater_bases();
    _seq->set_seams(std::move(seams));
}

// Settings and catalogue are read at each call, so a change to them counts from the next question
// on. May throw; the two callers turn that into a null source, one of them with a message.
firmware::SourcePtr UpdatePage::_open_source() const {
    const auto settings = app().tool_settings();
    return firmware::open_source(app().catalogue(), settings.catalogue_ca, _seq->seams().extra_cas);
}

// Null means the user has already been told why, so callers just return.
firmware::SourcePtr UpdatePage::_source_now() {
    try {
        return _open_source();
    } catch (const std::exception& e) {
        say(QString::fromUtf8(e.what()), BAD);
        return nullptr;
    }
}

// ---------------------------------------------------------------- layout

void UpdatePage::build() {
    // Three cards in one scrolled column: the firmware, the update itself, and the same by hand.
    // The widgets are made empty and filled at the end from what is known by then.
    auto scroll = widgets::scrollable(this);
    layout()->addWidget(scroll.area);
    auto* col = static_cast<QVBoxLayout*>(scroll.content->layout());

    // The firmware.
    auto* first = new widgets::Card(
        scroll.content, tr("The firmware"),
        tr("Take it from us, or point at a file you already have. Either way it is a "
           "signed .rfu package and the board checks the signature itself."));
    auto* box = new QVBoxLayout();
    box->setSpacing(0);
    first->grid()->addLayout(box, 0, 0, 1, 2);
    // Where the board stands, once its version and the published ones are known.
    _standing = new QLabel(first->body());
    _standing->setObjectName(QStringLiteral("standing"));
    theme::set_role(_standing, "Head");
    // Its line is kept while empty, so nothing below moves when it fills in.
    _standing->setMinimumHeight(_standing->fontMetrics().height());
    box->addWidget(_standing);
    box->addSpacing(dpi::pad(8));
    // Nothing is chosen yet. `on_shown` picks DOWNLOAD the first time, and that also starts the
    // first question to the catalogue.
    _source = new widgets::Segment(first->body(),
                                   {{tr("Download"), DOWNLOAD}, {tr("A file I have"), LOCAL}},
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
    _list->setAccessibleName(tr("Release"));
    _list->setEditable(false);
    // With the size policy below, the width follows this length and not the entries, so the row
    // keeps its place when the list is filled or relabelled.
    _list->setMinimumContentsLength(52);
    _list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // `_selected` needs the note and the download button, which are made further down. That works
    // because the list stays empty during `build()`, so its index cannot change before they exist.
    connect(_list, &QComboBox::currentIndexChanged, this, &UpdatePage::_selected);
    pick_row->addWidget(_list);
    pick_row->addSpacing(dpi::pad(8));
    _refresh_btn = button(_download_panel, tr("Refresh"), "refresh_releases");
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
    _download_btn = button(_download_panel, tr("Download this release"), "download");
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
    _choose_btn = button(_file_panel, tr("Choose a .rfu file…"), "choose_file");
    connect(_choose_btn, &QPushButton::clicked, this, &UpdatePage::choose);
    fl->addWidget(_choose_btn);
    fl->addStretch(1);
    // Matches the first pick of DOWNLOAD; from then on `_source_pick` shows one panel and hides
    // the other.
    _file_panel->setVisible(false);
    box->addWidget(_file_panel);

    box->addSpacing(dpi::pad(14));
    _package_label = plain(first->body(), QStringLiteral("Value"), QString());
    _package_label->setObjectName(QStringLiteral("package"));
    box->addWidget(_package_label);
    col->addWidget(first);
    col->addSpacing(dpi::pad(12));

    // Update the board.
    auto* second = new widgets::Card(
        scroll.content, tr("Update the board"),
        tr("One button. The board restarts as a USB drive, the package is copied onto "
           "it, and it verifies and restarts itself. The connection drops on the way "
           "through — that is the update happening, not a fault."));
    auto* box2 = new QVBoxLayout();
    box2->setSpacing(0);
    second->grid()->addLayout(box2, 0, 0, 1, 2);
    auto* run_row = new QHBoxLayout();
    run_row->setSpacing(0);
    _update_btn = button(second->body(), tr("Update the board"), "update_board");
    theme::set_role(_update_btn, "Accent");
    connect(_update_btn, &QPushButton::clicked, this, &UpdatePage::run_update);
    run_row->addWidget(_update_btn);
    run_row->addSpacing(dpi::pad(16));
    _dot = new widgets::Dot(second->body(), MUTED);
    run_row->addWidget(_dot, 0, Qt::AlignVCenter);
    run_row->addSpacing(dpi::pad(8));
    _state = plain(second->body(), QStringLiteral("Panel"), QString());
    _state->setObjectName(QStringLiteral("update_state"));
    run_row->addWidget(_state, 0, Qt::AlignVCenter);
    run_row->addSpacing(dpi::pad(12));
    // A package crawls onto a slow drive; the bar shows the copy moving.
    _copy_progress = new QProgressBar(second->body());
    _copy_progress->setObjectName(QStringLiteral("copy_progress"));
    _copy_progress->setRange(0, 100);
    _copy_progress->setTextVisible(false);
    _copy_progress->setFixedWidth(dpi::px(220));
    _copy_progress->setVisible(false);
    run_row->addWidget(_copy_progress, 0, Qt::AlignVCenter);
    run_row->addStretch(1);
    box2->addLayout(run_row);
    box2->addSpacing(dpi::pad(12));
    // Where the whole update stands, step by step. Its room is kept while
    // hidden, so nothing below jumps when an update starts or ends.
    _stage_box = new QWidget(second->body());
    auto* stage_col = new QVBoxLayout(_stage_box);
    stage_col->setContentsMargins(0, 0, 0, 0);
    stage_col->setSpacing(dpi::pad(6));
    _stage_label = plain(_stage_box, QStringLiteral("Panel"), QString());
    _stage_label->setObjectName(QStringLiteral("update_stage"));
    stage_col->addWidget(_stage_label);
    _stage_bar = new QProgressBar(_stage_box);
    _stage_bar->setObjectName(QStringLiteral("update_progress"));
    // The maximum is the number of stages, while `_draw` sets the index of the current one, so the
    // bar counts stages finished and is not full during the last.
    _stage_bar->setRange(0, int(firmware::stage_names().size()));
    _stage_bar->setTextVisible(false);
    _stage_bar->setMaximumWidth(dpi::px(520));
    stage_col->addWidget(_stage_bar);
    // `sizePolicy()` returns a copy, so the change takes effect only once it is set back on the
    // widget.
    auto keep = _stage_box->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    _stage_box->setSizePolicy(keep);
    _stage_box->setVisible(false);
    box2->addWidget(_stage_box);
    box2->addSpacing(dpi::pad(10));
    _steps = new widgets::Wrapped(second->body(), QStringLiteral("PanelMuted"), QString(),
                                  dpi::pad(700));
    _steps->setObjectName(QStringLiteral("update_steps"));
    box2->addWidget(_steps);
    box2->addSpacing(dpi::pad(12));
    box2->addWidget(
        widgets::hint(second->body(),
                      tr("Anything unsaved on the other pages is lost — save first if you meant to "
                         "keep it. A board that will not answer at all can be put into the updater "
                         "by holding its button while plugging the USB in; this page picks it up "
                         "from there on its own.")));
    col->addWidget(second);
    col->addSpacing(dpi::pad(12));

    // Doing it by hand.
    auto* third = new widgets::Card(
        scroll.content, tr("Doing it by hand"),
        tr("Nothing above is privileged. The drive is an ordinary disk and the package "
           "is an ordinary file."));
    auto* box3 = new QVBoxLayout();
    box3->setSpacing(0);
    third->grid()->addLayout(box3, 0, 0, 1, 2);
    auto* drive_row = new QHBoxLayout();
    drive_row->setSpacing(0);
    drive_row->addWidget(plain(third->body(), QStringLiteral("Panel"), tr("Updater drive")), 0,
                         Qt::AlignVCenter);
    drive_row->addSpacing(dpi::pad(14));
    _drive_label = plain(third->body(), QStringLiteral("Value"), QString());
    _drive_label->setObjectName(QStringLiteral("drive"));
    // The drive's folder, as the system names it (or that none is mounted).
    _drive_label->setProperty("their_words", true);
    drive_row->addWidget(_drive_label, 0, Qt::AlignVCenter);
    drive_row->addStretch(1);
    _look_btn = button(third->body(), tr("Look again"), "look_again");
    connect(_look_btn, &QPushButton::clicked, this, &UpdatePage::find_drive);
    drive_row->addWidget(_look_btn);
    box3->addLayout(drive_row);
    box3->addSpacing(dpi::pad(12));
    _copy_btn = button(third->body(), tr("Copy the package onto it"), "copy_package");
    connect(_copy_btn, &QPushButton::clicked, this, &UpdatePage::copy_now);
    box3->addWidget(_copy_btn, 0, Qt::AlignLeft);
    box3->addSpacing(dpi::pad(12));
    box3->addWidget(widgets::hint(
        third->body(), tr("If the drive stays put and nothing happens, open INFO.TXT on "
                          "it — the bootloader writes what it made of the file there.")));
    col->addWidget(third);
    col->addStretch(1);

    // From here on every widget exists. The state comes from `_shown`; the note and the buttons
    // are worked out from the list, the package and the board.
    _draw();
    _release_note();
    _refresh_buttons();
}

// The sequence reports from the first connect, the widgets exist from the first showing:
// what it reported is kept and drawn from one place.
void UpdatePage::_draw() {
    // One widget stands for all of them: `build()` makes the whole set in one go.
    if (!_state)
        return;
    _dot->set(_shown.dot);
    _state->setText(_shown.state);
    _steps->setText(_shown.steps);
    _drive_label->setText(_shown.drive);
    _package_label->setText(_shown.package);
    _copy_progress->setVisible(_shown.copy >= 0);
    if (_shown.copy >= 0)
        _copy_progress->setValue(_shown.copy);
    const QString stage = stage_text();
    _stage_box->setVisible(!stage.isEmpty());
    if (!stage.isEmpty()) {
        _stage_label->setText(stage);
        // The index counts from 0 and the text from 1. With six stages, stage 2 reads "Step 3 of
        // 6" while the bar stands at 2 of 6.
        _stage_bar->setValue(_shown.stage);
        _stage_bar->setAccessibleName(stage);
    }
}

QString UpdatePage::stage_text() const {
    const QStringList names = firmware::stage_names();
    // An index outside the list means no update stage to show. The empty text makes `_draw` hide
    // the stage box and `_tell_top_bar` fall back on the state.
    if (_shown.stage < 0 || _shown.stage >= names.size())
        return {};
    return tr("Step %1 of %2: %3")
        .arg(_shown.stage + 1)
        .arg(names.size())
        .arg(names.at(_shown.stage));
}

// ---------------------------------------------------------------- hooks

void UpdatePage::on_connect(const ctl::Identity& identity) {
    // The sequence hears of the board before the labels and buttons are redrawn, because the
    // buttons ask it what it can do. The hint's question comes last, so it queues behind anything
    // the sequence asks for here.
    _hint->next_connection();
    _seq->connected(identity.image, identity.uid, app().connected_device());
    _relabel();
    _hint->connected(identity.image);
}

// Same order as on connect. Once the identity is gone, `_relabel` empties the standing line and
// labels the releases for no board in particular.
void UpdatePage::on_disconnect() {
    _hint->next_connection();
    _seq->disconnected();
    _relabel();
}

// The default is picked only while nothing is chosen, so a later showing keeps the user's choice.
// The drive is looked for each time, since it may have been mounted meanwhile.
void UpdatePage::on_shown() {
    if (!_source->get())
        _source_pick(DOWNLOAD);
    find_drive();
}

// ---------------------------------------------------------------- the firmware

void UpdatePage::_source_pick(const QString& source) {
    // Set here and not left to the click, since `on_shown` calls this directly. The catalogue is
    // asked only while no releases are held, so going back to Download after a failed question
    // tries again, while a list already fetched is kept until Refresh.
    _source->set(source);
    const bool download = source == DOWNLOAD;
    _file_panel->setVisible(!download);
    _download_panel->setVisible(download);
    if (download && _releases.isEmpty())
        fetch_releases();
}

// Nothing means no board is connected. Callers put in their own substitute: an empty string for
// `refusal`, a question mark in the confirmation.
std::optional<QString> UpdatePage::_image() const {
    const auto& id = app().identity();
    if (!id)
        return std::nullopt;
    return id->image;
}

// The answer is labelled for the board connected when it arrives, not when it was asked for,
// because `_image()` is read in the callback. A failed question leaves the earlier list and
// selection as they were.
void UpdatePage::fetch_releases() {
    const firmware::SourcePtr source = _source_now();
    if (!source)
        return;
    const QString host = source->host();
    say(tr("Asking %1 what is published…").arg(host), MUTED);
    // Asked for, so waited for with the catalogue's own time-out; only the
    // unasked check on connect gives up early.
    call([source, cancelled = _seq->cancelled()] { return source->releases(cancelled); },
         [this](const QList<firmware::Release>& list) {
             _releases = list;
             const auto image = _image();
             {
                 // Clearing and the first `addItem` both change the current index. Unblocked, each
                 // would run `_release_note` on a half-filled list.
                 const QSignalBlocker quiet(_list);
                 _list->clear();
                 for (const auto& r : _releases)
                     _list->addItem(firmware::release_label(r, firmware::refused(image, r)));
             }
             if (_releases.isEmpty()) {
                 say(tr("Nothing published for this product yet."), WARN);
                 _refresh_buttons();
                 return;
             }
             const auto offer = firmware::offer(_releases, image);
             {
                 const QSignalBlocker quiet(_list);
                 // The first `addItem` already made row 0 current, so picking 0 would signal
                 // nothing even unblocked. The note is therefore redrawn by hand below, whatever
                 // the pick.
                 _list->setCurrentIndex(offer.pick);
             }
             _release_note();
             _show_standing();
             say(firmware::published_message(int(_releases.size()), offer.blocked), GOOD);
         },
         [this, host](const std::exception& e) {
             // `host` was kept from the question, so the message names the host that was asked
             // even if the settings have changed since.
             const auto [text, kind] = firmware::fetch_failure(host, e);
             say(text, kind);
         });
}

// Which board is connected decides what is marked as too old.
void UpdatePage::_relabel() {
    // A board can connect before the page was ever shown. There is nothing to relabel then, and
    // `build()` and `fetch_releases()` read the board themselves.
    if (!_list)
        return;
    const auto image = _image();
    // Row i belongs to `_releases.at(i)`. Only the texts are replaced, so the user's selection
    // survives a reconnect.
    for (int i = 0; i < _releases.size() && i < _list->count(); ++i)
        _list->setItemText(
            i, firmware::release_label(_releases.at(i), firmware::refused(image, _releases.at(i))));
    _release_note();
    _show_standing();
    _refresh_buttons();
}

// An empty text means no update is running. `_seq` is checked because a hook could be called from
// within the sequence's constructor, before the pointer is assigned.
void UpdatePage::_tell_top_bar() {
    const QString stage = stage_text();
    const QString said = stage.isEmpty() ? _shown.state : stage;
    app().updating(_seq && _seq->busy() ? said : QString());
}

// Empty without a board, as there is no version to compare. Called after a new list and after each
// connect or disconnect, the two things the line depends on.
void UpdatePage::_show_standing() {
    if (!_standing)
        return;
    const auto image = _image();
    const QString text = image ? firmware::standing(*image, _releases) : QString();
    _standing->setText(text);
}

QString UpdatePage::standing_text() const {
    return _standing ? _standing->text() : QString();
}

// The version is known only for a downloaded package: "Update from 1.2 to 1.3?". For a chosen file
// its name is given instead: "Update from 1.2 with my.rfu?". The question mark stands in when no
// board is connected, which happens when the update starts from a drive that is already mounted.
QString UpdatePage::_confirm_text() const {
    const QString old = _image().value_or(QStringLiteral("?"));
    // Whole sentences each, so a language can put the versions where it needs them.
    if (_package_version)
        return tr("Update from %1 to %2? The board's settings and rig are kept as a snapshot "
                  "first.\n\nThe board restarts into its updater and the connection here drops; "
                  "anything not saved on the board is lost.")
            .arg(old, *_package_version);
    return tr("Update from %1 with %2? The board's settings and rig are kept as a snapshot "
              "first.\n\nThe board restarts into its updater and the connection here drops; "
              "anything not saved on the board is lost.")
        .arg(old, QFileInfo(_seq->package().value_or(QString())).fileName());
}

// The index is ignored: `_release_note` reads it from the list, so it can also be called when no
// selection changed.
void UpdatePage::_selected(int) {
    _release_note();
}

// Sets the note and the download button together, from the selected release, the connected board
// and `_downloading`; call it after any of these changes. It uses the list unchecked, so only once
// `build()` has run.
void UpdatePage::_release_note() {
    const int i = _list->currentIndex();
    if (i < 0 || i >= _releases.size()) {
        // With nothing selected the button stays usable, and `download()` answers the click with a
        // request to pick a release.
        _note->clear();
        widgets::set_enabled_in_place(_download_btn, !_downloading, _list);
        return;
    }
    const auto& r = _releases.at(i);
    const auto why = firmware::refusal(_image().value_or(QString()), r);
    _note->setText(firmware::release_note(r, why));
    widgets::set_enabled_in_place(_download_btn, !why && !_downloading, _list);
}

// The checks repeat what the button's state already shows, so that a call not made through the
// button is held to the same rules. Each one that stops a release or selection says why.
void UpdatePage::download() {
    const int i = _list->currentIndex();
    if (i < 0 || i >= _releases.size()) {
        say(tr("Pick a release first."), WARN);
        return;
    }
    const auto release = _releases.at(i);
    if (const auto why = firmware::refusal(_image().value_or(QString()), release)) {
        say(*why, WARN);
        return;
    }
    if (_downloading)
        return; // the button is disabled meanwhile; one download at a time
    const firmware::SourcePtr source = _source_now();
    if (!source)
        return;
    firmware::Wanted wanted;
    try {
        // Done before `_downloading` is set, so a failure here leaves no bar or button to put
        // back.
        wanted = source->wanted(release, _seq->seams().home);
    } catch (const std::exception& e) {
        say(tr("Could not download it: %1").arg(QString::fromUtf8(e.what())), BAD);
        return;
    }
    say(tr("Downloading %1…").arg(wanted.name), MUTED);

    // Set before `_release_note()`, which reads it to disable the button.
    _downloading = true;
    _progress->setValue(0);
    _progress->setVisible(true);
    _release_note();
    auto* worker = &app().worker();
    // Progress is passed on through `worker->post` and may be run after the page has been
    // destroyed. The QPointer is null by then, and the percentage is dropped.
    const QPointer<UpdatePage> self(this);
    const firmware::Progress progress =
        firmware::in_percent([worker](std::function<void()> fn) { worker->post(std::move(fn)); },
                             [self](int percent) {
                                 if (self)
                                     self->_show_progress(percent);
                             });
    // Shared by success and failure: if either left `_downloading` set, every later download would
    // return without doing anything.
    auto finished = [this] {
        _downloading = false;
        _progress->setVisible(false);
        _release_note();
    };
    call([source, wanted, cancelled = _seq->cancelled(),
          progress] { return source->fetch(wanted, cancelled, progress); },
         [this, finished, version = release.version](const QString& path) {
             finished();
             // The version is that of the release asked for, since the selection may have moved
             // during the download. It is set before `use`, so that buttons refreshed on account
             // of the new package compare the right version.
             _package_version = version;
             _seq->use(path, false);
             say(tr("Downloaded to %1.").arg(QDir::toNativeSeparators(path)), GOOD);
         },
         [this, finished](const std::exception& e) {
             finished();
             say(tr("Could not download it: %1").arg(first_line(QString::fromUtf8(e.what()))), BAD);
         });
}

// A percentage still on its way when the download ends is ignored.
void UpdatePage::_show_progress(int percent) {
    if (_downloading)
        _progress->setValue(percent);
}

// The dialog opens in the download folder if there is one, else in the home folder. Cancelling
// gives an empty path and leaves the package chosen before in place.
void UpdatePage::choose() {
    const QString home = firmware::home_or_default(_seq->seams().home);
    const QString downloads = firmware::download_folder(home);
    const QString path = app().dialogs().open_file(this, tr("Choose a firmware package"),
                                                   QFileInfo(downloads).isDir() ? downloads : home,
                                                   tr("VOREN firmware (*.rfu);;All files (*.*)"));
    if (!path.isEmpty()) {
        // The version inside a chosen file is not known here. Keeping that of an earlier download
        // would put a wrong version in the confirmation and could block the update as already
        // installed.
        _package_version.reset();
        _seq->use(path);
    }
}

void UpdatePage::_refresh_buttons() {
    if (!_update_btn)
        return;
    // What cannot act looks it, and says why. The drive is looked for once.
    const bool mounted = _seq->find().has_value();
    // The first reason that fits is the one shown. While the sequence is busy only a missing
    // package counts, and `can_update()` decides the rest. `_package_version` is tested before the
    // comparison because two empty optionals are equal: a chosen file with no board but a mounted
    // drive would otherwise count as already installed. With 1.3 downloaded and 1.3 on the board
    // the update is held back; the same package chosen as a file is not.
    QString why;
    if (!_seq->package())
        why = tr("Download a release or choose a package first");
    else if (!_seq->busy() && !app().identity() && !mounted)
        why = tr("Connect a board first");
    else if (!_seq->busy() && _package_version && _image() == _package_version)
        why = tr("The board already runs %1").arg(*_package_version);
    // The button can be disabled with no tooltip: `can_update()` may refuse when none of the
    // reasons above applies.
    widgets::set_enabled_in_place(_update_btn, why.isEmpty() && _seq->can_update());
    _update_btn->setToolTip(why);
    // Copying by hand needs the mounted drive but no connected board, and the version is not
    // compared.
    widgets::set_enabled_in_place(_copy_btn, _seq->can_update() && mounted);
}

// ---------------------------------------------------------------- the sequence

void UpdatePage::find_drive() {
    _seq->look();
}

// Called by the button and again by the `confirm` hook's callback after a save, so it must stay
// usable as a fresh start.
void UpdatePage::run_update() {
    _seq->run_update();
}

void UpdatePage::copy_now() {
    _seq->copy_now();
}

// ---------------------------------------------------------------- readings

const std::optional<QString>& UpdatePage::package() const {
    // Passed on as a reference to what the sequence holds; copy it to keep a value across a change
    // of package.
    return _seq->package();
}
const std::optional<QString>& UpdatePage::backup() const {
    return _seq->backup();
}
QString UpdatePage::watch() const {
    return _seq->watch();
}
// Read from the widgets once they exist, so that tests see what is drawn.
QString UpdatePage::state_text() const {
    return _state ? _state->text() : _shown.state;
}
QString UpdatePage::steps_text() const {
    return _steps ? _steps->text() : _shown.steps;
}
QString UpdatePage::dot_kind() const {
    return _dot ? _dot->kind() : _shown.dot;
}
QString UpdatePage::drive_text() const {
    return _drive_label ? _drive_label->text() : _shown.drive;
}
// Empty before `build()`: the note is drawn from the list's selection and, unlike the texts around
// it, has no copy in `_shown`.
QString UpdatePage::note_text() const {
    return _note ? _note->text() : QString();
}
QString UpdatePage::package_text() const {
    return _package_label ? _package_label->text() : _shown.package;
}

} // namespace pages
