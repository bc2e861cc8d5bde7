#include "general_page.h"

#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pages {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;

const QString DASH = QStringLiteral("—");

// Telemetry state word and power stage word to status kind; other words are "muted".
const QHash<QString, QString> LINK = {{"offline", MUTED}, {"stale", WARN}, {"live", GOOD}};
const QHash<QString, QString> POWER = {{"AWAKE", GOOD}, {"DARK", WARN}, {"OFF", MUTED}};

// The readings each poll refreshes, by where they stand.
const QStringList IO_METRICS = {"ma"};
const QStringList INPUT_METRICS = {"adc1", "adc2", "pwm1", "pwm2"};
const QStringList STATUS_METRICS = {"v12", "v5", "vdda"};
const QStringList RUNNING_KEYS = {"link", "power", "pump", "ign", "selftest", "alerts"};
const QStringList BUS_KEYS = {"can1", "can2", "lin"};

// What a reading that has stopped coming says of itself.
QString age_text(qint64 age_ms) {
    const qint64 s = std::max<qint64>(0, age_ms / 1000);
    if (s < 120)
        return QCoreApplication::translate("pages::GeneralPage", "Last read %1 s ago.").arg(s);
    return QCoreApplication::translate("pages::GeneralPage", "Last read %1 min ago.").arg(s / 60);
}

// Field `i` of `key`, else `def`: a field that is there but empty reads as empty.
QString field(const GeneralPage::Table& t, const QString& key, int i, const QString& def) {
    const auto it = t.constFind(key);
    if (it == t.constEnd() || i >= it->size())
        return def;
    return it->at(i);
}

} // namespace

void GeneralPage::build() {
    _timer = new QTimer(this);
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &GeneralPage::_tick);
    _fresh_timer = new QTimer(this);
    _fresh_timer->setSingleShot(true);
    connect(_fresh_timer, &QTimer::timeout, this, &GeneralPage::check_fresh);
    _uptime.start();

    const auto scroll = widgets::scrollable(this);
    layout()->addWidget(scroll.area);
    auto* col = static_cast<QVBoxLayout*>(scroll.content->layout());

    auto* supply =
        new widgets::Card(scroll.content, tr("Supply"),
                          tr("What the connector is handing out. An empty current is not "
                             "a zero one: it means the sense amplifier is off and nobody "
                             "is measuring."));
    _supply = new widgets::MetricGrid(supply->body(), {{"v12", tr("12 V rail"), ""},
                                                       {"ma", tr("12 V draw"), "mA"},
                                                       {"v5", tr("5 V rail"), ""},
                                                       {"vdda", tr("board supply"), "mV"}});
    _note = new widgets::Wrapped(supply->body(), QStringLiteral("PanelMuted"), QString(),
                                 dpi::pad(700));
    supply->grid()->addWidget(_supply, 0, 0, 1, 2);
    supply->grid()->addWidget(_note, 1, 0, 1, 2);
    _note->hide();

    auto* inputs = new widgets::Card(
        scroll.content, tr("Live inputs"),
        tr("The two analog pins and the servo outputs, as the board reads them right "
           "now."));
    _inputs = new widgets::MetricGrid(inputs->body(), {{"adc1", tr("analog in 1"), "mV"},
                                                       {"adc2", tr("analog in 2"), "mV"},
                                                       {"pwm1", tr("servo out 1"), "µs"},
                                                       {"pwm2", tr("servo out 2"), "µs"}});
    inputs->grid()->addWidget(_inputs, 0, 0, 1, 2);

    auto* running = new widgets::Card(scroll.content, tr("Running state"),
                                      tr("Where the board is in its own power sequence, and what "
                                         "the rig on the end of it is doing."));
    _running = new widgets::Readout(running->body(),
                                    {{"link", tr("Telemetry")},
                                     {"power", tr("Power stage")},
                                     {"pump", tr("Cluster pump")},
                                     {"ign", tr("Ignition")},
                                     {"selftest", tr("Self-test")},
                                     {"alerts", tr("Alerts on panel")}},
                                    2);
    running->grid()->addWidget(_running, 0, 0, 1, 2);

    auto* buses =
        new widgets::Card(scroll.content, tr("Buses"),
                          tr("The three wires on the connector. CAN1 is only a bus at all "
                             "once provisioning has freed its receive pin."));
    _buses = new widgets::Readout(
        buses->body(), {{"can1", tr("CAN1")}, {"can2", tr("CAN2")}, {"lin", tr("LIN")}}, 1);
    buses->grid()->addWidget(_buses, 0, 0, 1, 2);
    // The board's own state words ("live", "AWAKE", "normal") are shown as it sends them.
    for (const char* key : {"link", "power", "pump", "ign"})
        _running->value(key)->setProperty("their_words", true);
    for (const char* key : {"can1", "can2"})
        _buses->value(key)->setProperty("their_words", true);

    const QList<widgets::Card*> cards{supply, inputs, running, buses};
    for (int i = 0; i < cards.size(); ++i) {
        col->addWidget(cards[i]);
        if (i + 1 < cards.size())
            col->addSpacing(dpi::pad(12));
    }
    col->addStretch(1);
}

// ---------------------------------------------------------------- hooks

void GeneralPage::on_connect(const ctl::Identity&) {
    // The window shows the front page right after the connect hooks; that starts the poll.
}

void GeneralPage::on_disconnect() {
    _stop();
    // What was read belonged to that connection.
    for (Fresh* f : {&_io, &_status}) {
        _look(*f, -1);
        f->at = -1;
        f->stale = false;
    }
    _axes.clear();
    _supply->blank();
    _inputs->blank();
    // A travel belongs to the pedal of that connection.
    for (const auto& key : {QStringLiteral("adc1"), QStringLiteral("adc2")})
        _inputs->set(key, DASH, MUTED, QStringLiteral("mV"));
    _running->blank();
    _buses->blank();
    _note->clear();
    _note->hide();
}

void GeneralPage::on_shown() {
    // Two callers (the rail and a completed connect): a running poll is left alone.
    if (_poll == Poll::stopped) {
        _shown_at = _now();
        _read_axes();
        _tick();
    }
    _arm_fresh();
}

void GeneralPage::_read_axes() {
    if (!link().is_open() || link().console_holds())
        return;
    const quint64 gen = _generation;
    QPointer<GeneralPage> self(this);
    auto* lk = &link();
    // Without them the inputs read in millivolts alone, as before; nothing to say.
    call([lk] { return ctl::rows_as<ctl::Axis>(lk->demand(ctl::verb::AXIS_LIST).rows); },
         [self, gen](const QList<ctl::Axis>& axes) {
             if (self && gen == self->_generation)
                 self->_axes = axes;
         },
         [](const std::exception&) {});
}

// Millivolts always; where a pedal or lever is fitted, also where it sits on its travel,
// as My setup's bar shows it.
void GeneralPage::_show_adc(const QString& key, int channel, int mv) {
    for (ctl::Axis a : _axes) {
        if (a.channel != channel || !a.fitted())
            continue;
        a.now_mv = mv;
        const auto pct = static_cast<long long>(std::nearbyint(ctl::along(a)));
        _inputs->set(key, QString::number(mv), MUTED, QStringLiteral("mV  ·  %1 %").arg(pct));
        return;
    }
    _inputs->set(key, QString::number(mv), MUTED, QStringLiteral("mV"));
}

void GeneralPage::on_hidden() {
    _stop();
}

// ---------------------------------------------------------------- status poll

void GeneralPage::_stop() {
    _timer->stop();
    _fresh_timer->stop();
    ++_generation;
    _poll = Poll::stopped;
}

void GeneralPage::_schedule() {
    _poll = Poll::waiting;
    _timer->start(STATUS_PERIOD_MS);
}

void GeneralPage::_tick() {
    _timer->stop();
    if (!link().is_open() || link().console_holds()) {
        _schedule();
        return;
    }
    _poll = Poll::asking;
    const quint64 gen = _generation;
    QPointer<GeneralPage> self(this);
    auto* lk = &link();
    call([lk] { return lk->demand(ctl::verb::STATUS).rows; },
         [self, gen](const ctl::Rows& rows) {
             if (!self || gen != self->_generation)
                 return;
             self->apply_status(table(rows));
             self->_schedule();
         },
         // A failed or refused status is silent: the page keeps its values and asks again.
         [self, gen](const std::exception&) {
             if (!self || gen != self->_generation)
                 return;
             self->_schedule();
         });
}

GeneralPage::Table GeneralPage::table(const ctl::Rows& rows) {
    Table t;
    for (const auto& [key, fields] : ctl::pairs(rows))
        t.insert(key, fields);
    return t;
}

void GeneralPage::apply_status(const Table& s) {
    const QString link_word = field(s, "link", 0, DASH);
    _running->set("link", link_word, LINK.value(link_word, MUTED));

    const QString power = field(s, "power", 0, DASH);
    _running->set("power", power, POWER.value(power, MUTED));

    const QString pump = field(s, "pump", 0, DASH);
    _running->set("pump", pump, pump == QLatin1String("running") ? GOOD : MUTED);

    const QString ign_now = field(s, "ign", 0, {});
    const QString ign_next = field(s, "ign", 1, {});
    QString ign = field(s, "ign", 0, DASH);
    if (!ign_next.isEmpty() && ign_next != ign_now)
        ign += QStringLiteral(" → ") + ign_next;
    const bool ign_off = ign_now == QLatin1String("OFF") || ign_now.isEmpty() || ign_now == DASH;
    _running->set("ign", ign, ign_off ? MUTED : GOOD);

    const bool testing = field(s, "selftest", 0, {}) == QLatin1String("1");
    _running->set("selftest", testing ? tr("running") : tr("idle"), testing ? WARN : MUTED);

    const QString alerts = field(s, "alerts", 0, QStringLiteral("0"));
    _running->set("alerts", alerts,
                  alerts == QLatin1String("0") || alerts.isEmpty() ? MUTED : WARN);

    // A board that does not send the key counts as ready.
    const bool can1_ready = field(s, "can1.ready", 0, QStringLiteral("1")) == QLatin1String("1");
    const QString can1 = field(s, "can1", 0, DASH);
    _buses->set("can1", can1_ready ? can1 : tr("%1  (pin not freed)").arg(can1),
                !can1_ready                       ? BAD
                : can1 == QLatin1String("normal") ? GOOD
                                                  : MUTED);

    const QString can2 = field(s, "can2", 0, DASH);
    _buses->set("can2", can2, can2 == QLatin1String("normal") ? GOOD : MUTED);

    const bool lin = field(s, "lin", 0, {}) == QLatin1String("1");
    _buses->set("lin", lin ? tr("normal") : tr("off"), lin ? GOOD : MUTED);

    const bool v12 = field(s, "rail.12v", 0, {}) == QLatin1String("1");
    const QString fault = field(s, "rail.12v.fault", 0, QStringLiteral("0"));
    const bool faulted = !(fault == QLatin1String("0") || fault.isEmpty());
    _supply->set("v12", v12 ? tr("ON") : tr("OFF"), faulted ? BAD : v12 ? GOOD : MUTED);

    const bool v5 = field(s, "rail.5v", 0, {}) == QLatin1String("1");
    const bool tripped = field(s, "rail.5v", 1, QStringLiteral("0")) == QLatin1String("1");
    _supply->set("v5", v5 ? tr("ON") : tr("OFF"), tripped ? BAD : v5 ? GOOD : MUTED);

    _supply->set("vdda", field(s, "vdda", 0, DASH), MUTED, QStringLiteral("mV"));

    QStringList notes;
    if (fault == QLatin1String("1"))
        notes.append(tr("The 12 V rail is in a fault and cooling down."));
    else if (fault == QLatin1String("2"))
        notes.append(tr("The 12 V rail faulted and is latched off."));
    if (tripped)
        notes.append(tr("The 5 V eFuse has tripped — check what is on pin 13."));
    // The key's presence alone says the switch reads a voltage with the rail off.
    if (s.contains(QStringLiteral("rail.12v.switch")))
        notes.append(tr("The 12 V switch reads %1 mV with the rail off, which means "
                        "something is back-feeding it.")
                         .arg(field(s, "rail.12v.switch", 0, {})));
    if (!can1_ready)
        notes.append(tr("CAN1 is dead on this unit: nSWBOOT0 was never cleared, so the "
                        "receive pin is still the boot pin. Anything placed on that "
                        "pair is silent."));
    _note->setText(notes.join(QStringLiteral("  ")));
    // An empty note takes no room under the metrics.
    _note->setVisible(!notes.isEmpty());
    _refreshed(_status);
}

// ---------------------------------------------------------------- live readings

void GeneralPage::on_io(const ctl::Io& io) {
    // The status answer never touches the draw, and a reading touches nothing else.
    if (!io.ma)
        _supply->set("ma", DASH, MUTED);
    else
        _supply->set("ma", QString::number(*io.ma), io.has(ctl::F_12V) ? GOOD : MUTED);
    _show_adc(QStringLiteral("adc1"), 0, io.adc1_mv);
    _show_adc(QStringLiteral("adc2"), 1, io.adc2_mv);
    _inputs->set("pwm1", QString::number(io.pwm1_us), MUTED);
    _inputs->set("pwm2", QString::number(io.pwm2_us), MUTED);
    _refreshed(_io);
}

// ---------------------------------------------------------------- freshness

qint64 GeneralPage::_now() const {
    return _clock ? _clock() : _uptime.elapsed();
}

void GeneralPage::_refreshed(Fresh& f) {
    f.at = _now();
    if (f.stale) {
        f.stale = false;
        _look(f, -1); // the values were set live just now; the muted look and the age go
    }
    _arm_fresh();
}

void GeneralPage::check_fresh() {
    const qint64 now = _now();
    for (Fresh* f : {&_io, &_status}) {
        if (f->at < 0)
            continue;
        if (!f->stale && now - std::max(f->at, _shown_at) >= f->limit_ms)
            f->stale = true;
        if (f->stale)
            _look(*f, now - f->at);
    }
    _arm_fresh();
}

void GeneralPage::_arm_fresh() {
    // Only while the polls run (the page in front, a board connected) can a reading go stale.
    if (_poll == Poll::stopped) {
        _fresh_timer->stop();
        return;
    }
    const qint64 now = _now();
    qint64 next = -1;
    for (const Fresh* f : {&_io, &_status}) {
        if (f->at < 0)
            continue;
        // A live reading is due when it would go stale; a stale one when its age, in whole
        // seconds, next changes.
        const qint64 due =
            f->stale ? 1000 - (now - f->at) % 1000 : std::max(f->at, _shown_at) + f->limit_ms - now;
        next = next < 0 ? due : std::min(next, due);
    }
    if (next < 0)
        _fresh_timer->stop();
    else
        _fresh_timer->start(static_cast<int>(std::clamp<qint64>(next, 0, 60'000)));
}

// `age_ms` below 0: live again (the page has set the values and their kinds itself).
void GeneralPage::_look(const Fresh& f, qint64 age_ms) {
    const bool stale = age_ms >= 0;
    const QString tip = stale ? age_text(age_ms) : QString();
    const auto metrics = [&](widgets::MetricGrid* grid, const QStringList& keys) {
        for (const QString& key : keys) {
            widgets::Metric* m = grid->metric(key);
            // The muted kind, and more: a muted live value is drawn in the text colour.
            if (stale)
                theme::set_role(m->value(), "BigMuted");
            m->setToolTip(tip);
        }
    };
    const auto readout = [&](widgets::Readout* r, const QStringList& keys) {
        for (const QString& key : keys) {
            if (stale && r->dot(key)->kind() != MUTED)
                r->set(key, r->value(key)->text(), MUTED);
            theme::set_role(r->value(key), stale ? "ValueMuted" : "Value");
            for (QWidget* part :
                 {static_cast<QWidget*>(r->caption(key)), static_cast<QWidget*>(r->dot(key)),
                  static_cast<QWidget*>(r->value(key))})
                part->setToolTip(tip);
        }
    };
    if (&f == &_io) {
        metrics(_supply, IO_METRICS);
        metrics(_inputs, INPUT_METRICS);
    } else {
        metrics(_supply, STATUS_METRICS);
        readout(_running, RUNNING_KEYS);
        readout(_buses, BUS_KEYS);
    }
}

} // namespace pages
