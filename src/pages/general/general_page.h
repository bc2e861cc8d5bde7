// The first page: what the board is and reports, read-only.
#pragma once

#include "page.h"

#include <QHash>
#include <QStringList>

class QLabel;
class QTimer;

namespace widgets {
class MetricGrid;
class Readout;
} // namespace widgets

namespace pages {

inline constexpr int STATUS_PERIOD_MS = 1000;

class GeneralPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("General"); }
    bool wants_io() const override { return true; }
    bool needs_board() const override { return true; }

    void on_connect(const ctl::Identity& identity) override;
    void on_disconnect() override;
    void on_shown() override;
    void on_hidden() override;
    void on_io(const ctl::Io& io) override;

    // Where the status poll is: stopped, waiting on its timer, or waiting for its answer.
    enum class Poll { stopped, waiting, asking };
    Poll poll() const { return _poll; }

    // The `status` rows as the page reads them: key to the fields after it, a later row winning.
    using Table = QHash<QString, QStringList>;
    static Table table(const ctl::Rows& rows);
    // Shows one `status` answer.
    void apply_status(const Table& status);

    widgets::MetricGrid* supply() const { return _supply; }
    widgets::MetricGrid* inputs() const { return _inputs; }
    widgets::Readout* running() const { return _running; }
    widgets::Readout* buses() const { return _buses; }
    QLabel* rail_note() const { return _note; }

protected:
    void build() override;

private:
    void _tick();
    void _schedule();
    void _stop();

    widgets::MetricGrid* _supply = nullptr;
    widgets::MetricGrid* _inputs = nullptr;
    widgets::Readout* _running = nullptr;
    widgets::Readout* _buses = nullptr;
    QLabel* _note = nullptr;

    QTimer* _timer = nullptr;
    Poll _poll = Poll::stopped;
    // Taken by every request; a stop bumps it, so an answer that comes back later is dropped.
    quint64 _generation = 0;
};

} // namespace pages
