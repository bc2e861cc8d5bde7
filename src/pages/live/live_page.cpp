#include "live_page.h"

#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <algorithm>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace pages {

namespace {
using theme::BAD;
using theme::GOOD;
using theme::MUTED;
using theme::WARN;

const QString STATUS = QStringLiteral("status");
const QString LIGHTS = QStringLiteral("lights");

QLabel* plain_label(QWidget* parent, const char* role, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

// A label `chars` characters wide in the font its role gives it.
void chars_wide(QLabel* l, int chars) {
    l->ensurePolished();
    l->setFixedWidth(l->fontMetrics().horizontalAdvance(QLatin1Char('0')) * chars +
                     l->contentsMargins().left() + l->contentsMargins().right());
}

// A caption at least `chars` characters wide, and wider where a language's words need it: the
// grid's column then takes the widest, so the sliders beside the captions still line up.
void at_least_chars_wide(QLabel* l, int chars) {
    chars_wide(l, chars);
    const int least = l->width();
    l->setMinimumWidth(std::max(least, l->sizeHint().width()));
    l->setMaximumWidth(QWIDGETSIZE_MAX);
}

// Everything a card holds goes into one layout spanning its body's width.
QVBoxLayout* column_of(widgets::Card* card) {
    auto* col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    card->grid()->addLayout(col, 0, 0, 1, 2);
    return col;
}

// Or a grid of its own, for a card laid out in rows; `stretch` is the column that takes what is
// left over.
QGridLayout* grid_of(widgets::Card* card, int h_gap, int v_gap, int stretch) {
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(dpi::pad(h_gap));
    grid->setVerticalSpacing(dpi::pad(v_gap));
    grid->setColumnStretch(stretch, 1);
    card->grid()->addLayout(grid, 0, 0, 1, 2);
    return grid;
}

// A caption of the telemetry's tables (gauges, choices, bits, buttons) in the window's language;
// the tables are the telem module's, and so is the context their captions are translated in.
QString telem_text(const QString& caption) {
    return QCoreApplication::translate("telem", caption.toUtf8().constData());
}

// `w` in a layout of its own, so its grid cell keeps space around it (design pixels).
QHBoxLayout* padded(QWidget* w, int left, int top, int right, int bottom) {
    auto* cell = new QHBoxLayout();
    cell->setContentsMargins(dpi::margins(left, top, right, bottom));
    cell->addWidget(w);
    return cell;
}

} // namespace

void LivePage::prepare() {
    _send_job = new QTimer(this);
    _send_job->setSingleShot(true);
    _send_job->setTimerType(Qt::PreciseTimer);
    connect(_send_job, &QTimer::timeout, this, [this] { _tick(); });
    // The `pad` poll runs from connect, built or not: the lamps' state is
    // ready when the page is first opened.
    _pad_job = new QTimer(this);
    _pad_job->setSingleShot(true);
    connect(_pad_job, &QTimer::timeout, this, [this] { _poll_pad(); });
}

void LivePage::on_built() {
    _paint_lamps(_panel.keys());
}

void LivePage::build() {

    const widgets::Scroll scroll = widgets::scrollable(this);
    layout()->addWidget(scroll.area);
    auto* col = static_cast<QVBoxLayout*>(scroll.content->layout());
    QWidget* host = scroll.content;
    const QList<QWidget*> cards = {
        _drive_card(host),
        _drivetrain_card(host),
        _gauges_card(host),
        _bits_card(host, tr("Warnings"),
                   tr("One at a time is how you find out what a panel actually draws "
                      "for it. Several at once is how you find out whether it can "
                      "show them all."),
                   STATUS, telem::WARNINGS, true),
        _bits_card(host, tr("Exterior lights"), {}, LIGHTS, telem::LIGHTS, false),
        _cluster_card(host),
        _inputs_card(host),
    };
    for (int i = 0; i < cards.size(); ++i) {
        col->addWidget(cards[i]);
        if (i + 1 < cards.size())
            col->addSpacing(dpi::pad(12));
    }
    col->addStretch(1);
}

// ---------------------------------------------------------------- cards

QWidget* LivePage::_drive_card(QWidget* parent) {
    auto* card = new widgets::Card(
        parent, tr("Drive the board"),
        tr("This writes the same telemetry line a game writes. While it is on, "
           "whatever your game is sending is being overwritten — and the board cannot "
           "tell the two apart, which is the point."));
    QWidget* body = card->body();
    auto* col = column_of(card);
    auto* row = new QHBoxLayout();
    row->setSpacing(0);
    _drive = new QPushButton(tr("Start driving"), body);
    _drive->setObjectName(QStringLiteral("drive"));
    theme::set_role(_drive, "Accent");
    _drive->setCursor(Qt::PointingHandCursor);
    connect(_drive, &QPushButton::clicked, this, [this] { toggle(); });
    _dot = new widgets::Dot(body, MUTED);
    _state = plain_label(body, "Panel", tr("not driving"));
    row->addWidget(_drive);
    row->addSpacing(dpi::pad(14));
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(7));
    row->addWidget(_state);
    row->addStretch(1);
    col->addLayout(row);
    col->addSpacing(dpi::pad(12));
    _wire = plain_label(body, "Value");
    // The line itself, as the board reads it.
    _wire->setProperty("their_words", true);
    _wire->setWordWrap(true);
    _wire->setMaximumWidth(dpi::pad(760));
    _wire->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    _wire->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(_wire);
    return card;
}

QWidget* LivePage::_drivetrain_card(QWidget* parent) {
    auto* card = new widgets::Card(
        parent, tr("Drivetrain"),
        tr("Emulated hands the gearbox to the lever: it picks P, R, N and D over there "
           "and the gear here stops mattering."));
    QWidget* body = card->body();
    auto* col = column_of(card);
    const auto choices = [](const QList<telem::Choice>& table) {
        widgets::Segment::Options o;
        for (const auto& c : table)
            o.append({telem_text(c.caption), c.sent});
        return o;
    };
    widgets::Segment::Options gears;
    for (const QString& g : telem::GEARS)
        gears.append({g, g});
    widgets::Segment::Options units;
    for (const auto& u : telem::UNITS)
        units.append({telem_text(u.caption), QString::number(u.sent)});
    struct Row {
        QString caption;
        QString field;
        widgets::Segment::Options options;
        QString now;
    };
    const QList<Row> rows = {
        {tr("IGNITION"), QStringLiteral("ign"), choices(telem::IGNITION), telem.ign},
        {tr("GEAR"), QStringLiteral("gear"), gears, telem.gear},
        {tr("GEARBOX"), QStringLiteral("gearmode"), choices(telem::GEAR_MODES), telem.gearmode},
        {tr("THEME"), QStringLiteral("theme"), choices(telem::THEMES), telem.theme},
        {tr("UNITS"), QStringLiteral("units"), units, QString::number(telem.units)},
    };
    for (const Row& r : rows) {
        col->addSpacing(dpi::pad(8));
        col->addWidget(plain_label(body, "Caption", r.caption));
        col->addSpacing(dpi::pad(2));
        auto* seg = new widgets::Segment(body, r.options,
                                         [this, f = r.field](const QString& v) { _pick(f, v); });
        seg->setObjectName(r.field);
        seg->set(r.now);
        _segments.insert(r.field, seg);
        col->addWidget(seg);
    }
    return card;
}

QWidget* LivePage::_gauges_card(QWidget* parent) {
    auto* card = new widgets::Card(
        parent, tr("Gauges"),
        tr("Sweep moves one between its ends while you work on something else. "
           "Several at once is the point: a panel with everything moving is where a "
           "fault that only shows under load turns up."));
    QWidget* body = card->body();
    auto* grid = grid_of(card, 0, 0, 1);
    int r = 0;
    for (const telem::Gauge& g : telem::GAUGES) {
        const QString name = telem_text(g.caption);
        auto* caption = plain_label(body, "Panel", name);
        caption->setContentsMargins(0, dpi::pad(2), 0, dpi::pad(2));
        at_least_chars_wide(caption, 20);
        auto* slider = new QSlider(Qt::Horizontal, body);
        slider->setObjectName(QStringLiteral("scale_") + g.key);
        slider->setAccessibleName(name);
        slider->setRange(g.lowest, g.highest);
        slider->setValue(telem.values.value(g.key, g.def));
        auto* value = plain_label(body, "Value", QString::number(slider->value()));
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        chars_wide(value, 7);
        auto* sweep = new QCheckBox(tr("Sweep"), body);
        sweep->setObjectName(QStringLiteral("sweep_") + g.key);
        connect(slider, &QSlider::valueChanged, this,
                [this, key = g.key](int v) { _scaled(key, v); });
        grid->addWidget(caption, r, 0);
        grid->addLayout(padded(slider, 0, 2, 10, 2), r, 1);
        grid->addWidget(value, r, 2, Qt::AlignRight);
        grid->addLayout(padded(sweep, 10, 2, 0, 2), r, 3);
        _scales.insert(g.key, slider);
        _values.insert(g.key, value);
        _sweep.insert(g.key, sweep);
        ++r;
    }
    return card;
}

QWidget* LivePage::_bits_card(QWidget* parent, const QString& title, const QString& subtitle,
                              const QString& field, const QList<telem::Bit>& bits,
                              bool all_buttons) {
    auto* card = new widgets::Card(parent, title, subtitle);
    QWidget* body = card->body();
    auto* grid = grid_of(card, 0, 0, 3);
    for (int i = 0; i < bits.size(); ++i) {
        const telem::Bit& b = bits[i];
        auto* box = new QCheckBox(telem_text(b.caption), body);
        box->setObjectName(field + QLatin1Char('_') + QString::number(b.mask, 16));
        connect(box, &QCheckBox::toggled, this,
                [this, field, mask = b.mask](bool on) { _bit(field, mask, on); });
        grid->addLayout(padded(box, 0, 2, 18, 2), i / 3, i % 3);
        _bits.append({field, b.mask, box});
    }
    if (all_buttons) {
        const int row = (static_cast<int>(bits.size()) + 2) / 3;
        grid->setRowMinimumHeight(row, dpi::pad(12));
        _all_on = new QPushButton(tr("All on"), body);
        _all_off = new QPushButton(tr("All off"), body);
        connect(_all_on, &QPushButton::clicked, this, [this] { _all(true); });
        connect(_all_off, &QPushButton::clicked, this, [this] { _all(false); });
        grid->addWidget(_all_on, row + 1, 0, Qt::AlignLeft);
        grid->addWidget(_all_off, row + 1, 1, Qt::AlignLeft);
    }
    return card;
}

QWidget* LivePage::_cluster_card(QWidget* parent) {
    auto* card = new widgets::Card(
        parent, tr("The dashboard's own buttons"),
        tr("Press and hold one, the way you would on the car. The board gives up on a "
           "held button after three seconds, so a stuck mouse cannot scroll a menu for "
           "ever."));
    QWidget* body = card->body();
    auto* grid = grid_of(card, 2, 6, 5);
    int i = 0;
    for (const auto& c : telem::CLUSTER_BUTTONS) {
        if (c.sent == 0)
            continue;
        auto* b = new QPushButton(telem_text(c.caption), body);
        b->setObjectName(QStringLiteral("clbtn_") + QString::number(c.sent));
        theme::set_role(b, "Seg");
        b->setCursor(Qt::PointingHandCursor);
        // Held for as long as the mouse button is down: every line meanwhile carries the code.
        connect(b, &QPushButton::pressed, this, [this, code = c.sent] { _cluster_press(code); });
        connect(b, &QPushButton::released, this, [this] { _cluster_press(0); });
        grid->addWidget(b, i / 5, i % 5);
        _clbtns.insert(c.sent, b);
        ++i;
    }
    return card;
}

// ---------------------------------------------------------------- edits

void LivePage::_pick(const QString& field, const QString& value) {
    if (auto* seg = _segments.value(field))
        seg->set(value);
    if (field == QLatin1String("ign"))
        telem.ign = value;
    else if (field == QLatin1String("gear"))
        telem.gear = value;
    else if (field == QLatin1String("gearmode"))
        telem.gearmode = value;
    else if (field == QLatin1String("theme"))
        telem.theme = value;
    else if (field == QLatin1String("units"))
        telem.units = value.toInt();
    _redraw_wire();
}

void LivePage::_bit(const QString& field, int mask, bool on) {
    int& bits = field == STATUS ? telem.status : telem.lights;
    if (on)
        bits |= mask;
    else
        bits &= ~mask;
    _redraw_wire();
}

void LivePage::_all(bool on) {
    int every = 0;
    for (const BitBox& b : _bits) {
        if (b.field != STATUS)
            continue;
        const QSignalBlocker quiet(b.box);
        b.box->setChecked(on);
        every |= b.mask;
    }
    telem.status = on ? every : 0;
    _redraw_wire();
}

QCheckBox* LivePage::bit(const QString& field, int mask) const {
    for (const BitBox& b : _bits)
        if (b.field == field && b.mask == mask)
            return b.box;
    return nullptr;
}

void LivePage::_scaled(const QString& key, int value) {
    // The wire label is left alone: it catches up at the next send or edit,
    // so a drag does not redraw the line for every pixel.
    telem.values[key] = value;
    if (auto* l = _values.value(key))
        l->setText(QString::number(value));
}

void LivePage::_cluster_press(int code) {
    telem.clbtn = code;
    for (auto it = _clbtns.cbegin(); it != _clbtns.cend(); ++it)
        theme::set_role(it.value(), it.key() == code ? "SegOn" : "Seg");
    _redraw_wire();
}

void LivePage::_redraw_wire() {
    QString line = telem.line();
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    _wire->setText(line);
}

// ---------------------------------------------------------------- driving

NextSend next_send(qint64 slot, qint64 now_ns) {
    constexpr qint64 STEP_NS = SEND_MS * 1'000'000LL;
    const qint64 due_ns = (slot + 1) * STEP_NS;
    if (now_ns >= due_ns)
        return {now_ns / STEP_NS, 0};
    // Rounded up: a timer never fires early, so the line never leaves before its slot.
    return {slot + 1, int((due_ns - now_ns + 999'999) / 1'000'000)};
}

void LivePage::toggle() {
    if (_driving) {
        _stop();
        return;
    }
    if (!link().is_open()) {
        say(tr("Connect to a board first."), WARN);
        return;
    }
    _driving = true;
    app().mark_page(title(), tr("driving"));
    ++_drives;
    _since_start.start();
    _slot = 0;
    _drive->setText(tr("Stop"));
    _dot->set(GOOD);
    _state->setText(tr("driving — the board is following this window"));
    say(tr("Driving the board. Your game is being overwritten."), WARN);
    _tick();
}

void LivePage::_stop(const QString& why) {
    // Nothing is sent on the way out: the board keeps the last line it got.
    const bool was = std::exchange(_driving, false);
    _send_job->stop();
    if (was) {
        app().mark_page(title(), {});
        if (!why.isEmpty())
            say(why, WARN);
    }
    if (!built())
        return;
    _drive->setText(tr("Start driving"));
    _dot->set(MUTED);
    _state->setText(tr("not driving"));
}

void LivePage::_tick() {
    if (!_driving || !link().is_open()) {
        _stop();
        return;
    }
    // A line of an earlier drive is still on its way; its outcome sends this one.
    if (_in_flight)
        return;
    // The clock moves by the nominal step whatever time really passed, so a
    // sweep's shape does not depend on how busy the machine is.
    _phase += SEND_MS / 1000.0;
    for (const telem::Gauge& g : telem::GAUGES) {
        QCheckBox* sweep = _sweep.value(g.key);
        if (sweep == nullptr || !sweep->isChecked())
            continue;
        const double span = g.highest - g.lowest;
        const double pos = std::fmod(_phase / g.sweep_s, 2.0);
        const double frac = pos <= 1.0 ? pos : 2.0 - pos;
        const int value = static_cast<int>(std::trunc(g.lowest + span * frac));
        QSlider* s = _scales.value(g.key);
        if (s->value() != value)
            s->setValue(value);
        else
            _scaled(g.key, value);
    }
    // The window never waits on the board: the write's outcome comes back
    // through the worker's result path, and only then is the next line due.
    _in_flight = true;
    QPointer<LivePage> self(this);
    vlink::Worker* worker = &app().worker();
    link().write_async(telem.line().toUtf8(),
                       [self, worker, drive = _drives](const QString& error) {
                           worker->post([self, drive, error] {
                               if (self)
                                   self->_written(drive, error);
                           });
                       });
    _redraw_wire();
}

void LivePage::_written(quint64 drive, const QString& error) {
    _in_flight = false;
    if (!_driving)
        return;
    if (drive != _drives) {
        // Driving started again while the last line was out: its first line goes now.
        _tick();
        return;
    }
    if (!error.isEmpty()) {
        say(tr("The board stopped listening: %1").arg(error), BAD);
        _stop();
        return;
    }
    // One line in flight at most: a board that stops reading slows the beat
    // and no queue builds up.
    const NextSend next = next_send(_slot, _since_start.nsecsElapsed());
    _slot = next.slot;
    if (next.wait_ms == 0)
        _tick();
    else
        _send_job->start(next.wait_ms);
}

// ---------------------------------------------------------------- hooks

void LivePage::on_shown() {
    _redraw_wire();
    _arm_pad();
}

void LivePage::on_hidden() {
    // Lines are only ever sent while the page is in front.
    _stop(tr("Driving stopped: the Test bench was left. The board shows the last "
             "values sent until your game sends its own."));
    _pad_wanted = false;
    _pad_job->stop();
}

void LivePage::on_connect(const ctl::Identity& identity) {
    (void)identity;
    _arm_pad();
}

void LivePage::on_disconnect() {
    _stop();
    _pad_wanted = false;
    _pad_job->stop();
    ++_pad_connection;
    _panel.clear();
    _paint_lamps(_panel.keys());
    if (built())
        _pad_state->setText(_panel.status());
}

} // namespace pages
