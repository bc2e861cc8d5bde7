/*
 * Holds the link's records for a table view, together with the serials of those that pass the
 * filters. Records are kept with consecutive serials, so a table row leads to a serial, and the
 * serial minus that of the oldest record gives its position. take() adds what a snapshot brings,
 * trims the oldest and returns the serial to ask from next; changing a filter rebuilds the list of
 * shown serials from the kept records.
 */
#include "traffic_model.h"

namespace pages {

using vlink::Kind;
using vlink::ReplyKind;
using vlink::TrafficRecord;

TrafficModel::TrafficModel(QObject* parent) : QAbstractTableModel(parent) {}

int TrafficModel::rowCount(const QModelIndex& parent) const {
    // A table has no rows below a cell, so a valid parent gets 0; columnCount() does the same.
    return parent.isValid() ? 0 : int(_shown.size());
}

int TrafficModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMNS;
}

// With _first at 100 and _shown[2] at 107, row 2 is _all[7]. The row is not checked, so it must be
// below rowCount(), and _shown must never name a record that has been dropped.
const TrafficRecord& TrafficModel::record(int row) const {
    return _all[size_t(_shown[size_t(row)] - _first)];
}

// Other kinds of record are never polls, whatever verb they carry. The verb is compared by its
// stored length.
bool TrafficModel::is_poll(const TrafficRecord& r) {
    if (r.kind != Kind::Request && r.kind != Kind::Reply && r.kind != Kind::Timeout)
        return false;
    const QByteArray verb(r.verb, r.verb_len);
    return verb == "io" || verb == "status" || verb == "pad";
}

bool TrafficModel::is_failure(const TrafficRecord& r) {
    return r.kind == Kind::Timeout || r.kind == Kind::Dropped || r.kind == Kind::WriteError ||
           (r.kind == Kind::Reply && r.reply == ReplyKind::Err);
}

// When _only_failures is on it decides alone and _hide_polls has no say, so a timed-out `io` is
// shown with both filters on.
bool TrafficModel::_passes(const TrafficRecord& r) const {
    // A failed poll is still news.
    if (_only_failures)
        return is_failure(r);
    return !(_hide_polls && is_poll(r));
}

// Rounds down to whole milliseconds: 75250000 µs is 75250 ms, giving "1:15.250". Minutes are not
// turned into hours, so one hour reads "60:00.000".
QString since_connect(qint64 us) {
    const qint64 ms = us / 1000;
    return QStringLiteral("%1:%2.%3")
        .arg(ms / 60000)
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

QVariant TrafficModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal)
        return {};
    // A header sits where its column's text does.
    if (role == Qt::TextAlignmentRole)
        return section == TIME || section == SEQ || section == RTT
                   ? int(Qt::AlignRight | Qt::AlignVCenter)
                   : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    // Indexed by the section number, so the order must follow the Column enum. The names are only
    // marked here and translated at each call.
    static const char* const names[COLUMNS] = {QT_TR_NOOP("Time"),  "",
                                               QT_TR_NOOP("What"),  QT_TR_NOOP("Seq"),
                                               QT_TR_NOOP("Verb"),  QT_TR_NOOP("Line"),
                                               QT_TR_NOOP("Reply"), QT_TR_NOOP("Round trip (ms)")};
    return tr(names[section]);
}

QVariant TrafficModel::data(const QModelIndex& index, int role) const {
    // record() does not check its row, so an index past the end has to be stopped here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TrafficRecord& r = record(index.row());
    if (role == Qt::ForegroundRole) {
        // Tested before the column colours, so a failed record is coloured across its whole row,
        // time and arrow included.
        if (is_failure(r))
            return _bad;
        if (r.kind == Kind::ConsoleStart || r.kind == Kind::ConsoleEnd)
            return _warn;
        if (index.column() == TIME || index.column() == DIR)
            return _muted;
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == TIME || index.column() == SEQ || index.column() == RTT)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    // The tooltip gets the same text as the cell, so a line too long for its column can be read by
    // hovering.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (index.column()) {
    case TIME:
        return since_connect(r.t_us);
    case DIR:
        return r.dir == vlink::Dir::Out  ? QStringLiteral("→")
               : r.dir == vlink::Dir::In ? QStringLiteral("←")
                                         : QString();
    case KIND:
        // The window's language here; Save as text and the support report keep the English.
        return vlink::kind_label(r);
    case SEQ:
        return r.seq ? QString::number(r.seq) : QString();
    case VERB:
        return r.verb_text();
    case TEXT: {
        // A request shows its arguments alone, as its verb already has a column; other kinds show
        // the line.
        QString text = r.kind == Kind::Request ? r.args_text() : r.line_text();
        if (r.cut())
            text += tr(" … (%1 bytes)").arg(r.full_len);
        return text;
    }
    case REPLY:
        switch (r.reply) {
        case ReplyKind::Ok:
            return QStringLiteral("ok");
        case ReplyKind::Err:
            return QStringLiteral("err");
        case ReplyKind::Row:
            return QStringLiteral("row");
        case ReplyKind::Timeout:
            return tr("time-out");
        default:
            return QString();
        }
    case RTT:
        // A negative time means there is no round trip and leaves the cell empty, while 0 is a
        // real value and shows "0.0".
        return r.rtt_us >= 0 ? QString::number(double(r.rtt_us) / 1000.0, 'f', 1) : QString();
    default:
        return {};
    }
}

// Keeps the serials in _all without gaps and those in _shown ascending; record() and the trimming
// below rely on both. The result is the serial after the newest record kept.
std::uint64_t TrafficModel::take(const vlink::TrafficSnapshot& snap) {
    if (snap.epoch != _epoch || snap.lost) {
        // A new connection, a Clear, or a reader that fell behind: start over
        // from what the ring has.
        beginResetModel();
        _all.clear();
        _shown.clear();
        _epoch = snap.epoch;
        _first = snap.first;
        endResetModel();
    }
    if (snap.entries.empty())
        return _first + _all.size();
    // With nothing kept, as after clear(), numbering restarts where this snapshot begins.
    if (_all.empty())
        _first = snap.first;
    // Oldest records go when more than a ring's worth would be kept.
    const size_t total = _all.size() + snap.entries.size();
    if (total > size_t(vlink::TRAFFIC_CAPACITY)) {
        // Were the capacity 10, with 8 records kept from serial 100 and 5 arriving, the total of
        // 13 is 3 too many: keep_from is 103 and serials 100 to 102 go.
        const std::uint64_t keep_from = _first + (total - vlink::TRAFFIC_CAPACITY);
        size_t gone_rows = 0;
        // The shown serials ascend, so the rows to remove are always at the top of the table.
        while (gone_rows < _shown.size() && _shown[gone_rows] < keep_from)
            ++gone_rows;
        // Qt must not be told of an empty removal, which occurs when the filters hide the dropped
        // records. Rows go before their records, so a view that reads during the signals still
        // finds each shown serial in _all.
        if (gone_rows) {
            beginRemoveRows({}, 0, int(gone_rows) - 1);
            _shown.erase(_shown.begin(), _shown.begin() + long(gone_rows));
            endRemoveRows();
        }
        const size_t drop = std::min<size_t>(_all.size(), size_t(keep_from - _first));
        _all.erase(_all.begin(), _all.begin() + long(drop));
        _first += drop;
    }
    std::vector<std::uint64_t> fresh;
    for (size_t i = 0; i < snap.entries.size(); ++i) {
        const std::uint64_t serial = snap.first + i;
        // The bound moves up with each record added. With 100 to 104 kept and a snapshot starting
        // at 103, the first two entries are skipped and 105 is appended.
        if (serial < _first + _all.size())
            continue; // already kept
        if (serial < _first)
            continue;
        _all.push_back(snap.entries[i]);
        if (_passes(snap.entries[i]))
            fresh.push_back(serial);
    }
    // New rows are announced as one block, and not at all if the filters passed none of them.
    if (!fresh.empty()) {
        const int at = int(_shown.size());
        beginInsertRows({}, at, at + int(fresh.size()) - 1);
        _shown.insert(_shown.end(), fresh.begin(), fresh.end());
        endInsertRows();
    }
    return _first + _all.size();
}

// The epoch and _first stay as they are; take() corrects both from the next snapshot that needs
// it.
void TrafficModel::clear() {
    beginResetModel();
    _all.clear();
    _shown.clear();
    endResetModel();
}

// A model reset makes attached views drop their selection, which is why the setters return early
// when the filter does not change.
void TrafficModel::_refilter() {
    beginResetModel();
    _shown.clear();
    for (size_t i = 0; i < _all.size(); ++i)
        if (_passes(_all[i]))
            _shown.push_back(_first + i);
    endResetModel();
}

void TrafficModel::set_hide_polls(bool on) {
    if (on == _hide_polls)
        return;
    _hide_polls = on;
    _refilter();
}

void TrafficModel::set_only_failures(bool on) {
    if (on == _only_failures)
        return;
    _only_failures = on;
    _refilter();
}

// Sends no change signal, so whoever calls it has to repaint the view.
void TrafficModel::set_colours(const QColor& bad, const QColor& warn, const QColor& muted) {
    _bad = bad;
    _warn = warn;
    _muted = muted;
}

} // namespace pages
