#include "why_dialog.h"

#include "dpi.h"
#include "page.h"
#include "theme.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace app {

namespace {

QString kind_of(doctor::Level level) {
    switch (level) {
    case doctor::Level::Ok:
        return theme::GOOD;
    case doctor::Level::Warn:
        return theme::WARN;
    case doctor::Level::Fail:
        return theme::BAD;
    }
    return theme::MUTED;
}

} // namespace

WhyDialog::WhyDialog(pages::Host& host, QWidget* parent) : QDialog(parent), _host(host) {
    setObjectName(QStringLiteral("why"));
    setWindowTitle(QStringLiteral("Why can't I connect?"));
    auto* col = new QVBoxLayout(this);
    _state = new QLabel(this);
    _state->setObjectName(QStringLiteral("why_state"));
    _state->setWordWrap(true);
    theme::set_role(_state, "BarTitle");
    col->addWidget(_state);
    _list = new QTreeWidget(this);
    _list->setObjectName(QStringLiteral("why_list"));
    _list->setAccessibleName(QStringLiteral("Connection checks"));
    _list->setColumnCount(3);
    _list->setHeaderLabels(
        {QStringLiteral("Result"), QStringLiteral("What was found"), QStringLiteral("What to do")});
    _list->setRootIsDecorated(false);
    _list->setWordWrap(true);
    _list->setUniformRowHeights(false);
    _list->header()->setStretchLastSection(true);
    _list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    _list->setColumnWidth(1, dpi::px(360));
    col->addWidget(_list, 1);
    auto* row = new QHBoxLayout;
    _again = new QPushButton(QStringLiteral("Check again"), this);
    _again->setObjectName(QStringLiteral("why_again"));
    connect(_again, &QPushButton::clicked, this, &WhyDialog::run);
    _copy = new QPushButton(QStringLiteral("Copy"), this);
    _copy->setObjectName(QStringLiteral("why_copy"));
    _copy->setAccessibleDescription(
        QStringLiteral("Copies the checks as text, for a message to support"));
    connect(_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(doctor::text(_findings)); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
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
    if (_cancel)
        _cancel->store(true);
    _running = false;
    _again->setEnabled(true);
}

QString WhyDialog::state() const {
    return _state->text();
}

void WhyDialog::run() {
    _stop();
    const quint64 run = ++_run;
    _cancel = std::make_shared<std::atomic<bool>>(false);
    _findings = {};
    _list->clear();
    _running = true;
    _again->setEnabled(false);
    _copy->setEnabled(false);
    _state->setText(QStringLiteral("Checking…"));
    doctor::Options options = _host.doctor_options();
    options.cancelled = _cancel.get();
    auto* worker = &_host.worker();
    QPointer<WhyDialog> self(this);
    // A check that waits (the board's answer, the catalogue) waits on the
    // worker; each finding is shown as it is made.
    _host.worker().submit(
        [options, cancel = _cancel, worker, self, run] {
            return doctor::examine(options, [worker, self, run](const doctor::Finding& f) {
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
            self->_done({});
            self->_state->setText(
                QStringLiteral("The checks stopped: %1").arg(QString::fromUtf8(e.what())));
        });
}

void WhyDialog::_add(const doctor::Finding& f) {
    _findings.list.append(f);
    auto* item = new QTreeWidgetItem(_list, {doctor::level_word(f.level), f.text, f.todo});
    item->setForeground(0, theme::colour_of(this, kind_of(f.level)));
    for (int c = 1; c < 3; ++c)
        item->setToolTip(c, item->text(c));
    _list->scrollToItem(item);
}

void WhyDialog::_done(const doctor::Findings& found) {
    // The whole answer stands over what came in one by one.
    _list->clear();
    _findings = {};
    for (const auto& f : found.list)
        _add(f);
    _findings.usable = found.usable;
    _running = false;
    _again->setEnabled(true);
    _copy->setEnabled(true);
    _state->setText(
        found.usable
            ? QStringLiteral("A board can be used.")
            : QStringLiteral("No board can be used yet: do what the first \u201cfail\u201d "
                             "line says, then press Check again."));
}

} // namespace app
