/*
 * Reads the whole setup from the board in one go, keeps it as the page's state and draws a row for
 * each chosen part, driven output, fitted input and LED strip. A load runs from reload to _loaded,
 * which compares the new Shape with the one on show and then either updates the rows in place or
 * rebuilds them. Between loads two timed beats refresh the values that change by themselves.
 * Answers may come late, so they carry a QPointer and a session or generation number, and stale
 * ones are dropped. Data can arrive before the widgets exist; on_built then draws what was kept.
 */
#include "devices_page.h"

#include "add_form.h"
#include "axis_row.h"
#include "dpi.h"
#include "fitted.h"
#include "owner.h"
#include "preset_card.h"
#include "signal_row.h"
#include "snapshot_card.h"
#include "strip_row.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace pages {

namespace {

const QString GOOD = QStringLiteral("good");
const QString BAD = QStringLiteral("bad");
// Marked here for the translation files and looked up with tr() where it is used, so the constant
// itself holds the source text.
const char* const NOTHING_FITTED =
    QT_TRANSLATE_NOOP("pages::DevicesPage", "Nothing fitted. Add the parts you have below.");
const char* const TWO_CARS = QT_TRANSLATE_NOOP(
    "pages::DevicesPage",
    "Your parts are from two different cars, so they are on the two different pairs — one each. "
    "A message id means whatever the maker who chose it says it means, and the two sets overlap, "
    "so a pair each is what keeps them apart. Nothing to set.");

Health health_from(const ctl::Rows& rows) {
    Health h;
    for (const auto& [key, fields] : ctl::pairs(rows))
        h.insert(key, fields);
    return h;
}

// Rows with fewer than two fields are left out, which keeps r[0] and r[1] in range. The board's
// order is kept, and groups_for passes it on to the rows.
Served served_from(const ctl::Rows& rows) {
    Served s;
    for (const auto& r : rows)
        if (r.size() >= 2)
            s.append({r[0], r[1]});
    return s;
}

// What the slot rows are given of the page.
class Hand : public slots::Owner {
public:
    explicit Hand(DevicesPage& page) : _page(page) {}
    vlink::Link& link() override { return _page.link(); }
    vlink::Worker& worker() override { return _page.app().worker(); }
    void say(const QString& text, const QString& kind) override { _page.say(text, kind); }
    void reload() override { _page.reload(); }
    QObject* anchor() override { return &_page; }
    void changed(const QString& what) override { _page.app().changed(what); }
    // The row's own text is dropped: the page says one message for every cut-off change and reads
    // the setup again.
    void cut_off(const QString&) override { _page.cut_off(); }

private:
    DevicesPage& _page;
};

} // namespace

// ---------------------------------------------------------------- vocabulary

QString class_name(const QString& cls) {
    // The table holds source texts and each call translates, so the answer follows the language in
    // force. A class that is not listed is shown under the board's own word.
    static const QHash<QString, const char*> NAMES = {
        {"cluster", QT_TRANSLATE_NOOP("pages", "Instrument cluster")},
        {"knob", QT_TRANSLATE_NOOP("pages", "Rotary controller")},
        {"shifter", QT_TRANSLATE_NOOP("pages", "Gear selector")},
        {"wheel", QT_TRANSLATE_NOOP("pages", "Steering wheel")}};
    const auto it = NAMES.constFind(cls);
    return it == NAMES.constEnd() ? cls : QCoreApplication::translate("pages", *it);
}

// A key that is not listed comes back as it is, so a group new to this table still shows.
QString group_words(const QString& key) {
    static const QHash<QString, const char*> WORDS = {
        {"dash", QT_TRANSLATE_NOOP("pages", "your dashboard's menus")},
        {"volume", QT_TRANSLATE_NOOP("pages", "volume")},
        {"mute", QT_TRANSLATE_NOOP("pages", "mute")},
        {"track", QT_TRANSLATE_NOOP("pages", "track skip")},
        {"play", QT_TRANSLATE_NOOP("pages", "play / pause")},
        {"page", QT_TRANSLATE_NOOP("pages", "scrolling, while nothing is running")}};
    const auto it = WORDS.constFind(key);
    return it == WORDS.constEnd() ? key : QCoreApplication::translate("pages", *it);
}

// The served list says "lever" for what the part list calls "shifter". Without this step
// groups_for would find nothing for that part.
QString part_class(const QString& word) {
    return word == QLatin1String("lever") ? QStringLiteral("shifter") : word;
}

// Goes by the text of the part's lines, whatever its case: "CAN" and "can" both count. The add
// form uses it to decide whether to ask for a pair.
bool on_a_pair(const ctl::Device& device) {
    return device.lines.toLower().contains(QLatin1String("can"));
}

QString state_of(const QString& cls, const Health& health) {
    // A cluster only listens: the board never hears from it, so it has no health row.
    static const QSet<QString> HEALTH_ROW = {"knob", "shifter", "wheel"};
    if (!HEALTH_ROW.contains(cls) || !health.contains(cls))
        return QStringLiteral("ready");
    const QStringList& f = health[cls];
    // The last of two or more fields tells whether the part is bound; a lone field counts as
    // bound. It is tested before the answer: {"1", "0"} gives "restart to use", {"0", "1"} gives
    // "no answer" and {"1"} gives "online".
    const QString bound = f.size() >= 2 ? f.last() : QStringLiteral("1");
    if (bound != QLatin1String("1"))
        return QStringLiteral("restart to use");
    return f.value(0) == QLatin1String("1") ? QStringLiteral("online")
                                            : QStringLiteral("no answer");
}

// Several parts can share a group, joined by a plus sign: a "volume" row with "knob+lever" adds
// volume to the knob and to the shifter.
QStringList groups_for(const QString& cls, const Served& served) {
    QStringList out;
    for (const auto& [key, who] : served) {
        const QStringList words = who.split(QLatin1Char('+'));
        if (std::any_of(words.begin(), words.end(),
                        [&](const QString& w) { return part_class(w) == cls; }))
            out.append(group_words(key));
    }
    return out;
}

// ---------------------------------------------------------------- page

struct DevicesPage::Loaded {
    // One load is gathered here in full before the page sees it, so a load that fails halfway
    // stores nothing and the last good reading stays.
    QList<ctl::Device> devices;
    QList<ctl::Conflict> conflicts;
    Health health;
    Served served;
    QList<ctl::Setting> settings;
    QList<ctl::Axis> axes;
    // The fields beside the axis rows; _loaded takes the least span from the second one.
    QStringList axis_fields;
    QList<ctl::Servo> servos;
    QList<ctl::Group> groups;
    ctl::Reply led;
    // Kept as a whole reply, since _loaded has to tell a refusal from real values.
    ctl::Reply knob;
    QList<ctl::Source> sources;
};

DevicesPage::DevicesPage(Host& host, QWidget* parent)
    : Page(host, parent), _hand(std::make_unique<Hand>(*this)) {}

DevicesPage::~DevicesPage() = default;

// Must run before the page is shown, hidden or disconnected, as those use the timers. They are
// single-shot and started again once a beat's answer is in, so a slow board does not get questions
// piled up.
void DevicesPage::prepare() {
    for (auto* beat : {&_health, &_connector}) {
        beat->timer = new QTimer(this);
        beat->timer->setSingleShot(true);
    }
    connect(_health.timer, &QTimer::timeout, this, &DevicesPage::_health_tick);
    connect(_connector.timer, &QTimer::timeout, this, &DevicesPage::_connector_tick);
}

// Catches up with what happened before the widgets existed: shows a load error that was kept, or
// draws a load that was stored. Taking the flag with exchange makes sure that load is drawn once.
void DevicesPage::on_built() {
    if (_load_failed) {
        _empty->setText(*_load_failed);
        _empty->show();
    }
    if (!std::exchange(_unshown, false))
        return;
    _shape = _shape_now();
    _rebuild();
}

void DevicesPage::build() {

    const auto scroll = widgets::scrollable(this);
    _scroll = scroll.area;
    layout()->addWidget(scroll.area);
    // The cast is unchecked and holds as long as widgets::scrollable lays its content out in a
    // QVBoxLayout.
    auto* col = static_cast<QVBoxLayout*>(scroll.content->layout());

    _presets = new PresetCard(scroll.content, *this);

    auto* add = new widgets::Card(
        scroll.content, tr("Add a part"),
        tr("Pick what kind of thing it is, then which one you have. The part numbers "
           "are on the product page if you are not sure."));
    _add = new AddForm(add->body(), *this);
    add->grid()->addWidget(_add, 0, 0, 1, 2);

    auto* harness = new widgets::Card(
        scroll.content, tr("On the harness"),
        tr("One of each kind at most. Moving a part to the other pair takes effect at "
           "the next restart, like every change here."));
    _harness = new QWidget(harness->body());
    _harness_col = new QVBoxLayout(_harness);
    _harness_col->setContentsMargins(0, 0, 0, 0);
    _harness_col->setSpacing(dpi::pad(16));
    // First in the column, so it stands above the rows. It is shown or hidden but stays when the
    // rows are deleted.
    _empty = widgets::hint(_harness, tr(NOTHING_FITTED));
    _harness_col->addWidget(_empty);
    harness->grid()->addWidget(_harness, 0, 0, 1, 2);

    col->addWidget(_presets);
    col->addSpacing(dpi::pad(12));
    col->addWidget(add);
    col->addSpacing(dpi::pad(12));
    col->addWidget(harness);
    col->addSpacing(dpi::pad(12));
    _snapshots = new SnapshotCard(scroll.content, *this);
    col->addWidget(_snapshots);
    col->addStretch(1);

    load_builtins(presets::builtin_dir());
    _add->update_button();
}

void DevicesPage::load_builtins(const QString& dir) {
    _presets->set_list(dir.isEmpty() ? QList<presets::Preset>{} : presets::builtins(dir));
}

void DevicesPage::snapshots_changed() {
    // Null until build() has run; a change of snapshots before then needs no refresh here.
    if (_snapshots)
        _snapshots->refresh();
}

// The list holds guarded pointers, and those whose row is gone are left out, so callers can use
// the result without testing for null.
QList<Fitted*> DevicesPage::rows() const {
    QList<Fitted*> out;
    for (const auto& r : _rows)
        if (r)
            out.append(r);
    return out;
}

QList<slots::SlotRow*> DevicesPage::slot_rows() const {
    QList<slots::SlotRow*> out;
    for (const auto& r : _slot_rows)
        if (r)
            out.append(r);
    return out;
}

// ---------------------------------------------------------------- hooks

void DevicesPage::on_connect(const ctl::Identity&) {
    // The card exists just after build(), but the load is started either way and its result is
    // kept for on_built.
    if (_snapshots)
        _snapshots->connected();
    reload();
}

void DevicesPage::on_disconnect() {
    _stop(_health);
    _stop(_connector);
    // An answer to a load asked before this point carries the old number and is dropped, so it
    // cannot fill the page again after the lists are cleared.
    ++_session;
    _health_reading.clear();
    _served.clear();
    if (_add)
        _add->_close_add();
    _clear_rows();
    // Without a shape to compare with, the next load rebuilds the rows, even if the board comes
    // back with the same setup.
    _shape.reset();
    _devices.clear();
    _conflicts.clear();
    _axes.clear();
    _servos.clear();
    _groups.clear();
    _leds = 0;
    _unshown = false;
    _load_failed.reset();
    if (_snapshots)
        _snapshots->disconnected();
    // The placeholder does not exist before build(); the state above had to be cleared in both
    // cases.
    if (!built())
        return;
    _empty->setText(tr("Not connected."));
    _empty->show();
}

void DevicesPage::on_shown() {
    // Asks again after a failed load, as the error text promises. While the link is closed or the
    // console holds the port, the error stays and a later showing tries again.
    if (_load_failed && link().is_open() && !link().console_holds())
        reload();
    if (_snapshots)
        _snapshots->refresh();
    // Two callers (the rail and a completed connect): a running beat is left alone.
    if (_health.state == Beat::stopped)
        _health_tick();
    if (_connector.state == Beat::stopped)
        _connector_tick();
}

// A hidden page asks the board nothing. Stopping also makes an answer still on its way stale, so
// it cannot start the timer again.
void DevicesPage::on_hidden() {
    _stop(_health);
    _stop(_connector);
}

// ---------------------------------------------------------------- loading

void DevicesPage::reload() {
    // Taken now and compared when the answer comes, because a disconnect in between raises the
    // page's own number.
    const quint64 session = _session;
    QPointer<DevicesPage> self(this);
    auto* lk = &link();
    call(
        [lk] {
            using namespace ctl;
            Loaded got;
            // demand throws on a refusal, so one refused list ends the whole load in _load_error,
            // while request hands the refusal back as a reply. That difference decides which verbs
            // a board must know for this page to load.
            got.devices = rows_as<Device>(lk->demand(verb::DEV_LIST).rows);
            got.conflicts = rows_as<Conflict>(lk->demand(verb::DEV_CHECK).rows);
            got.health = health_from(lk->demand(verb::STATUS).rows);
            got.served = served_from(lk->demand(verb::MAP_LIST).rows);
            got.settings = rows_as<Setting>(lk->demand(verb::CFG_LIST).rows);
            // The whole reply is kept for a moment, since both its rows and its fields are needed.
            const Reply axes = lk->demand(verb::AXIS_LIST);
            got.axes = rows_as<Axis>(axes.rows);
            got.axis_fields = axes.fields;
            got.servos = rows_as<Servo>(lk->demand(verb::SERVO_LIST).rows);
            got.groups = rows_as<Group>(lk->demand(verb::SERVO_GROUPS).rows);
            got.led = lk->demand(verb::LED_GET);
            // A refused knob.get only leaves the knob's block out, so it must not end the load.
            got.knob = lk->request(verb::KNOB_GET);
            try {
                got.sources = rows_as<Source>(lk->demand(verb::SERVO_SRCS).rows);
            } catch (const std::exception&) {
                // A firmware without the verb still loads, with nothing to pick from.
            }
            return got;
        },
        [self, session](const Loaded& got) {
            if (self && session == self->_session)
                self->_loaded(got);
        },
        [self, session](const std::exception& e) {
            if (self && session == self->_session)
                self->_load_error(first_line(QString::fromUtf8(e.what())));
        });
}

// The text is kept as well as said: on_built shows it if the widgets come later, and on_shown
// takes it as the sign to load again.
void DevicesPage::_load_error(const QString& error) {
    _load_failed = tr("What is fitted could not be read (%1). It is asked for again "
                      "when this page is shown.")
                       .arg(error);
    say(error, theme::BAD);
    // With parts already known, their rows stay on show and the error is just said. The
    // placeholder is for a page that has nothing to show.
    if (built() && _devices.isEmpty()) {
        _empty->setText(*_load_failed);
        _empty->show();
    }
}

void DevicesPage::_loaded(const Loaded& got) {
    ++_loads;
    _load_failed.reset();
    _devices = got.devices;
    _conflicts = got.conflicts;
    _health_reading = got.health;
    _served = got.served;
    _axes = got.axes;
    _servos = got.servos;
    _groups = got.groups;
    _sources = got.sources;
    // A refusal says nothing about the knob: showing stand-in numbers there would invite an
    // Apply that overwrites what the board really holds.
    _knob = got.knob.ok ? ctl::knob_values(got.knob) : std::nullopt;
    // A missing or unreadable count becomes 0, which means that no strip is fitted.
    _leds = static_cast<int>(ctl::read_int(got.led.value(0)).value_or(0));
    // If the field is missing or is no number, the span held so far stays in force.
    if (got.axis_fields.size() >= 2)
        if (const auto span = ctl::read_int(got.axis_fields[1]))
            _min_span = static_cast<int>(*span);
    _settings_for.clear();
    // A setting without an owner belongs to no part's row, so it is left out.
    for (const auto& s : got.settings)
        if (!s.owner.isEmpty())
            _settings_for.append(s);

    if (!built()) {
        // Everything is stored by now except the drawing, which on_built does when it finds this
        // flag.
        _unshown = true;
        return;
    }
    // A load follows every change made here (an apply, a restore): the "before" snapshot it
    // kept joins the list.
    _snapshots->refresh();
    const Shape shape = _shape_now();
    // Rows updated in place keep their widgets, and so the focus and what is being typed. With no
    // rows at all a rebuild is wanted even for an equal shape: it puts the "nothing fitted" text
    // back where a load error may have stood.
    if (_shape && *_shape == shape && (!rows().isEmpty() || !slot_rows().isEmpty())) {
        _refresh();
        return;
    }
    _shape = shape;
    _rebuild();
}

// Holds what decides which rows exist and how they are built, not the readings inside them. Moving
// a part from bus 1 to bus 2 or an input from pedal to stick changes the shape; a new health
// reading does not.
DevicesPage::Shape DevicesPage::_shape_now() const {
    Shape s;
    for (const auto& d : _devices)
        if (d.chosen)
            s.parts.append({d.cls_, d.id, d.bus});
    for (const auto& a : _axes)
        if (a.fitted())
            s.axes.append({a.channel, a.shape});
    // Unused outputs are listed too, so an output that goes from "off" to a source changes the
    // shape and gets its row.
    for (const auto& o : _servos)
        s.outputs.append({o.channel, o.source, o.group});
    s.strip = _leds > 0;
    return s;
}

// Deletes at once, which also takes the rows out of their layout before new ones are added. A
// pointer whose row has already gone is null, and deleting null does nothing.
void DevicesPage::_clear_rows() {
    for (const auto& r : _rows)
        delete r.data();
    for (const auto& r : _slot_rows)
        delete r.data();
    _rows.clear();
    _slot_rows.clear();
}

void DevicesPage::_rebuild() {
    // Where the view stood, as the fraction of the content above its top.
    auto* bar = _scroll->verticalScrollBar();
    // The content's full height is the bar's maximum plus one page. At value 250 with maximum 600
    // and page 400 the fraction is 0.25; if the maximum then grows to 800, the view returns to
    // 0.25 of 1200, which is 300.
    const int total = bar->maximum() + bar->pageStep();
    const double top = total > 0 ? double(bar->value()) / total : 0.0;

    _clear_rows();
    const bool any_part = std::any_of(_devices.begin(), _devices.end(),
                                      [](const ctl::Device& d) { return d.chosen; });
    _empty->setText(tr(NOTHING_FITTED));
    // Judged by the parts alone at first; slot rows are counted further down, and one of them is
    // enough to hide the text.
    _empty->setVisible(!any_part);
    for (const auto& d : _devices) {
        if (!d.chosen)
            continue;
        auto* row = new Fitted(_harness, *this, d);
        row->report(state_of(d.cls_, _health_reading));
        row->serving(groups_for(d.cls_, _served));
        QList<ctl::Setting> owned;
        // Settings are matched by class, not by id, which is enough since one part of a class is
        // fitted at most.
        for (const auto& s : _settings_for)
            if (s.owner == d.cls_)
                owned.append(s);
        row->settings(owned);
        // Without values read from the board the knob's block is left out.
        if (d.cls_ == QLatin1String("knob") && _knob)
            row->knob(*_hand, _knob->speed, _knob->deadband);
        _harness_col->addWidget(row);
        _rows.append(row);
    }

    // Slot rows go below the parts, in the order of the calls that follow: outputs, strip, inputs.
    // They are kept in a list of their own because the connector beat refreshes just these.
    const auto add_slot = [this](slots::SlotRow* row) {
        _harness_col->addWidget(row);
        _slot_rows.append(row);
    };
    for (const auto& o : _servos) {
        if (o.source == QLatin1String("off"))
            continue;
        // An output whose group the board did not list cannot be drawn sensibly.
        const auto g = std::find_if(_groups.begin(), _groups.end(),
                                    [&](const ctl::Group& x) { return x.index == o.group; });
        if (g != _groups.end())
            add_slot(new slots::SignalRow(_harness, *_hand, o, *g, _sources));
    }
    if (_leds > 0)
        add_slot(new slots::StripRow(_harness, *_hand, _leds));
    for (const auto& a : _axes)
        if (a.fitted())
            add_slot(new slots::AxisRow(_harness, *_hand, a, _min_span));
    if (!_rows.isEmpty() || !_slot_rows.isEmpty())
        _empty->hide();

    // Comes after the rows are made, since it hands the warnings to the rows in the list.
    _clashes();

    // Once the new rows are laid out, put the view back where it was, so a redraw does not jump.
    QPointer<QScrollArea> area(_scroll);
    QTimer::singleShot(0, this, [area, top] {
        if (!area)
            return;
        auto* b = area->verticalScrollBar();
        // Before the layout has run the bar would still have its old range, and setValue would
        // clamp the position to that.
        b->setValue(static_cast<int>(std::lround(top * (b->maximum() + b->pageStep()))));
    });

    _add->update_button();
    // The open form may still offer a part or a pin that this load shows as taken, so it is filled
    // again.
    if (_add->is_open())
        _add->_open_add();
}

// Used when the shape is unchanged. Settings and knob values are handed to a row in _rebuild, not
// here.
void DevicesPage::_refresh() {
    for (auto* row : rows()) {
        row->report(state_of(row->dev().cls_, _health_reading));
        row->serving(groups_for(row->dev().cls_, _served));
    }
    for (auto* r : slot_rows()) {
        if (auto* a = qobject_cast<slots::AxisRow*>(r)) {
            for (const auto& x : _axes)
                if (x.channel == a->channel())
                    a->refresh(x);
        } else if (auto* s = qobject_cast<slots::SignalRow*>(r)) {
            for (const auto& o : _servos) {
                if (o.channel != s->channel())
                    continue;
                // Starts from the group the row already has, so an output whose group is missing
                // from this load keeps the last known one.
                ctl::Group g = s->group();
                for (const auto& x : _groups)
                    if (x.index == o.group)
                        g = x;
                s->refresh(o, g);
            }
        }
    }
    _clashes();
}

void DevicesPage::_clashes() {
    // Counts the different systems among the chosen parts; a part that names none is not counted.
    // Two or more give every part's row the same note.
    QStringList systems;
    for (const auto& d : _devices)
        if (d.chosen && !d.system.isEmpty() && !systems.contains(d.system))
            systems.append(d.system);
    const QString note = systems.size() >= 2 ? tr(TWO_CARS) : QString();
    // Both sides of a conflict get it: one between ids 3 and 7 goes to both rows. Rows without a
    // conflict are called too, with an empty list, so they learn that an earlier one is over.
    for (auto* row : rows()) {
        QList<ctl::Conflict> mine;
        for (const auto& c : _conflicts)
            if (c.a == row->dev().id || c.b == row->dev().id)
                mine.append(c);
        row->clashes(mine, note);
    }
}

void DevicesPage::cut_off() {
    // Counts as a change although its outcome is unknown, because the board may have taken part of
    // it. The reload then shows what the board really holds.
    app().changed(tr("a change cut off on its way"));
    say(tr("The change was cut off on its way to the board, which may hold part of "
           "it. My setup was read again from the board."),
        BAD);
    reload();
}

// ---------------------------------------------------------------- pick

void DevicesPage::pick(const QString& cls, const QString& ident, const QString& bus) {
    QPointer<DevicesPage> self(this);
    auto* lk = &link();
    // A plain request: a refusal is an answer to show, not a failure.
    call(
        [lk, cls, ident, bus] {
            return lk->request(ctl::verb::DEV_PICK, {cls, ident, bus});
        },
        [self, cls](const ctl::Reply& r) {
            if (!self)
                return;
            // A refusal is shown with the class in front, and the setup is neither marked as
            // changed nor loaded again.
            if (!r.ok) {
                self->say(cls + QStringLiteral(": ") + r.error().value_or(QString()), BAD);
                return;
            }
            QString text = tr("%1 set — Save and restart to bind it.").arg(cls);
            // The second field is a remark from the board; value() gives an empty text when it is
            // missing, and then no brackets are added.
            const QString note = r.fields.value(1);
            if (!note.isEmpty())
                text += QStringLiteral(" (") + note + QLatin1Char(')');
            self->app().changed(text);
            self->say(text, GOOD);
            self->reload();
        },
        app().fail_or_cut_off([self] {
            if (self)
                self->cut_off();
        }));
}

// ---------------------------------------------------------------- beats

void DevicesPage::_stop(BeatState& beat) {
    beat.timer->stop();
    // An answer asked for under the old number finds that it no longer matches and does nothing.
    // Stopping the timer alone would not be enough, as that answer would start it again.
    ++beat.generation;
    beat.state = Beat::stopped;
}

// The state matters as much as the timer: on_shown starts a beat just when it is stopped, so one
// that waits or asks is not started twice.
void DevicesPage::_wait(BeatState& beat, int period) {
    beat.state = Beat::waiting;
    beat.timer->start(period);
}

void DevicesPage::_health_tick() {
    _health.timer->stop();
    // With no link, or with the port held by the console, this round asks nothing but the beat
    // goes on, so it picks up by itself when the port is free.
    if (!link().is_open() || link().console_holds()) {
        _wait(_health, HEALTH_PERIOD_MS);
        return;
    }
    _health.state = Beat::asking;
    const quint64 gen = _health.generation;
    QPointer<DevicesPage> self(this);
    auto* lk = &link();
    // The part list is not asked again: rows redrawn under a hand reaching for a button would
    // move the button. Health, though, must show within a second.
    call(
        [lk] {
            Health h = health_from(lk->demand(ctl::verb::STATUS).rows);
            return std::make_pair(h, served_from(lk->demand(ctl::verb::MAP_LIST).rows));
        },
        [self, gen](const std::pair<Health, Served>& got) {
            if (!self || gen != self->_health.generation)
                return;
            // Kept in the page as well, so rows built later start from this reading and not from
            // that of the last load.
            self->_health_reading = got.first;
            self->_served = got.second;
            // Takes the rows as they are when the answer comes, so rows rebuilt while the board
            // was asked get the reading too.
            for (auto* row : self->rows()) {
                row->report(state_of(row->dev().cls_, got.first));
                row->serving(groups_for(row->dev().cls_, got.second));
            }
            // The period starts after the answer, so the time between two questions is the period
            // plus the time the board took.
            self->_wait(self->_health, HEALTH_PERIOD_MS);
        },
        // Silent: the next period asks again.
        [self, gen](const std::exception&) {
            if (self && gen == self->_health.generation)
                self->_wait(self->_health, HEALTH_PERIOD_MS);
        });
}

void DevicesPage::_connector_tick() {
    _connector.timer->stop();
    // Remembers the rows that were there when the question was asked. A load may replace them
    // before the answer comes, and the guarded pointers then turn null.
    QList<QPointer<slots::SlotRow>> found;
    bool want_axes = false, want_servos = false;
    // Asks just for the lists that have a row on the page: with inputs fitted but no outputs, the
    // output list is not requested. The strip has nothing to follow here and is passed over.
    for (auto* r : slot_rows()) {
        if (qobject_cast<slots::AxisRow*>(r))
            want_axes = true;
        else if (qobject_cast<slots::SignalRow*>(r))
            want_servos = true;
        else
            continue;
        found.append(r);
    }
    if (found.isEmpty() || !link().is_open() || link().console_holds()) {
        _wait(_connector, AXIS_PERIOD_MS);
        return;
    }
    _connector.state = Beat::asking;
    const quint64 gen = _connector.generation;
    QPointer<DevicesPage> self(this);
    auto* lk = &link();
    using Lists = std::pair<std::optional<QList<ctl::Axis>>, std::optional<QList<ctl::Servo>>>;
    // An empty optional means the list was not asked for, which differs from a list that came back
    // empty: the page's own copy is replaced just in the second case.
    call(
        [lk, want_axes, want_servos] {
            Lists got;
            if (want_axes)
                got.first = ctl::rows_as<ctl::Axis>(lk->demand(ctl::verb::AXIS_LIST).rows);
            if (want_servos)
                got.second = ctl::rows_as<ctl::Servo>(lk->demand(ctl::verb::SERVO_LIST).rows);
            return got;
        },
        [self, gen, found](const Lists& got) {
            if (!self || gen != self->_connector.generation)
                return;
            // The add form works out the free pins from these lists, so they are kept as fresh as
            // the rows.
            if (got.first)
                self->_axes = *got.first;
            if (got.second)
                self->_servos = *got.second;
            for (const auto& r : found) {
                if (!r)
                    continue; // rebuilt away meanwhile
                if (auto* a = qobject_cast<slots::AxisRow*>(r.data()); a && got.first) {
                    for (const auto& x : *got.first)
                        if (x.channel == a->channel())
                            a->refresh(x);
                } else if (auto* s = qobject_cast<slots::SignalRow*>(r.data()); s && got.second) {
                    // This beat does not ask for the groups, so the row is given back the group it
                    // already has.
                    for (const auto& o : *got.second)
                        if (o.channel == s->channel())
                            s->refresh(o, s->group());
                }
            }
            self->_wait(self->_connector, AXIS_PERIOD_MS);
        },
        [self, gen](const std::exception&) {
            // A failed round changes nothing on the page and says nothing; the next one asks
            // again.
            if (self && gen == self->_connector.generation)
                self->_wait(self->_connector, AXIS_PERIOD_MS);
        });
}

} // namespace pages
