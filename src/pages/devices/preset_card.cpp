#include "preset_card.h"

#include "devices_page.h"
#include "dialogs.h"
#include "dpi.h"
#include "slot_row.h"
#include "snapshots.h"
#include "theme.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <optional>

namespace pages {

namespace {
// The changes a question lists before the rest is counted: enough to judge by, few enough for
// the box to fit on a small screen.
constexpr int SHOWN_MAX = 10;

presets::Board board_of(vlink::Link* link) {
    return [link](const QString& verb, const ctl::Args& args) { return link->request(verb, args); };
}

// What one use of a preset did: the apply's account, the snapshot taken before it, and the
// rig read back after it (none when the run was cut short: the board is read again anyway).
struct Used {
    presets::Applied got;
    QString no_snapshot;
    std::optional<snapshots::Compared> check;
};
} // namespace

PresetCard::PresetCard(QWidget* parent, DevicesPage& page)
    : widgets::Card(parent, tr("Preset"),
                    tr("A whole rig in one go. The looms we sell are labelled with the "
                       "code beside each line — read the label, pick the line. Or "
                       "load one somebody sent you.")),
      _page(page) {
    _box = new QComboBox(body());
    _box->setAccessibleName(tr("Preset"));
    // The presets' own names, as their files give them.
    _box->setProperty("their_words", true);
    _box->setMinimumContentsLength(46);
    _box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid()->addWidget(_box, 0, 0, 1, 2, Qt::AlignLeft);
    connect(_box, &QComboBox::currentIndexChanged, this, [this] { _show_note(); });

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, dpi::pad(12), 0, 0);
    buttons->setSpacing(dpi::pad(8));
    _use = new QPushButton(tr("Use this preset"), body());
    theme::set_role(_use, "Accent");
    _load = new QPushButton(tr("Load a file…"), body());
    _save = new QPushButton(tr("Save this rig…"), body());
    for (auto* b : {_use, _load, _save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid()->addLayout(buttons, 1, 0, 1, 2);

    // The preset's note goes under the buttons: shown on a pick, it moves
    // nothing the pointer is about to press.
    _hint = slots::wrapped(body(), "PanelMuted", {}, 600);
    _hint->setContentsMargins(0, dpi::pad(10), 0, 0);
    // A preset's note, in its maker's words.
    _hint->setProperty("their_words", true);
    grid()->addWidget(_hint, 2, 0, 1, 2);

    _offer_use();
    connect(_use, &QPushButton::clicked, this, [this] { use(); });
    connect(_load, &QPushButton::clicked, this, [this] { load_file(); });
    connect(_save, &QPushButton::clicked, this, [this] { save_rig(); });
}

void PresetCard::set_list(const QList<presets::Preset>& list) {
    _list = list;
    _renew();
    _box->setCurrentIndex(-1);
}

void PresetCard::_renew() {
    // The selection is by position, so two entries with one label stay apart.
    const int at = _box->currentIndex();
    const QSignalBlocker quiet(_box);
    _box->clear();
    for (const auto& p : _list)
        _box->addItem(p.label());
    _box->setCurrentIndex(at < _list.size() ? at : -1);
    _show_note();
}

void PresetCard::_show_note() {
    const int at = _box->currentIndex();
    _hint->setText(at >= 0 && at < _list.size() ? _list[at].note : QString());
    _hint->setVisible(!_hint->text().isEmpty()); // an empty note leaves no gap
    _offer_use();
}

void PresetCard::_offer_use() {
    const int at = _box->currentIndex();
    const bool chosen = at >= 0 && at < _list.size();
    _use->setEnabled(chosen && !_busy);
    _use->setToolTip(!chosen ? tr("Choose a preset first.")
                     : _busy ? tr("The board is busy with the preset.")
                             : QString());
}

void PresetCard::_set_busy(bool busy) {
    _busy = busy;
    _offer_use();
}

void PresetCard::_add(const presets::Preset& preset, bool select) {
    _list.append(preset);
    _renew();
    if (select)
        _box->setCurrentIndex(static_cast<int>(_list.size()) - 1);
}

void PresetCard::use() {
    const int at = _box->currentIndex();
    if (_busy || at < 0 || at >= _list.size())
        return;
    const presets::Preset preset = _list[at];
    const auto& identity = _page.app().identity();
    const QString uid = identity ? identity->uid : QString();
    auto* lk = &_page.link();
    const bool asked_connected = lk->is_open();
    QPointer<PresetCard> self(this);
    _set_busy(true);
    // The board as it is, so the question can say what the preset changes on it.
    _page.call([lk] { return presets::capture(board_of(lk), QString()); },
               [self, preset, uid](const presets::Preset& board) {
                   if (self)
                       self->_ask(preset, board, uid);
               },
               [self, lk, asked_connected](const std::exception& e) {
                   if (!self)
                       return;
                   self->_set_busy(false);
                   // A board that went away has been reported by the window.
                   if (asked_connected && !lk->is_open())
                       return;
                   self->_page.say(tr("Nothing applied: the board could not be read first: %1")
                                       .arg(first_line(QString::fromUtf8(e.what()))),
                                   QStringLiteral("bad"));
               });
}

void PresetCard::_ask(const presets::Preset& preset, const presets::Preset& board,
                      const QString& uid) {
    // The box runs the event loop: the board may go, or another take its place, while it is
    // open, and a read that came back late may find it gone already. The question was about
    // this one; the window has said what became of it.
    const auto same_board = [this, &uid] {
        const auto& identity = _page.app().identity();
        return _page.link().is_open() && identity && identity->uid == uid;
    };
    if (!same_board()) {
        _set_busy(false);
        return;
    }
    const QString label = preset.label();
    const QStringList changes = snapshots::applying(board, preset).lines();
    // Applying would send what the board holds already, keep a snapshot and mark the window
    // unsaved, only to ask for a save and a restart that change nothing.
    if (changes.isEmpty()) {
        _set_busy(false);
        _page.say(tr("Nothing to change: the board already holds %1.").arg(label),
                  QStringLiteral("good"));
        return;
    }
    QString text = tr("%1 changes this on the board:").arg(label) + QStringLiteral("\n\n") +
                   cut_list(changes, SHOWN_MAX, QStringLiteral("•  ")).join(QLatin1Char('\n'));
    text += QStringLiteral("\n\n") +
            tr("The rest stays as it is, and a snapshot of the board is kept first.");
    const int answer = _page.app().dialogs().choose(this, tr("Use this preset"), text,
                                                    {tr("Use this preset"), tr("Cancel")});
    if (answer != 0 || !same_board()) {
        _set_busy(false);
        return;
    }
    _apply(preset);
}

void PresetCard::_apply(const presets::Preset& preset) {
    // The parts as the page knows them now; the worker gets its own copy.
    const QList<ctl::Device> known = _page.devices();
    auto* lk = &_page.link();
    QPointer<DevicesPage> page(&_page);
    QPointer<PresetCard> self(this);
    // A board that falls silent ends the run part-way; what went before is on the board all the
    // same, so it is recorded and shown like a whole run.
    _page.call(
        [preset, known, lk] {
            Used run;
            // The board as it was is kept first; one that cannot be kept does not stop the
            // apply, and is said after it.
            try {
                snapshots::Store().keep(snapshots::take(*lk, snapshots::reason::BEFORE_APPLY));
            } catch (const std::exception& e) {
                run.no_snapshot = first_line(QString::fromUtf8(e.what()));
            }
            run.got = presets::apply(preset, *lk, known);
            // A board that answers ok is not taken at its word. A run cut short is not read
            // back: the board is likely silent, and the page reads it again anyway.
            if (run.got.stopped.isEmpty())
                run.check = snapshots::check_applied(board_of(lk), preset);
            return run;
        },
        [page, self, label = preset.label()](const Used& run) {
            if (self)
                self->_set_busy(false);
            if (!page)
                return;
            const auto& [got, no_snapshot, check] = run;
            if (!got.done.isEmpty() || got.cut)
                page->app().changed(tr("%1 applied").arg(label));
            // A board that went away has been reported by the window, and there is
            // nothing left to reload from.
            if (!got.stopped.isEmpty() && !page->link().is_open())
                return;
            using Result = snapshots::Compared::Result;
            // One line per item the board holds otherwise than it was asked.
            QStringList read_back;
            if (check && check->result == Result::Differs)
                for (const auto& d : check->diff.items)
                    read_back.append(d.held());
            else if (check && check->result == Result::Unknown && page->link().is_open())
                read_back.append(
                    tr("The board could not be read back after the apply: %1").arg(check->why));
            for (const auto& line : got.renamed)
                page->say(line, QStringLiteral("muted"));
            // The worst news is said last, where the message line keeps it.
            if (got.ok()) {
                page->say(got.all_set(label),
                          read_back.isEmpty() ? QStringLiteral("good") : QStringLiteral("warn"));
                for (const auto& line : read_back)
                    page->say(line, QStringLiteral("warn"));
            } else {
                for (const auto& line : read_back)
                    page->say(line, QStringLiteral("warn"));
                page->say(got.why(), QStringLiteral("bad"));
            }
            if (!no_snapshot.isEmpty())
                page->say(
                    tr("The snapshot before the apply could not be taken: %1").arg(no_snapshot),
                    QStringLiteral("warn"));
            // A run that set nothing and then met a silent board has nothing new to show;
            // one whose first line was cut off may have.
            if (got.stopped.isEmpty() || !got.done.isEmpty() || got.cut)
                page->reload();
        });
}

void PresetCard::load_file() {
    const QString path = _page.app().dialogs().open_file(
        this, tr("Open a preset"), {}, tr("VOREN preset (*.json);;All files (*)"));
    if (path.isEmpty())
        return;
    presets::Preset preset;
    try {
        preset = presets::load(path);
    } catch (const presets::FormatError& e) {
        _page.app().dialogs().error(this, tr("Preset"),
                                    e.message().isEmpty() ? tr("That file is not a preset.")
                                                          : e.message());
        return;
    } catch (const std::exception& e) {
        _page.app().dialogs().error(this, tr("Preset"), QString::fromUtf8(e.what()));
        return;
    }
    _add(preset, true);
    _page.say(tr("Loaded %1.  Use this preset to apply it.").arg(preset.label()),
              QStringLiteral("good"));
}

void PresetCard::save_rig() {
    // What is saved is what is shown when the button is pressed. The page's
    // own records are copied now: the file dialog runs the event loop, and a
    // board lost meanwhile empties them, which would write an empty rig over
    // the file the user chose.
    const QList<ctl::Device> devices = _page.devices();
    const QList<ctl::Axis> axes = _page.axes();
    const QList<ctl::Group> groups = _page.groups();
    const QList<ctl::Servo> servos = _page.servos();
    const int leds = _page.leds();
    const bool parts =
        std::any_of(devices.begin(), devices.end(), [](const ctl::Device& d) { return d.chosen; });
    const bool inputs =
        std::any_of(axes.begin(), axes.end(), [](const ctl::Axis& a) { return a.fitted(); });
    const bool outputs = std::any_of(servos.begin(), servos.end(), [](const ctl::Servo& s) {
        return s.source != QLatin1String("off");
    });
    if (!parts && !inputs && !outputs && leds == 0) {
        _page.say(tr("Nothing fitted to save."), QStringLiteral("bad"));
        return;
    }
    // The dialog adds ".json" itself, before it asks whether to replace a file; adding it here
    // afterwards would replace "rig.json" unasked when "rig" was typed.
    const QString path =
        _page.app().dialogs().save_file(this, tr("Save this rig"), QStringLiteral("my-rig.json"),
                                        tr("VOREN preset (*.json)"), QStringLiteral("json"));
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    const presets::Preset preset =
        presets::from_devices(devices, file.completeBaseName(), {}, axes, groups, servos, leds);
    try {
        presets::save(preset, path);
    } catch (const std::exception& e) {
        _page.app().dialogs().error(this, tr("Preset"), QString::fromUtf8(e.what()));
        return;
    }
    _add(preset, false);
    _page.say(tr("Saved %1 to %2.").arg(presets::contents_said(preset), file.fileName()),
              QStringLiteral("good"));
}

} // namespace pages
