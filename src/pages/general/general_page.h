// The first page: what the board is and reports, read-only.
#pragma once

#include "page.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <functional>

class QLabel;
class QTimer;

namespace widgets {
class MetricGrid;
class Readout;
} // namespace widgets

namespace pages {

inline constexpr int STATUS_PERIOD_MS = 1000;
// A reading not refreshed for this many of its poll periods no longer looks live.
inline constexpr int STALE_PERIODS = 3;
// The live readings come with the window's `io` poll, every 200 ms.
inline constexpr int IO_STALE_MS = STALE_PERIODS * 200;
inline constexpr int STATUS_STALE_MS = STALE_PERIODS * STATUS_PERIOD_MS;

class GeneralPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("General"); }
    QString label() const override { return tr("General"); }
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

    // Whether the live readings (`io`) or the status readings have gone unrefreshed too long
    // and are drawn muted, with their age as a tooltip.
    bool io_stale() const { return _io.stale; }
    bool status_stale() const { return _status.stale; }
    // Looks at both ages now; the page's own timer runs it when one comes due.
    void check_fresh();
    // The monotonic clock ages are measured with, in milliseconds; tests set their own.
    void set_clock(std::function<qint64()> clock) { _clock = std::move(clock); }

    widgets::MetricGrid* supply() const { return _supply; }
    widgets::MetricGrid* inputs() const { return _inputs; }
    widgets::Readout* running() const { return _running; }
    widgets::Readout* buses() const { return _buses; }
    QLabel* rail_note() const { return _note; }

protected:
    void build() override;

private:
    // Readings refreshed together: by the `io` poll or by the `status` poll.
    struct Fresh {
        int limit_ms;
        qint64 at = -1; // when last read; -1: nothing read on this connection
        bool stale = false;
    };
    void _refreshed(Fresh& f);
    void _look(const Fresh& f, qint64 age);
    void _arm_fresh();
    qint64 _now() const;

    void _tick();
    void _schedule();
    void _stop();
    // The fitted analog inputs and their taken ends, read again at each showing: My setup
    // may have calibrated them meanwhile.
    void _read_axes();
    void _show_adc(const QString& key, int channel, int mv);

    widgets::MetricGrid* _supply = nullptr;
    widgets::MetricGrid* _inputs = nullptr;
    widgets::Readout* _running = nullptr;
    widgets::Readout* _buses = nullptr;
    QLabel* _note = nullptr;

    QTimer* _timer = nullptr;
    Poll _poll = Poll::stopped;
    QList<ctl::Axis> _axes;

    Fresh _io{IO_STALE_MS};
    Fresh _status{STATUS_STALE_MS};
    // Ages count from the later of the last reading and the page coming into view: nothing
    // is asked while it is hidden, so readings only go stale once polling has had its chance.
    qint64 _shown_at = 0;
    QTimer* _fresh_timer = nullptr;
    QElapsedTimer _uptime;
    std::function<qint64()> _clock;
    // Taken by every request; a stop bumps it, so an answer that comes back later is dropped.
    quint64 _generation = 0;
};

} // namespace pages
