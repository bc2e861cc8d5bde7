/*
 * Runs the doctor's checks on the host's worker and shows each finding as a row of labels. run()
 * gives up the previous run, empties the list and submits a job; findings come back one at a time
 * to _add, and the complete answer goes to _done, which builds the list again. Jobs may outlive
 * their run or the dialog, so each callback first tests that the dialog exists, that its run
 * number is current and that _running is still set. _findings holds the data behind the rows and
 * is what Copy puts on the clipboard.
 */
#include "why_dialog.h"

#include "app.h"
#include "dpi.h"
#include "page.h"
#include "theme.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

// The level's word in its status colour, as the message line's dot shows a kind.
const char* role_of(doctor::Level level) {
    switch (level) {
    case doctor::Level::Ok:
        return "Good";
    case doctor::Level::Warn:
        return "Warn";
    case doctor::Level::Fail:
        return "Bad";
    }
    // Reached only by a value outside the enumerators; with no default label in the switch, a
    // compiler can warn when a new level is not handled.
    return "ValueMuted";
}

} // namespace

WhyDialog::WhyDialog(pages::Host& host, QWidget* parent) : QDialog(parent), _host(host) {
    setObjectName(QStringLiteral("why"));
    setWindowTitle(why_text());
    auto* col = new QVBoxLayout(this);
    _state = new QLabel(this);
    _state->setObjectName(QStringLiteral("why_state"));
    _state->setWordWrap(true);
    theme::set_role(_state, "Title");
    col->addWidget(_state);
    // Labels that wrap, not a table that cuts: each finding is read whole.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("why_list"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    _rows = new QWidget(scroll);
    theme::set_role(_rows, "Panel");
    _rows->setAccessibleName(tr("Connection checks"));
    _rows_col = new QVBoxLayout(_rows);
    _rows_col->setContentsMargins(dpi::pad(14), dpi::pad(12), dpi::pad(14), dpi::pad(12));
    _rows_col->addStretch(1);
    // Needs _rows_col to exist. The grid goes in at index 0, above the stretch, which keeps a
    // short list at the top.
    _new_grid();
    scroll->setWidget(_rows);
    col->addWidget(scroll, 1);
    auto* row = new QHBoxLayout;
    _again = new QPushButton(tr("Check again"), this);
    _again->setObjectName(QStringLiteral("why_again"));
    // Never disabled, so the keyboard stays on it: pressed during a run, it starts again.
    connect(_again, &QPushButton::clicked, this, &WhyDialog::run);
    _copy = new QPushButton(tr("Copy"), this);
    _copy->setObjectName(QStringLiteral("why_copy"));
    _copy->setAccessibleDescription(tr("Copies the checks as text, for a message to support"));
    connect(_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(doctor::text(_findings)); });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("why_close"));
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    row->addWidget(_again);
    row->addWidget(_copy);
    row->addStretch(1);
    row->addWidget(close);
    col->addLayout(row);
    resize(dpi::px(760), dpi::px(420));
}

WhyDialog::~WhyDialog() {
    _stop();
}

void WhyDialog::closeEvent(QCloseEvent* event) {
    // Nobody reads what a closed list would show: the port is let go sooner.
    _stop();
    QDialog::closeEvent(event);
}

void WhyDialog::_stop() {
    // Only raises the flag and does not wait for the worker. Clearing _running is what makes
    // results still on their way get dropped, since after a close the run number is unchanged.
    if (_cancel)
        _cancel->store(true);
    _running = false;
}

QString WhyDialog::state() const {
    return _state->text();
}

QStringList WhyDialog::row(int at) const {
    // The index must be below rows(). The third entry is empty for a finding with nothing to do.
    const auto& r = _shown.at(at);
    return {r.level->text(), r.text->text(), r.todo ? r.todo->text() : QString()};
}

void WhyDialog::_new_grid() {
    // Null on the first call, which delete accepts. Deleting a layout leaves its widgets alive, so
    // _clear deletes the labels itself.
    delete _grid;
    _grid = new QGridLayout;
    _grid->setHorizontalSpacing(dpi::pad(12));
    _grid->setVerticalSpacing(dpi::pad(6));
    _grid->setColumnStretch(1, 1);
    _rows_col->insertLayout(0, _grid);
}

void WhyDialog::_clear() {
    for (const auto& r : std::as_const(_shown)) {
        delete r.level;
        delete r.text;
        delete r.todo;
    }
    _shown.clear();
    _new_grid();
}

void WhyDialog::run() {
    _stop();
    // Tells this run's callbacks from older ones: if Check again is pressed during run 1, _run
    // becomes 2 and whatever run 1 still delivers is dropped, although _running is true again.
    const quint64 run = ++_run;
    _cancel = std::make_shared<std::atomic<bool>>(false);
    _findings = {};
    _clear();
    _running = true;
    // Stays off until _done, so a half-finished list cannot be copied.
    _copy->setEnabled(false);
    _state->setText(tr("Checking…"));
    doctor::Options options = _host.doctor_options();
    // A bare pointer, so the job also captures the shared _cancel; otherwise the flag could be
    // freed when the next run replaces it while the old job still reads it.
    options.cancelled = _cancel.get();
    auto* worker = &_host.worker();
    QPointer<WhyDialog> self(this);
    // A check that waits (the board's answer, the catalogue) waits on the
    // worker; each finding is shown as it is made.
    _host.worker().submit(
        [options, cancel = _cancel, worker, self, run] {
            return doctor::examine(options, [worker, self, run](const doctor::Finding& f) {
                // Labels may only be touched on the window's thread, so the row is handed over
                // through post. The finding is captured by copy because the call may run after the
                // reference has ended.
                worker->post([self, run, f] {
                    if (self && self->_run == run && self->_running)
                        self->_add(f);
                });
            });
        },
        [self, run](doctor::Findings found) {
            if (self && self->_run == run && self->_running)
                self->_done(found);
        },
        [self, run](const std::exception& e) {
            if (!self || self->_run != run || !self->_running)
                return;
            // Clears the rows that had come in and enables Copy. It also writes its own verdict
            // into _state, so the error text must be set afterwards.
            self->_done({});
            self->_state->setText(tr("The checks stopped: %1").arg(QString::fromUtf8(e.what())));
        });
}

void WhyDialog::_add(const doctor::Finding& f) {
    _findings.list.append(f);
    const int r = _grid->rowCount();
    auto* level = new QLabel(doctor::level_label(f.level), _rows);
    theme::set_role(level, role_of(f.level));
    auto* text = new QLabel(f.text, _rows);
    theme::set_role(text, "Panel");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read as one line, as vorenctl prints it.
    text->setAccessibleName(doctor::line(f));
    _grid->addWidget(level, r, 0, Qt::AlignTop);
    _grid->addWidget(text, r, 1);
    QLabel* todo = nullptr;
    if (!f.todo.isEmpty()) {
        todo = new QLabel(QStringLiteral("\u2192 ") + f.todo, _rows);
        theme::set_role(todo, "PanelMuted");
        todo->setWordWrap(true);
        todo->setTextInteractionFlags(Qt::TextSelectableByMouse);
        _grid->addWidget(todo, r + 1, 1);
    }
    _shown.append({level, text, todo});
}

void WhyDialog::_done(const doctor::Findings& found) {
    // The whole answer stands over what came in one by one.
    _clear();
    // _add appends to _findings, so the ones that came in during the run must go first: five shown
    // early and the same five in the answer would otherwise be copied as ten.
    _findings = {};
    for (const auto& f : found.list)
        _add(f);
    // _add fills only the list, so the verdict is carried over separately.
    _findings.usable = found.usable;
    _running = false;
    _copy->setEnabled(true);
    _state->setText(
        found.usable ? tr("A board can be used.")
                     : tr("No board can be used yet: do what the first “%1” line says, then press "
                          "Check again.")
                           .arg(doctor::level_label(doctor::Level::Fail)));
}

} // namespace app
