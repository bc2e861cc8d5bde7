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

namespace pages {

namespace {
const QString TITLE = QStringLiteral("Preset");
}

PresetCard::PresetCard(QWidget* parent, DevicesPage& page)
    : widgets::Card(parent, QStringLiteral("Preset"),
                    QStringLiteral("A whole rig in one go. The looms we sell are labelled with the "
                                   "code beside each line — read the label, pick the line. Or "
                                   "load one somebody sent you.")),
      _page(page) {
    _box = new QComboBox(body());
    _box->setAccessibleName(QStringLiteral("Preset"));
    _box->setMinimumContentsLength(46);
    _box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    grid()->addWidget(_box, 0, 0, 1, 2, Qt::AlignLeft);
    connect(_box, &QComboBox::currentIndexChanged, this, [this] { _show_note(); });

    auto* buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, dpi::pad(12), 0, 0);
    buttons->setSpacing(dpi::pad(8));
    _use = new QPushButton(QStringLiteral("Use this preset"), body());
    theme::set_role(_use, "Accent");
    _load = new QPushButton(QStringLiteral("Load a file…"), body());
    _save = new QPushButton(QStringLiteral("Save this rig…"), body());
    for (auto* b : {_use, _load, _save})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid()->addLayout(buttons, 1, 0, 1, 2);

    // The preset's note goes under the buttons: shown on a pick, it moves
    // nothing the pointer is about to press.
    _hint = slots::wrapped(body(), "PanelMuted", {}, 600);
    _hint->setContentsMargins(0, dpi::pad(10), 0, 0);
    grid()->addWidget(_hint, 2, 0, 1, 2);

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
}

void PresetCard::_add(const presets::Preset& preset, bool select) {
    _list.append(preset);
    _renew();
    if (select)
        _box->setCurrentIndex(static_cast<int>(_list.size()) - 1);
}

void PresetCard::use() {
    const int at = _box->currentIndex();
    if (at < 0 || at >= _list.size())
        return;
    const presets::Preset preset = _list[at];
    // The parts as the page knows them now; the worker gets its own copy.
    const QList<ctl::Device> known = _page.devices();
    auto* lk = &_page.link();
    QPointer<DevicesPage> page(&_page);
    // A board that falls silent ends the run part-way; what went before is on
    // the board all the same, so it is recorded and shown like a whole run.
    _page.call(
        [preset, known, lk] {
            // The board as it was is kept first; one that cannot be kept
            // does not stop the apply, and is said after it.
            QString no_snapshot;
            try {
                snapshots::Store().keep(snapshots::take(*lk, snapshots::reason::BEFORE_APPLY));
            } catch (const std::exception& e) {
                no_snapshot = first_line(QString::fromUtf8(e.what()));
            }
            return std::pair{presets::apply(preset, *lk, known), no_snapshot};
        },
        [page, label = preset.label()](const std::pair<presets::Applied, QString>& run) {
            const auto& [got, no_snapshot] = run;
            if (!page)
                return;
            if (!got.done.isEmpty() || got.cut)
                page->app().changed(QStringLiteral("%1 applied").arg(label));
            // A board that went away has been reported by the window, and there is
            // nothing left to reload from.
            if (!got.stopped.isEmpty() && !page->link().is_open())
                return;
            for (const auto& line : got.renamed)
                page->say(line, QStringLiteral("muted"));
            if (got.ok()) {
                page->say(got.all_set(label), QStringLiteral("good"));
            } else {
                page->say(got.why(), QStringLiteral("bad"));
            }
            if (!no_snapshot.isEmpty())
                page->say(QStringLiteral("The snapshot before the apply could not be "
                                         "taken: %1")
                              .arg(no_snapshot),
                          QStringLiteral("warn"));
            // A run that set nothing and then met a silent board has nothing new to show;
            // one whose first line was cut off may have.
            if (got.stopped.isEmpty() || !got.done.isEmpty() || got.cut)
                page->reload();
        });
}

void PresetCard::load_file() {
    const QString path =
        _page.app().dialogs().open_file(this, QStringLiteral("Open a preset"), {},
                                        QStringLiteral("VOREN preset (*.json);;All files (*)"));
    if (path.isEmpty())
        return;
    presets::Preset preset;
    try {
        preset = presets::load(path);
    } catch (const presets::FormatError& e) {
        _page.app().dialogs().error(
            this, TITLE,
            e.message().isEmpty() ? QStringLiteral("That file is not a preset.") : e.message());
        return;
    } catch (const std::exception& e) {
        _page.app().dialogs().error(this, TITLE, QString::fromUtf8(e.what()));
        return;
    }
    _add(preset, true);
    _page.say(QStringLiteral("Loaded %1.  Use this preset to apply it.").arg(preset.label()),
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
        _page.say(QStringLiteral("Nothing fitted to save."), QStringLiteral("bad"));
        return;
    }
    // The dialog adds ".json" itself, before it asks whether to replace a file; adding it here
    // afterwards would replace "rig.json" unasked when "rig" was typed.
    const QString path = _page.app().dialogs().save_file(
        this, QStringLiteral("Save this rig"), QStringLiteral("my-rig.json"),
        QStringLiteral("VOREN preset (*.json)"), QStringLiteral("json"));
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    const presets::Preset preset =
        presets::from_devices(devices, file.completeBaseName(), {}, axes, groups, servos, leds);
    try {
        presets::save(preset, path);
    } catch (const std::exception& e) {
        _page.app().dialogs().error(this, TITLE, QString::fromUtf8(e.what()));
        return;
    }
    _add(preset, false);
    _page.say(
        QStringLiteral("Saved %1 to %2.").arg(presets::contents_said(preset), file.fileName()),
        QStringLiteral("good"));
}

} // namespace pages
