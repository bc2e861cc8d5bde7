/*
 * Shows the link's traffic in a table with a line of counters above it, and saves it as text or as
 * part of a support report. While the page is shown and not paused, a timer calls read_now(),
 * which fetches the records since the last read, hands them to the model and refreshes the
 * counters. The next serial to ask for is kept between reads, so hiding or pausing only delays the
 * reading. build() must have run before the page is shown or read, as it creates the table, the
 * model and the timer.
 */
#include "traffic_page.h"

#include "dialogs.h"
#include "report.h"
#include "theme.h"
#include "version.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace pages {

namespace {

QString ms(std::int64_t us) {
    return QString::number(double(us) / 1000.0, 'f', 1);
}

// Two groups on one line, the second at the right; when the line is too narrow for both at
// their full size (a longer language, a narrow window) the second goes under the first, so
// neither is cut. Looked at again whenever the row is resized or a text in it changes.
class WrapRow : public QWidget {
public:
    // Both widgets become children of the row, so they are destroyed with it. They start on one
    // line; _place() moves the second one when the width calls for it.
    WrapRow(QWidget* parent, QWidget* first, QWidget* second, int gap)
        : QWidget(parent), _first(first), _second(second), _grid(new QGridLayout(this)) {
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(gap);
        _grid->setVerticalSpacing(gap);
        _grid->setColumnStretch(0, 1);
        _first->setParent(this);
        _second->setParent(this);
        _grid->addWidget(_first, 0, 0);
        _grid->addWidget(_second, 0, 1);
    }

protected:
    // Qt sends a layout request when a child's size hint may have changed, for instance after a
    // new text. The placement is settled first, then the base class handles the event as usual.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::LayoutRequest)
            _place();
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        _place();
    }

private:
    void _place() {
        // Uses the size each group would like, not the width it has now, so a group that is
        // already squeezed still counts at its full size.
        const int need =
            _first->sizeHint().width() + _grid->horizontalSpacing() + _second->sizeHint().width();
        const int room = contentsRect().width();
        // Back on one line only with room to spare, so a figure that gains and loses a digit
        // does not make the row jump.
        const int slack = fontMetrics().horizontalAdvance(QStringLiteral("0000"));
        // With widths 300 and 200, a gap of 8 and a slack of 32, need is 508: the second group
        // drops below at a width of 507, and returns only from 540 on.
        const bool under = _under ? need + slack > room : need > room;
        // Leaving early matters, because moving a widget in the grid asks for a new layout, which
        // would lead back here.
        if (under == _under)
            return;
        _under = under;
        // Takes the widget out of its cell without deleting it, so it can be added at the other
        // one.
        _grid->removeWidget(_second);
        if (under)
            _grid->addWidget(_second, 1, 0, Qt::AlignRight);
        else
            _grid->addWidget(_second, 0, 1);
    }

    QWidget* _first;
    QWidget* _second;
    QGridLayout* _grid;
    bool _under = false;
};

// `widgets` side by side in a plain widget of their own, kept at the left.
QWidget* group_of(QWidget* parent, std::initializer_list<QWidget*> widgets, int gap) {
    // The stretch at the end takes the spare width, so the widgets stay together and keep their
    // own size.
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(gap);
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    return group;
}

} // namespace

TrafficPage::TrafficPage(Host& host, QWidget* parent) : Page(host, parent) {}

// The order counts near the end: the colours need the model, the column widths need the model's
// headers, and the first health line needs both labels and the model.
void TrafficPage::build() {
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->setSpacing(10);

    auto* head = new QLabel(label(), this);
    theme::set_role(head, "Head");
    box->addWidget(head);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("traffic_health"));
    theme::set_role(strip, "Panel");
    auto* strip_box = new QHBoxLayout(strip);
    strip_box->setContentsMargins(12, 8, 12, 8);
    _health = new QLabel(strip);
    _health->setObjectName(QStringLiteral("traffic_counts"));
    _health->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line: a figure and its unit never part. Narrower than the line, it
    // is cut at the end, the whole text in its tooltip.
    _health->setWordWrap(false);
    // Lets the label become narrower than its text, so a long health line does not force a minimum
    // width on the window.
    _health->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _telemetry = new QLabel(strip);
    _telemetry->setObjectName(QStringLiteral("traffic_telemetry"));
    theme::set_role(_telemetry, "PanelMuted");
    strip_box->addWidget(new WrapRow(strip, _health, _telemetry, 8));
    box->addWidget(strip);

    _hide_polls = new QCheckBox(tr("Hide the periodic polls"), this);
    _hide_polls->setToolTip(tr("Hides io, status and pad and their answers"));
    _failures = new QCheckBox(tr("Show only failures"), this);
    _pause = new QPushButton(tr("Pause"), this);
    _pause->setCheckable(true);
    _clear = new QPushButton(tr("Clear"), this);
    _save = new QPushButton(tr("Save as text…"), this);
    _report = new QPushButton(tr("Save a support report…"), this);
    _report->setToolTip(
        tr("One file with the tool's and the board's versions, settings, rig and this traffic"));
    box->addWidget(new WrapRow(this, group_of(this, {_hide_polls, _failures}, 8),
                               group_of(this, {_pause, _clear, _save, _report}, 8), 8));

    _model = new TrafficModel(this);
    _take_colours();
    _table = new QTableView(this);
    _table->setObjectName(QStringLiteral("traffic_table"));
    _table->setAccessibleName(tr("Lines sent and received"));
    // The button in the corner between the two headers is made by the table view itself, so it has
    // to be searched for among its children to be given a name.
    if (auto* corner = _table->findChild<QAbstractButton*>())
        corner->setAccessibleName(tr("Select every line"));
    _table->setModel(_model);
    _table->setWordWrap(false);
    _table->setShowGrid(false);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _table->verticalHeader()->hide();
    // Fixed row heights and column widths: ten thousand rows are never
    // measured one by one.
    _table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _table->verticalHeader()->setDefaultSectionSize(_table->fontMetrics().height() + 6);
    auto* h = _table->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    // Sized to their widest usual content in the font in use, and still the user's to resize.
    // A header wider than its content in the window's language widens its column.
    const QFontMetrics fm = _table->fontMetrics();
    const auto fit = [&fm](const QString& sample) { return fm.horizontalAdvance(sample) + 24; };
    // In the order of the Column enum. The 0 for the round trip leaves that width to its header,
    // and the 360 is a starting width for the column that is stretched below.
    const int widths[TrafficModel::COLUMNS] = {fit(QStringLiteral("000:00.000")),
                                               fit(QStringLiteral("→")),
                                               fit(QStringLiteral("dropped (unknown line)")),
                                               fit(QStringLiteral("9999")),
                                               fit(QStringLiteral("servo.groups")),
                                               360,
                                               fit(TrafficModel::tr("time-out")),
                                               0};
    for (int c = 0; c < TrafficModel::COLUMNS; ++c) {
        const QString header = _model->headerData(c, Qt::Horizontal).toString();
        _table->setColumnWidth(c, c == TrafficModel::TEXT ? widths[c]
                                                          : std::max(widths[c], fit(header)));
    }
    // The line column takes the room the others leave, which is why the last section is not
    // stretched as well.
    h->setSectionResizeMode(TrafficModel::TEXT, QHeaderView::Stretch);
    box->addWidget(_table, 1);

    // Follows new lines while the user keeps to the bottom; a scroll up
    // holds the view where it is.
    QScrollBar* bar = _table->verticalScrollBar();
    // Qt sends this signal for the user's scrolling before the bar's value is updated, so the
    // position is read one turn of the event loop later. Moves made from code do not send it and
    // thus cannot switch following off.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar] {
        QTimer::singleShot(0, this, [this, bar] { _follow = bar->value() >= bar->maximum(); });
    });
    // Reaching the bottom in whatever way turns following on. This slot never turns it off, since
    // rows added below also leave the bar short of its maximum.
    connect(_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, bar](int v) {
        if (v >= bar->maximum())
            _follow = true;
    });

    _timer = new QTimer(this);
    _timer->setInterval(READ_PERIOD_MS);
    connect(_timer, &QTimer::timeout, this, &TrafficPage::read_now);

    // Changing a filter resets the model, so the old scroll position means nothing and the view
    // goes to the newest line.
    connect(_hide_polls, &QCheckBox::toggled, this, [this](bool on) {
        _model->set_hide_polls(on);
        _table->scrollToBottom();
    });
    connect(_failures, &QCheckBox::toggled, this, [this](bool on) {
        _model->set_only_failures(on);
        _table->scrollToBottom();
    });
    connect(_pause, &QPushButton::toggled, this, &TrafficPage::_set_paused);
    connect(_clear, &QPushButton::clicked, this, &TrafficPage::_clear_all);
    connect(_save, &QPushButton::clicked, this, &TrafficPage::_save_text);
    connect(_report, &QPushButton::clicked, this, &TrafficPage::save_report);
    // Fills in the counters before the first read. The snapshot is asked for from the highest
    // possible serial and is not given to the model, so _next is untouched.
    _show_health(link().traffic().snapshot(~std::uint64_t(0)));
}

// Can be asked before the page is built, when there is no timer yet.
bool TrafficPage::reading() const {
    return _timer && _timer->isActive();
}

// _shown is set even when paused, because _set_paused() needs it to know whether Resume may start
// the timer.
void TrafficPage::on_shown() {
    _shown = true;
    if (!_paused) {
        // Reads at once, so the table is up to date on showing and does not wait for the first
        // tick.
        read_now();
        _table->scrollToBottom();
        _timer->start();
    }
}

// The link goes on recording meanwhile. The next read continues from _next, or starts over in the
// model if records were lost in between.
void TrafficPage::on_hidden() {
    _shown = false;
    _timer->stop();
}

void TrafficPage::_set_paused(bool on) {
    _paused = on;
    _pause->setText(on ? tr("Resume") : tr("Pause"));
    // Resume goes through on_shown(), so it reads at once and jumps to the newest line. On a
    // hidden page it only clears the flag, and the timer starts at the next showing.
    if (on)
        _timer->stop();
    else if (_shown)
        on_shown();
}

void TrafficPage::read_now() {
    // Noted before the model changes, since adding and removing rows moves the scroll bar and can
    // change _follow through its slot.
    const bool at_bottom = _follow;
    const vlink::TrafficSnapshot snap = link().traffic().snapshot(_next);
    _next = _model->take(snap);
    // Comes after take(), because the round-trip figures are worked out from the model's records,
    // the new ones included.
    _show_health(snap);
    if (at_bottom)
        _table->scrollToBottom();
}

void TrafficPage::_take_colours() {
    _model->set_colours(theme::colour_of(this, theme::BAD), theme::colour_of(this, theme::WARN),
                        theme::colour_of(this, theme::MUTED));
}

// A style change can arrive before build(), when there is no model to colour. The model does not
// announce new colours, so the table is repainted here.
void TrafficPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::StyleChange && _model) {
        _take_colours();
        _table->viewport()->update();
    }
    Page::changeEvent(event);
}

void TrafficPage::_show_health(const vlink::TrafficSnapshot& snap) {
    const auto& c = snap.counters;
    // Counts the records kept, not the rows shown, so the filters do not alter the median and p99.
    const vlink::RttStats rtt = vlink::rtt_stats(_model->records(), snap.now_us);
    QString text = tr("Exchanges %1   Time-outs %2   Refusals %3   Dropped lines %4")
                       .arg(c.exchanges)
                       .arg(c.timeouts)
                       .arg(c.refusals)
                       .arg(c.dropped);
    text += rtt.count ? tr("   Round trip (last minute) median %1 ms, p99 %2 ms")
                            .arg(ms(rtt.median_us), ms(rtt.p99_us))
                      : tr("   Round trip (last minute) —");
    _health->setText(text);
    _health->setToolTip(text);

    // A new epoch, or a count below the starting one, means the counter began again. The
    // difference would be meaningless, so measuring restarts with a rate of 0.
    if (snap.epoch != _rate_epoch || c.telemetry < _rate_count) {
        _rate_epoch = snap.epoch;
        _rate_count = c.telemetry;
        _rate_at_us = snap.now_us;
        _rate = 0;
    } else if (snap.now_us - _rate_at_us >= 1'000'000) {
        // Works over at least a second and divides by the time that really passed: 150 lines in
        // 1500000 µs give 100 lines/s. Reads in between keep the last rate, so the figure stays
        // steady.
        _rate = double(c.telemetry - _rate_count) * 1e6 / double(snap.now_us - _rate_at_us);
        _rate_count = c.telemetry;
        _rate_at_us = snap.now_us;
    }
    _telemetry->setText(
        tr("Telemetry %1 lines, %2 lines/s").arg(c.telemetry).arg(QString::number(_rate, 'f', 0)));
    // Kept so that as_text() writes the same counts as the health line on show.
    _last_counters = c;
}

// The link's store is emptied before the model, and the read that follows takes up the new state.
// It is called directly, so the counters are refreshed even while paused.
void TrafficPage::_clear_all() {
    link().clear_traffic();
    _model->clear();
    read_now();
}

QString TrafficPage::as_text() const {
    const auto& c = _last_counters;
    // The file keeps its own words in English, for whoever it is sent to; its first line is the
    // health line as the window showed it.
    QString out = QStringLiteral("# %1\n# exchanges %2, time-outs %3, refusals %4, dropped %5, "
                                 "telemetry lines %6\n")
                      .arg(_health->text())
                      .arg(c.exchanges)
                      .arg(c.timeouts)
                      .arg(c.refusals)
                      .arg(c.dropped)
                      .arg(c.telemetry);
    // Goes by the table's rows, so the filters apply to the saved text: what is hidden on the page
    // is left out of the file.
    for (int row = 0; row < _model->rowCount(); ++row)
        out += vlink::record_text(_model->record(row)) + QLatin1Char('\n');
    return out;
}

void TrafficPage::_save_text() {
    const QString path = app().dialogs().save_file(this, tr("Save the traffic as text"),
                                                   QStringLiteral("voren-traffic.txt"),
                                                   tr("Text (*.txt)"), QStringLiteral("txt"));
    // An empty path means no file was chosen, so it ends without a message.
    if (path.isEmpty())
        return;
    const QByteArray bytes = as_text().toUtf8();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // on the way leaves an existing file as it was.
    QSaveFile f(path);
    // Stays empty on success; each failing step puts its reason here, and the message below is
    // chosen by it.
    QString why;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        why = f.errorString();
    else if (f.write(bytes) != bytes.size()) {
        // The reason is read before the writing is cancelled, so that it is the write's own error.
        why = f.errorString();
        f.cancelWriting();
    } else if (!f.commit())
        why = f.errorString();
    const QString name = QFileInfo(path).fileName();
    if (!why.isEmpty()) {
        say(tr("The traffic was not saved to %1 — %2").arg(name, why), QStringLiteral("bad"));
        return;
    }
    say(tr("Saved %n lines of traffic to %1.", nullptr, _model->rowCount()).arg(name),
        QStringLiteral("good"));
}

// Collects what the window knows first, then hands the slow part to the worker through call(). The
// job gets copies of the path, the input and the check options, so it does not depend on this
// function's locals.
void TrafficPage::save_report() {
    const QString path = app().dialogs().save_file(
        this, tr("Save a support report"), QStringLiteral("voren-support.json"),
        tr("Support report (*.json)"), QStringLiteral("json"));
    if (path.isEmpty())
        return;
    presets::ReportInput in;
    in.tool_version = version::VERSION;
    in.messages = app().message_history();
    const QString picked = app().port_var();
    for (const auto& p : app().scan_ports()) {
        // The picker holds a port's label, while the report wants the device and description
        // behind it, so the ports are scanned again to match the two.
        if (p.label() == picked) {
            in.device = p.device;
            in.description = p.description;
        }
    }
    // A choice that matches no scanned port, such as one no longer plugged in, is reported by the
    // picked text itself.
    if (in.device.isEmpty())
        in.device = picked;
    // Fetched before the job starts, so that the worker uses the link directly and not through the
    // page.
    vlink::Link* link = &this->link();
    const doctor::Options checks = app().doctor_options();
    say(tr("Gathering the support report…"));
    // The checks and the board's answers are asked on the worker; the file is
    // written there too. The checks come first: with no board connected here
    // they open the port themselves, and let it go before the report asks.
    call(
        [link, in, path, checks]() mutable {
            // Fills in the job's own copy of the input, which is why the lambda is mutable.
            in.checks = doctor::text(doctor::examine(checks));
            presets::write_report(presets::gather_report(*link, in), path, *link);
        },
        [this, path] {
            say(tr("Saved the support report to %1.").arg(QDir::toNativeSeparators(path)),
                QStringLiteral("good"));
            app().offer(tr("Show in folder"), [this, path] {
                if (!app().dialogs().show_in_folder(path))
                    say(tr("Could not open the folder of %1.").arg(QDir::toNativeSeparators(path)),
                        QStringLiteral("warn"));
            });
        },
        [this](const std::exception& e) {
            // An exception from the checks, the gathering or the writing ends up here, and its
            // first line is shown as the reason.
            say(tr("The support report was not saved — %1")
                    .arg(first_line(QString::fromUtf8(e.what()))),
                QStringLiteral("bad"));
        });
}

} // namespace pages
