// The rows of the Traffic page: the link's records of this connection as a
// table, grown at the bottom as new ones are read, with its two filters.
#pragma once

#include "traffic.h"

#include <QAbstractTableModel>
#include <QColor>

#include <deque>
#include <vector>

namespace pages {

// A time since connect as the table shows it: "m:ss.mmm".
QString since_connect(qint64 us);

class TrafficModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TIME, DIR, KIND, SEQ, VERB, TEXT, REPLY, RTT, COLUMNS };

    explicit TrafficModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // Takes what a snapshot brought: starts over on a new epoch, keeps at
    // most TRAFFIC_CAPACITY records, oldest going first. Returns the serial
    // to ask from next time.
    std::uint64_t take(const vlink::TrafficSnapshot& snap);
    void clear();

    // The periodic polls (`io`, `status`, `pad`) and their answers.
    void set_hide_polls(bool on);
    // Time-outs, refusals, dropped lines and failed writes only.
    void set_only_failures(bool on);
    bool hide_polls() const { return _hide_polls; }
    bool only_failures() const { return _only_failures; }

    void set_colours(const QColor& bad, const QColor& warn, const QColor& muted);

    // Every record kept (filters aside), oldest first.
    const std::deque<vlink::TrafficRecord>& records() const { return _all; }
    const vlink::TrafficRecord& record(int row) const;

    static bool is_poll(const vlink::TrafficRecord& r);
    static bool is_failure(const vlink::TrafficRecord& r);

private:
    bool _passes(const vlink::TrafficRecord& r) const;
    void _refilter();

    std::deque<vlink::TrafficRecord> _all;
    std::uint64_t _first = 0; // serial of _all.front()
    std::uint64_t _epoch = ~std::uint64_t(0);
    std::deque<std::uint64_t> _shown; // serials of the rows shown
    bool _hide_polls = false;
    bool _only_failures = false;
    QColor _bad, _warn, _muted;
};

} // namespace pages
