// The Traffic page: every line the link sent and received in this
// connection, the health of the exchanges, and the support report.
#pragma once

#include "page.h"
#include "traffic_model.h"

#include <QElapsedTimer>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;

namespace pages {

class TrafficPage : public Page {
    Q_OBJECT
public:
    // How often the page reads the link's record while shown.
    static constexpr int READ_PERIOD_MS = 100;

    TrafficPage(Host& host, QWidget* parent = nullptr);

    QString title() const override { return QStringLiteral("Traffic"); }
    QString label() const override { return tr("Traffic"); }
    // What happened stays readable after the board has gone.
    bool needs_board() const override { return false; }
    bool builds_late() const override { return true; }
    void on_shown() override;
    void on_hidden() override;

    TrafficModel* model() const { return _model; }
    QTableView* table() const { return _table; }
    QCheckBox* hide_polls_box() const { return _hide_polls; }
    QCheckBox* failures_box() const { return _failures; }
    QPushButton* pause_button() const { return _pause; }
    QPushButton* clear_button() const { return _clear; }
    QPushButton* save_button() const { return _save; }
    QPushButton* report_button() const { return _report; }
    QLabel* health_label() const { return _health; }
    QLabel* telemetry_label() const { return _telemetry; }
    bool reading() const;

    // Reads what is new now (the timer's work).
    void read_now();
    // Asks where, gathers the support report on the worker and writes it
    // there; offers to show its folder once saved. The window's Help runs it too.
    void save_report();
    // The rows shown, one line each, as "Save as text…" writes them.
    QString as_text() const;

protected:
    void build() override;
    // The table's status colours follow the palette when it changes.
    void changeEvent(QEvent* event) override;

private:
    void _set_paused(bool on);
    void _clear_all();
    void _save_text();
    void _show_health(const vlink::TrafficSnapshot& snap);
    void _take_colours();

    TrafficModel* _model = nullptr;
    QTableView* _table = nullptr;
    QCheckBox* _hide_polls = nullptr;
    QCheckBox* _failures = nullptr;
    QPushButton* _pause = nullptr;
    QPushButton* _clear = nullptr;
    QPushButton* _save = nullptr;
    QPushButton* _report = nullptr;
    QLabel* _health = nullptr;
    QLabel* _telemetry = nullptr;
    QTimer* _timer = nullptr;
    bool _shown = false;
    bool _paused = false;
    bool _follow = true;
    std::uint64_t _next = 0;
    vlink::TrafficCounters _last_counters;
    // Telemetry lines per second, measured over at least a second.
    std::uint64_t _rate_epoch = ~std::uint64_t(0);
    std::int64_t _rate_count = 0;
    std::int64_t _rate_at_us = 0;
    double _rate = 0;
};

} // namespace pages
