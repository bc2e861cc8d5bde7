/*
 * Captures a board's settings and rig, keeps them as JSON files, and compares or restores them
 * later. Reading runs from the board through read_state() and take() into a Snapshot, which
 * Store::keep() writes unless the newest readable file already says the same. Comparison runs
 * through diff() and rig_diff(), which yield Difference items whose first side is the old or
 * asked-for state and whose second is the new or held one; the wording methods depend on that
 * order. restore() joins the two: it keeps the current state, sends the old one, then reads the
 * board back to report what it holds.
 */
#include "snapshots.h"

#include "link.h"
#include "words.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace snapshots {

namespace {

using presets::FormatError;

// A snapshot is a few kilobytes; anything near this is the wrong file.
constexpr qint64 FILE_MAX = 4 * 1024 * 1024;
// The id's time part, in UTC.
const QString ID_TIME = QStringLiteral("yyyyMMdd-HHmmss");

std::string utf8(const QString& s) {
    return s.toStdString();
}

// A key that is absent and one that holds null are treated alike: an error when required, an empty
// string otherwise. A value of another type throws even for an optional key, so a number is not
// quietly turned into text.
QString text(const Json& j, const char* key, bool required = false) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) {
        if (required)
            throw FormatError(QCoreApplication::translate("snapshots", "the snapshot has no %1")
                                  .arg(QLatin1String(key)));
        return {};
    }
    if (!it->is_string())
        throw FormatError(QCoreApplication::translate("snapshots", "the snapshot's %1 is not text")
                              .arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// The returned function holds a bare pointer to the link, so it must not outlive it. The callers
// here use it only within their own call.
presets::Board board_of(vlink::Link& link) {
    return
        [l = &link](const QString& verb, const ctl::Args& args) { return l->request(verb, args); };
}

using presets::demand;

// Keeps messages that go into a one-line report to one line, as an exception's text may run over
// several.
QString first_line(const char* what) {
    return QString::fromUtf8(what).section(QLatin1Char('\n'), 0, 0);
}

// The rig as two snapshots compare it: names and notes aside.
QByteArray rig_bytes(presets::Preset rig) {
    // The rig is passed by value, so clearing these leaves the caller's copy alone. The name has
    // to go because keep() writes the snapshot's id into it: a stored rig would otherwise differ
    // from a fresh capture of the same board.
    rig.name.clear();
    rig.sku.clear();
    rig.note.clear();
    return presets::dump(rig);
}

} // namespace

// ---------------------------------------------------------------- the file

Json Snapshot::as_json() const {
    Json j = Json::object();
    j["format"] = FORMAT;
    j["board"] = {{"uid", utf8(board.uid)},           {"product", utf8(board.product)},
                  {"hardware", utf8(board.hardware)}, {"firmware", utf8(board.firmware)},
                  {"image", utf8(board.image)},       {"proto", utf8(board.proto)}};
    // Written in UTC with milliseconds, so files from different time zones compare directly and
    // two snapshots within one second can still be told apart.
    j["time"] = utf8(time.toUTC().toString(Qt::ISODateWithMs));
    j["reason"] = utf8(reason);
    j["note"] = utf8(note);
    // An array rather than an object keyed by name, which keeps the settings in the order the
    // board listed them; same() compares them in that order.
    Json settings = Json::array();
    for (const Setting& s : state.settings)
        settings.push_back(
            {{"group", utf8(s.group)}, {"name", utf8(s.name)}, {"value", utf8(s.value)}});
    j["settings"] = settings;
    j["rig"] = state.rig.as_json();
    return j;
}

// Checks from the outside in: first that this is a snapshot at all, then its format number, then
// the fields. A file of another kind thus gets the general message and not a complaint about one
// missing key.
Snapshot Snapshot::from_json(const Json& j) {
    const QString not_one = QCoreApplication::translate("snapshots", "not a VOREN snapshot file");
    if (!j.is_object())
        throw FormatError(not_one);
    const auto format = j.find("format");
    if (format == j.end() || !format->is_number_integer() || !j.contains("board"))
        throw FormatError(not_one);
    // The JSON library stores a parsed whole number of zero or more as unsigned. Reading it as 64
    // bits keeps a huge format number from wrapping into one that looks supported.
    if (format->is_number_unsigned() && format->get<std::uint64_t>() > std::uint64_t(FORMAT))
        throw FormatError(QCoreApplication::translate(
                              "snapshots", "written by a newer VOREN Link (snapshot format %1)")
                              .arg(format->get<std::uint64_t>()));
    Snapshot s;
    const Json& board = j.at("board");
    if (!board.is_object())
        throw FormatError(not_one);
    s.board.uid = text(board, "uid", true);
    s.board.product = text(board, "product");
    s.board.hardware = text(board, "hardware");
    s.board.firmware = text(board, "firmware");
    s.board.image = text(board, "image");
    s.board.proto = text(board, "proto");
    // The time must be present and must parse: an empty string gets past text() but gives an
    // invalid date, which is refused just below.
    s.time = QDateTime::fromString(text(j, "time", true), Qt::ISODateWithMs);
    if (!s.time.isValid())
        throw FormatError(
            QCoreApplication::translate("snapshots", "the snapshot's time does not read"));
    // A file may carry an offset from UTC; after this the stored time is in UTC whatever the text
    // said.
    s.time = s.time.toUTC();
    s.reason = text(j, "reason");
    s.note = text(j, "note");
    const auto settings = j.find("settings");
    if (settings == j.end() || !settings->is_array())
        throw FormatError(QCoreApplication::translate("snapshots", "the snapshot has no settings"));
    for (const Json& row : *settings) {
        if (!row.is_object())
            throw FormatError(QCoreApplication::translate(
                "snapshots", "a setting in the snapshot is not a record"));
        // All three texts are required, so a value written as a bare JSON number makes the whole
        // snapshot unreadable rather than being converted.
        s.state.settings.append(
            {text(row, "group", true), text(row, "name", true), text(row, "value", true)});
    }
    const auto rig = j.find("rig");
    if (rig == j.end())
        throw FormatError(QCoreApplication::translate("snapshots", "the snapshot has no rig"));
    // The rig has its own reader. Its error is thrown again with a prefix saying the fault lies in
    // the rig, and an empty message is replaced by the general wording so that the prefix is not
    // left with nothing after it.
    try {
        s.state.rig = presets::Preset::from_json(*rig);
    } catch (const FormatError& e) {
        throw FormatError(QCoreApplication::translate("snapshots", "the snapshot's rig: %1")
                              .arg(e.message().isEmpty()
                                       ? presets::translated(presets::NOT_A_PRESET_EN)
                                       : e.message()));
    }
    return s;
}

QByteArray dump(const Snapshot& snapshot) {
    // The third argument escapes everything outside ASCII, and the error handler replaces broken
    // UTF-8 instead of throwing, so an odd byte in a note cannot stop a snapshot from being
    // written.
    const std::string s =
        snapshot.as_json().dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Problems with the content are thrown as FormatError and problems with opening or reading as
// IoError, so a caller can tell a wrong file from an unreachable one.
Snapshot read(const QString& path) {
    const QFileInfo info(path);
    // Only something that exists and is not a file, such as a folder, is refused here. A missing
    // path goes on to open(), whose error text says what is wrong.
    if (info.exists() && !info.isFile())
        throw FormatError(QCoreApplication::translate("snapshots", "not a regular file"));
    if (info.size() > FILE_MAX)
        throw FormatError(QCoreApplication::translate(
            "snapshots", "the file is over 4 MB, far too large to be a snapshot"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw presets::IoError(
            QStringLiteral("%1: %2").arg(f.errorString(), QDir::toNativeSeparators(path)));
    // The read has its own limit of 4194305 bytes, one more than FILE_MAX, so memory stays bounded
    // even if the file grows after its size was checked.
    const QByteArray bytes = f.read(FILE_MAX + 1);
    if (f.error() != QFileDevice::NoError)
        throw presets::IoError(
            QStringLiteral("%1: %2").arg(f.errorString(), QDir::toNativeSeparators(path)));
    if (bytes.isEmpty())
        throw FormatError(QCoreApplication::translate("snapshots", "the file is empty"));
    Json j;
    try {
        // Parsing takes a begin and an end pointer, so the length comes from the bytes read and
        // not from a terminating zero.
        j = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& e) {
        QString why = QString::fromUtf8(e.what());
        if (why.startsWith(QLatin1Char('[')) && why.contains(QLatin1String("] ")))
            why = why.mid(why.indexOf(QLatin1String("] ")) + 2);
        throw FormatError(QCoreApplication::translate("snapshots", "not valid JSON: %1").arg(why));
    }
    return Snapshot::from_json(j);
}

// ---------------------------------------------------------------- from the board

State read_state(const presets::Board& board) {
    State st;
    for (const ctl::Setting& s :
         ctl::rows_as<ctl::Setting>(demand(board, ctl::verb::CFG_LIST).rows))
        st.settings.append({s.group, s.name, s.value});
    // The rig is captured under an empty name; keep() fills the name in once the id is known.
    st.rig = presets::capture(board, QString());
    return st;
}

Snapshot take(const presets::Board& board, const QString& why, const QString& note) {
    Snapshot s;
    // The identity is asked for first, and an empty uid ends the work before settings and rig are
    // read. The store files snapshots by uid, so one without it would have no folder.
    s.board = ctl::Identity::parse(demand(board, ctl::verb::HELLO));
    if (s.board.uid.isEmpty())
        throw std::runtime_error(
            QCoreApplication::translate("snapshots", "the board did not say its uid")
                .toStdString());
    s.state = read_state(board);
    // Stamped once the board has been read: the state is the one at this time.
    s.time = QDateTime::currentDateTimeUtc();
    s.reason = why;
    s.note = note;
    return s;
}

Snapshot take(vlink::Link& link, const QString& why, const QString& note) {
    return take(board_of(link), why, note);
}

// Time, reason and note are left out, since they differ between two takes of an unchanged board.
// The identity counts, so new firmware on the same settings makes a new snapshot; proto is not
// compared. The settings are compared as whole lists, so their order matters here, unlike in
// diff().
bool same(const Snapshot& a, const Snapshot& b) {
    const auto id = [](const ctl::Identity& i) {
        return QStringList{i.uid, i.product, i.hardware, i.firmware, i.image};
    };
    return id(a.board) == id(b.board) && a.state.settings == b.state.settings &&
           rig_bytes(a.state.rig) == rig_bytes(b.state.rig);
}

// ---------------------------------------------------------------- the store

QString Kept::said() const {
    // When nothing was stored, id names the earlier snapshot that already matches, so both
    // sentences point at a file that exists.
    return stored ? QCoreApplication::translate("snapshots", "Snapshot %1 taken.").arg(id)
                  : QCoreApplication::translate(
                        "snapshots", "The board is as in snapshot %1; nothing new to keep.")
                        .arg(id);
}

// An empty root selects the default folder; any other path is taken as given.
Store::Store(QString root) : _root(root.isEmpty() ? default_root() : std::move(root)) {}

QString Store::default_root() {
    // The generic data location does not depend on the application's name, so each program of this
    // user that uses the default root finds the same snapshots.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("voren-link/snapshots"));
}

// Turns a uid into a single folder name by writing every byte outside a small set as a percent
// sign and two hex digits. The percent sign is itself outside the set, so an encoded byte cannot
// be confused with one that stood in the uid. "a/b" becomes "a%2Fb".
QString Store::folder_name(const QString& uid) {
    if (uid.isEmpty())
        throw std::invalid_argument(
            QCoreApplication::translate("snapshots",
                                        "the board has no uid to keep its snapshots by")
                .toStdString());
    const QByteArray bytes = uid.toUtf8();
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A dot is kept only between other bytes. A name of dots alone would mean this folder or
        // its parent, and Windows drops a trailing dot; ".." becomes "%2E%2E".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' ||
                           (c == '.' && i > 0 && i + 1 < bytes.size());
        if (plain)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    // Windows keeps these names for devices whatever follows the dot.
    static const QStringList devices = {"CON", "PRN", "AUX", "NUL", "COM", "LPT"};
    // The name is judged up to its first dot and without regard to case, as Windows does: "nul.5"
    // has the stem "NUL".
    const QString stem = out.section(QLatin1Char('.'), 0, 0).toUpper();
    // mid(4) leaves COM and LPT, the two that are reserved with a digit after them. Encoding the
    // first byte is enough to break the match: "com1" becomes "%63om1". A stem that matches starts
    // with a letter, which was copied as one character, so mid(1) drops exactly that letter.
    if (devices.contains(stem) ||
        (stem.size() == 4 && devices.mid(4).contains(stem.left(3)) && stem[3].isDigit()))
        out = QStringLiteral("%%1").arg(uint(uchar(bytes[0])), 2, 16, QLatin1Char('0')).toUpper() +
              out.mid(1);
    return out;
}

// Throws for an empty uid, by way of folder_name(), and so do the methods that look into a board's
// folder.
QString Store::folder(const QString& uid) const {
    return QDir(_root).filePath(folder_name(uid));
}

// Returns the matching snapshot when the newest readable one is the same, and otherwise writes a
// new file under a free id. In the first case the new snapshot's reason and note are not stored.
// Failures to write are thrown, so a return means that the named snapshot is on disk.
Kept Store::keep(const Snapshot& snapshot) const {
    const QString dir = folder(snapshot.board.uid);
    // Only the newest readable one counts: a board put back as it was an hour ago is kept again,
    // since the way back there is part of its story. Names sort as their times do, so a folder
    // of months of snapshots costs one file read here, not one per file.
    QStringList names = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files);
    // Newest first by name alone. The first 15 characters are the time; within one second the
    // longer name is newer, so "-10" comes before "-9", which comes before "-2", which comes
    // before the plain name. A simple text comparison would put "-9" ahead of "-10".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const QString ta = a.left(ID_TIME.size()), tb = b.left(ID_TIME.size());
        if (ta != tb)
            return ta > tb;
        return a.size() != b.size() ? a.size() > b.size() : a > b;
    });
    for (const QString& name : names) {
        const QString file = QDir(dir).filePath(name);
        try {
            const Snapshot newest = read(file);
            if (same(newest, snapshot))
                return {false, QFileInfo(file).completeBaseName(), file};
            // The search ends at the first file that reads, even though an older one might match.
            break;
        } catch (const std::exception&) {
            // A damaged file is listed as such; the newest that reads is the one to compare.
        }
    }
    if (!QDir().mkpath(dir))
        throw std::runtime_error(
            QCoreApplication::translate("snapshots", "cannot make the folder %1")
                .arg(QDir::toNativeSeparators(dir))
                .toStdString());
    const QString base = snapshot.time.toUTC().toString(ID_TIME);
    // Ids within one second run from the bare time through "-2" up to "-999". A name that is taken
    // moves on to the next number.
    for (int n = 1; n < 1000; ++n) {
        const QString id = n == 1 ? base : QStringLiteral("%1-%2").arg(base).arg(n);
        const QString file = QDir(dir).filePath(id + QStringLiteral(".json"));
        if (QFileInfo::exists(file))
            continue;
        // A copy, because the id goes into the rig's name and the caller's snapshot must stay as
        // it was taken.
        Snapshot named = snapshot;
        named.state.rig.name = id; // a preset reader shows the rig by the snapshot's id
        const QByteArray bytes = dump(named);
        // Written whole beside its name, then moved onto a name no file has: a process killed
        // on the way leaves only a hidden part-file, and an earlier snapshot is never replaced.
        const QString part = QDir(dir).filePath(
            QStringLiteral(".%1.%2.part").arg(id).arg(QCoreApplication::applicationPid()));
        {
            // The block ends the life of the QSaveFile before the rename, so no handle is open on
            // the part-file when it moves. The process id in the part-file's name keeps two
            // programs from writing to the same one.
            QSaveFile f(part);
            if (!f.open(QIODevice::WriteOnly))
                throw std::runtime_error(
                    QCoreApplication::translate("snapshots", "cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(part), f.errorString())
                        .toStdString());
            // Written in two halves so that mid_write, when set, runs with the file half done.
            const qsizetype half = bytes.size() / 2;
            f.write(bytes.left(half));
            if (mid_write)
                mid_write(f);
            f.write(bytes.mid(half));
            // The results of the writes above need no check of their own: commit() fails if an
            // earlier write did, and an uncommitted QSaveFile discards its temporary data.
            if (!f.commit())
                throw std::runtime_error(
                    QCoreApplication::translate("snapshots", "cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(file), f.errorString())
                        .toStdString());
        }
        // Qt's rename never replaces a file that exists.
        if (QFile::rename(part, file))
            return {true, id, file};
        // The rename failed. If the final name exists by now, someone else took it after the check
        // above, and the loop tries the next number; if it does not, the failure is a real one and
        // is thrown.
        QFile::remove(part);
        if (!QFileInfo::exists(file))
            throw std::runtime_error(QCoreApplication::translate("snapshots", "cannot write %1")
                                         .arg(QDir::toNativeSeparators(file))
                                         .toStdString());
    }
    throw std::runtime_error(
        QCoreApplication::translate("snapshots", "too many snapshots in one second in %1")
            .arg(QDir::toNativeSeparators(dir))
            .toStdString());
}

namespace {

// A folder's files, newest first, with the snapshot each holds when it reads.
QList<std::pair<Entry, std::optional<Snapshot>>> read_folder(const QDir& dir) {
    QList<std::pair<Entry, std::optional<Snapshot>>> out;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::NoDotAndDotDot)) {
        Entry e;
        e.id = info.completeBaseName();
        e.file = info.absoluteFilePath();
        std::optional<Snapshot> shot;
        // A file that cannot be read still yields an entry, with the reason in damaged and no
        // snapshot beside it, so one bad file does not hide the rest of the folder.
        try {
            shot = read(e.file);
            e.time = shot->time;
            e.reason = shot->reason;
            e.note = shot->note;
        } catch (const presets::FormatError& x) {
            e.damaged = x.message().isEmpty()
                            ? QCoreApplication::translate("snapshots", "not a VOREN snapshot file")
                            : x.message();
        } catch (const std::exception& x) {
            e.damaged = first_line(x.what());
        }
        // Reading failed before a time was known. The id's time part is tried next, and the file's
        // modification time last, so that the entry still has a place in the order.
        if (!e.time.isValid()) {
            // A damaged file still sorts by the time its name was given.
            e.time = QDateTime::fromString(e.id.left(ID_TIME.size()), ID_TIME);
            // The text carries no zone and was parsed as local time. This relabels the same clock
            // reading as UTC without shifting it, which is right because ids are written in UTC.
            e.time.setTimeSpec(Qt::UTC);
            if (!e.time.isValid())
                e.time = info.lastModified().toUTC();
        }
        out.append({e, std::move(shot)});
    }
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) {
        const Entry& a = x.first;
        const Entry& b = y.first;
        if (a.time != b.time)
            return a.time > b.time;
        // "-2" was taken after the plain name in the same second.
        if (a.id.size() != b.id.size())
            return a.id.size() > b.id.size();
        return a.id > b.id;
    });
    return out;
}

} // namespace

// Reads and parses each snapshot in the folder to fill in time, reason and note, so its cost grows
// with their number.
QList<Entry> Store::list(const QString& uid) const {
    QList<Entry> out;
    for (const auto& [entry, shot] : read_folder(QDir(folder(uid))))
        out.append(entry);
    return out;
}

// Gives the entries newest first, each with what changed since the next older snapshot that reads.
// For the oldest readable one and for damaged files, changed stays empty, as there is nothing to
// compare.
QList<Step> Store::history(const QString& uid) const {
    const auto all = read_folder(QDir(folder(uid)));
    QList<Step> out;
    for (qsizetype i = 0; i < all.size(); ++i) {
        Step step{all[i].first, {}};
        // A damaged file between two that read does not hide what changed across it.
        if (const auto& newer = all[i].second)
            for (qsizetype j = i + 1; j < all.size(); ++j)
                if (const auto& older = all[j].second) {
                    // The older state goes first, so the text reads forward in time, from the old
                    // value to the new.
                    step.changed = diff(older->state, newer->state).summary();
                    break;
                }
        out.append(step);
    }
    return out;
}

// Takes either a path or an id. Anything with a slash or backslash, anything ending in ".json",
// and anything given without a uid is returned unchanged as a path; the rest must match an id in
// the board's folder or this throws.
QString Store::resolve(const QString& id_or_file, const QString& uid) const {
    if (id_or_file.contains(QLatin1Char('/')) || id_or_file.contains(QLatin1Char('\\')) ||
        id_or_file.endsWith(QLatin1String(".json")) || uid.isEmpty())
        return id_or_file;
    for (const Entry& e : list(uid))
        if (e.id == id_or_file)
            return e.file;
    throw std::runtime_error(QCoreApplication::translate("snapshots", "no snapshot %1 for board %2")
                                 .arg(id_or_file, uid)
                                 .toStdString());
}

Snapshot Store::load(const QString& id_or_file, const QString& uid) const {
    return read(resolve(id_or_file, uid));
}

// ---------------------------------------------------------------- the diff

namespace {

// These two are markers as well as values: the wording methods and the filters in applying() and
// check_applied() compare against them. They stay untranslated here and are put into words only
// when a Difference is shown.
const QString FITTED = QStringLiteral("fitted");
const QString NOT_FITTED = QStringLiteral("not fitted");

// "pedal 1", "stick 2": an analog input by what is on it.
QString axis_name(const QString& shape, int number) {
    if (shape == QLatin1String("pedal"))
        return QCoreApplication::translate("snapshots", "pedal %1").arg(number);
    if (shape == QLatin1String("stick"))
        return QCoreApplication::translate("snapshots", "stick %1").arg(number);
    return QStringLiteral("%1 %2").arg(shape).arg(number);
}

// What is on an analog input, as a value that changed.
QString shape_word(const QString& shape) {
    if (shape == QLatin1String("pedal"))
        return QCoreApplication::translate("snapshots", "pedal");
    if (shape == QLatin1String("stick"))
        return QCoreApplication::translate("snapshots", "stick");
    return shape;
}

// A part without a name is shown by its class and device.
QString part_name(const presets::Part& p) {
    return p.name.isEmpty() ? QStringLiteral("%1 %2").arg(p.cls_).arg(p.device) : p.name;
}

// Appends nothing when the two sides are equal, so callers can pass each field in turn without
// testing it first.
void changed(QList<Difference>& out, const QString& what, const QString& a, const QString& b,
             const QString& unit = {}) {
    if (a != b)
        out.append({what, a, b, unit});
}

void number(QList<Difference>& out, const QString& what, int a, int b, const QString& unit) {
    changed(out, what, QString::number(a), QString::number(b), unit);
}

// Items keyed by a whole number (a channel, a group's index), in key order.
template <class T, class K> QList<int> keys(const QList<T>& a, const QList<T>& b, K key) {
    // Channels 0 and 2 on one side and 1 and 2 on the other give 0, 1, 2, so an item that only one
    // side has is still visited.
    QList<int> out;
    for (const T& x : a)
        out.append(key(x));
    for (const T& x : b)
        if (!out.contains(key(x)))
            out.append(key(x));
    std::sort(out.begin(), out.end());
    return out;
}

// The result points into the list and holds only while the list is unchanged; null means that no
// item has this key.
template <class T, class K> const T* find(const QList<T>& list, int k, K key) {
    for (const T& x : list)
        if (key(x) == k)
            return &x;
    return nullptr;
}

// Appends how rig b differs from rig a: parts, signal groups, signal outputs, analog inputs, then
// the strip. Swapping the two turns every "fitted" into "removed", so callers choose the order by
// what the text must say.
void rig_diff(QList<Difference>& out, const presets::Preset& a, const presets::Preset& b) {
    // Parts by class: a board fits one part of each.
    QStringList classes;
    for (const auto& p : a.parts)
        classes.append(p.cls_);
    for (const auto& p : b.parts)
        if (!classes.contains(p.cls_))
            classes.append(p.cls_);
    for (const QString& cls : classes) {
        const presets::Part* x = nullptr;
        const presets::Part* y = nullptr;
        for (const auto& p : a.parts)
            if (p.cls_ == cls)
                x = &p;
        for (const auto& p : b.parts)
            if (p.cls_ == cls)
                y = &p;
        // Each class was taken from one of the two rigs, so at least one pointer is set, and the
        // branches after these two have both.
        if (x && !y)
            out.append({part_name(*x), FITTED, NOT_FITTED, {}});
        else if (!x && y)
            out.append({part_name(*y), NOT_FITTED, FITTED, {}});
        else if (x->device != y->device)
            out.append({cls, part_name(*x), part_name(*y), {}});
        else if (!x->bus.isEmpty() && !y->bus.isEmpty())
            // No bus in a preset is the part's own pair: whatever the board reads for it.
            changed(out, QCoreApplication::translate("snapshots", "%1 bus").arg(part_name(*x)),
                    x->bus, y->bus);
    }

    const auto gkey = [](const presets::SignalGroup& g) { return g.index; };
    for (int k : keys(a.groups, b.groups, gkey)) {
        const auto* x = find(a.groups, k, gkey);
        const auto* y = find(b.groups, k, gkey);
        // A group is captured only while an output uses it: the outputs tell its coming and going.
        if (!x || !y)
            continue;
        // Channels and indexes count from zero in the data and from one in the text.
        const QString what = QCoreApplication::translate("snapshots", "signal group %1").arg(k + 1);
        changed(out, QCoreApplication::translate("snapshots", "%1 mode").arg(what), x->mode,
                y->mode);
        number(out, QCoreApplication::translate("snapshots", "%1 period").arg(what), x->period_us,
               y->period_us, QStringLiteral("µs"));
    }

    const auto skey = [](const presets::Signal& s) { return s.channel; };
    for (int k : keys(a.signals, b.signals, skey)) {
        const auto* x = find(a.signals, k, skey);
        const auto* y = find(b.signals, k, skey);
        const QString what = QCoreApplication::translate("snapshots", "signal out %1").arg(k + 1);
        // An output on one side only is a single item, fitted or removed, named with its source;
        // its limits are not listed as changes of their own.
        if (!x || !y) {
            const QString source = (x ? x : y)->source;
            out.append({QStringLiteral("%1 (%2)").arg(what, source),
                        x ? FITTED : NOT_FITTED,
                        x ? NOT_FITTED : FITTED,
                        {}});
            continue;
        }
        changed(out, QCoreApplication::translate("snapshots", "%1 source").arg(what), x->source,
                y->source);
        number(out, QCoreApplication::translate("snapshots", "%1 input from").arg(what), x->in_min,
               y->in_min, {});
        number(out, QCoreApplication::translate("snapshots", "%1 input to").arg(what), x->in_max,
               y->in_max, {});
        number(out, QCoreApplication::translate("snapshots", "%1 min").arg(what), x->us_min,
               y->us_min, QStringLiteral("µs"));
        number(out, QCoreApplication::translate("snapshots", "%1 max").arg(what), x->us_max,
               y->us_max, QStringLiteral("µs"));
    }

    const auto akey = [](const presets::Axis& x) { return x.channel; };
    for (int k : keys(a.axes, b.axes, akey)) {
        const auto* x = find(a.axes, k, akey);
        const auto* y = find(b.axes, k, akey);
        if (!x || !y) {
            const auto* one = x ? x : y;
            out.append({axis_name(one->shape, k + 1),
                        x ? FITTED : NOT_FITTED,
                        x ? NOT_FITTED : FITTED,
                        {}});
            continue;
        }
        // Inputs are named by their shape, such as "pedal 1". When the shape itself changed,
        // neither name fits both sides, so the neutral "analog in 1" is used for this item and for
        // the limits that follow.
        QString what = axis_name(x->shape, k + 1);
        if (x->shape != y->shape) {
            what = QCoreApplication::translate("snapshots", "analog in %1").arg(k + 1);
            changed(out, what, shape_word(x->shape), shape_word(y->shape));
        }
        const QString mv = QStringLiteral("mV");
        number(out, QCoreApplication::translate("snapshots", "%1 min").arg(what), x->min_mv,
               y->min_mv, mv);
        number(out, QCoreApplication::translate("snapshots", "%1 centre").arg(what), x->mid_mv,
               y->mid_mv, mv);
        number(out, QCoreApplication::translate("snapshots", "%1 max").arg(what), x->max_mv,
               y->max_mv, mv);
        number(out, QCoreApplication::translate("snapshots", "%1 dead band").arg(what), x->dead_mv,
               y->dead_mv, mv);
    }

    // -1: the rig says nothing of a strip.
    if (a.leds >= 0 && b.leds >= 0)
        number(out, QCoreApplication::translate("snapshots", "shift light"), a.leds, b.leds,
               QStringLiteral("LEDs"));
}

} // namespace

// The two marker pairs become "fitted" and "removed"; anything else reads like "pedal 1 min 500 →
// 600 mV", with the unit once at the end.
QString Difference::text() const {
    if (before == NOT_FITTED && after == FITTED)
        return QCoreApplication::translate("snapshots", "%1 fitted").arg(what);
    if (before == FITTED && after == NOT_FITTED)
        return QCoreApplication::translate("snapshots", "%1 removed").arg(what);
    QString t = QStringLiteral("%1 %2 → %3").arg(what, before, after);
    return unit.isEmpty() ? t : t + QLatin1Char(' ') + unit;
}

// Words the same item for a read-back, where before is what was asked and after is what the board
// holds: "pedal 1 min: asked 500 mV, the board holds 480 mV". It makes sense only for a diff built
// in that order, as compare() and check_applied() do.
QString Difference::held() const {
    if (before == FITTED && after == NOT_FITTED)
        return QCoreApplication::translate("snapshots",
                                           "%1: asked fitted, the board does not have it")
            .arg(what);
    if (before == NOT_FITTED && after == FITTED)
        return QCoreApplication::translate("snapshots",
                                           "%1: asked not fitted, the board still has it")
            .arg(what);
    const auto u = [this](const QString& v) {
        return unit.isEmpty() ? v : v + QLatin1Char(' ') + unit;
    };
    return QCoreApplication::translate("snapshots", "%1: asked %2, the board holds %3")
        .arg(what, u(before), u(after));
}

QStringList Diff::lines() const {
    QStringList out;
    for (const auto& d : items)
        out.append(d.text());
    for (const auto& s : only_before)
        out.append(QCoreApplication::translate("snapshots", "only in the first: %1").arg(s));
    for (const auto& s : only_after)
        out.append(QCoreApplication::translate("snapshots", "only in the second: %1").arg(s));
    return out;
}

QString Diff::summary() const {
    QStringList parts;
    for (const auto& d : items)
        parts.append(d.text());
    return parts.isEmpty() ? QCoreApplication::translate("snapshots", "no differences")
                           : parts.join(QStringLiteral("; "));
}

// Settings are matched by path, so their order does not matter, and values are compared as text,
// so "1" and "1.0" count as different. A setting on one side only goes into its own list and not
// into items. The rig's differences follow those of the settings.
Diff diff(const State& before, const State& after) {
    Diff d;
    QHash<QString, QString> now;
    for (const Setting& s : after.settings)
        now.insert(s.path(), s.value);
    QHash<QString, QString> was;
    for (const Setting& s : before.settings) {
        // Filled while walking the first list, and needed complete by the loop below that looks
        // for settings only the second has.
        was.insert(s.path(), s.value);
        const auto it = now.constFind(s.path());
        if (it == now.constEnd())
            d.only_before.append(QStringLiteral("%1 = %2").arg(
                words::title_of(s.path()), words::with_unit(s.path(), s.value)));
        else
            changed(d.items, words::title_of(s.path()), s.value, *it, words::unit_of(s.path()));
    }
    for (const Setting& s : after.settings)
        if (!was.contains(s.path()))
            d.only_after.append(QStringLiteral("%1 = %2").arg(words::title_of(s.path()),
                                                              words::with_unit(s.path(), s.value)));
    rig_diff(d.items, before.rig, after.rig);
    return d;
}

// What applying the preset would change on a board with this rig. Applying does not take anything
// off, so items that would end as not fitted are dropped.
Diff applying(const presets::Preset& board, const presets::Preset& preset) {
    Diff d;
    rig_diff(d.items, board, preset);
    d.items.erase(std::remove_if(d.items.begin(), d.items.end(),
                                 [](const Difference& x) { return x.after == NOT_FITTED; }),
                  d.items.end());
    return d;
}

Compared compare(const presets::Board& board, const State& state) {
    Compared c;
    try {
        // The wanted state goes first and the board second, the order held() relies on. An error
        // while reading becomes Unknown with its first line, so a board that falls silent is not
        // reported as equal or different.
        c.diff = diff(state, read_state(board));
        c.result = c.diff.same() ? Compared::Result::Same : Compared::Result::Differs;
    } catch (const std::exception& e) {
        c.result = Compared::Result::Unknown;
        c.why = first_line(e.what());
    }
    return c;
}

// Looks at the rig alone, since a preset has no settings, with the preset as the asked side.
Compared check_applied(const presets::Board& board, const presets::Preset& preset) {
    Compared c;
    try {
        const presets::Preset now = presets::capture(board, QString());
        Diff d;
        rig_diff(d.items, preset, now);
        // A preset names what it fits; what else the board has is not held against it.
        d.items.erase(std::remove_if(d.items.begin(), d.items.end(),
                                     [](const Difference& x) { return x.before == NOT_FITTED; }),
                      d.items.end());
        c.diff = d;
        c.result = d.same() ? Compared::Result::Same : Compared::Result::Differs;
    } catch (const std::exception& e) {
        c.why = first_line(e.what());
    }
    return c;
}

// ---------------------------------------------------------------- restore

QStringList Restored::differs() const {
    QStringList out;
    for (const auto& d : check.diff.items)
        out.append(d.held());
    return out;
}

// Builds the report in a fixed order: the outcome, then what was refused, where it stopped, and
// last the settings left alone on either side.
QStringList Restored::said() const {
    QStringList out;
    if (check.result == Compared::Result::Same)
        out.append(QCoreApplication::translate("snapshots",
                                               "Restored: %1 items, the board holds all of them.")
                       .arg(items));
    else if (check.result == Compared::Result::Unknown)
        out.append(QCoreApplication::translate(
                       "snapshots", "Restored %1 items, but the board could not be read back: %2")
                       .arg(items)
                       .arg(check.why));
    else {
        out.append(QCoreApplication::translate(
                       "snapshots", "Restored %1 items; the board holds %2 of them differently:")
                       .arg(items)
                       .arg(check.diff.items.size()));
        out.append(differs());
    }
    for (const auto& line : refused)
        out.append(QCoreApplication::translate("snapshots", "refused: %1").arg(line));
    for (const auto& line : rig.failed)
        out.append(QCoreApplication::translate("snapshots", "refused: %1").arg(line));
    if (!rig.stopped.isEmpty())
        out.append(QCoreApplication::translate("snapshots", "stopped at %1").arg(rig.stopped));
    if (!unknown.isEmpty())
        out.append(QCoreApplication::translate("snapshots", "Not on this board, left alone: %1")
                       .arg(unknown.join(QStringLiteral(", "))));
    if (!not_in_snapshot.isEmpty())
        out.append(QCoreApplication::translate("snapshots", "Not in the snapshot, left alone: %1")
                       .arg(not_in_snapshot.join(QStringLiteral(", "))));
    return out;
}

// The order matters: keep the present state, send the settings, take off what the snapshot lacks,
// apply the rig, then read everything back. Refusals and a lost board during sending are recorded
// in the result and not thrown; the final comparison decides what is reported as restored.
Restored restore(const presets::Board& board, const Snapshot& snapshot, const Store& store) {
    Restored r;
    // The state it replaces, kept first: a restore is undone by restoring this one.
    const Snapshot was = take(board, reason::BEFORE_RESTORE);
    r.before = store.keep(was);

    QHash<QString, QString> on_board;
    for (const Setting& s : was.state.settings)
        on_board.insert(s.path(), s.value);
    QSet<QString> in_snapshot;
    const auto said = [](const QString& path, const QString& value) {
        return QStringLiteral("%1 = %2").arg(words::title_of(path), words::with_unit(path, value));
    };
    QString stopped;
    for (const Setting& s : snapshot.state.settings) {
        in_snapshot.insert(s.path());
        const auto it = on_board.constFind(s.path());
        // A setting this board does not list is reported and not sent, and it does not count among
        // the items.
        if (it == on_board.constEnd()) {
            r.unknown.append(said(s.path(), s.value));
            continue;
        }
        // Counted before anything is sent, so the total also covers settings that already match,
        // are refused, or come after a stop.
        ++r.items;
        // An equal value needs no request. After a stop nothing more is sent, but the loop goes on
        // so that the count and the list of unknown settings are complete.
        if (*it == s.value || !stopped.isEmpty())
            continue;
        try {
            const ctl::Reply reply = board(ctl::verb::CFG_SET, {s.group, s.name, s.value});
            // A refusal concerns this one setting, and the next is still tried. An exception means
            // the exchange itself failed, which ends the sending.
            if (reply.ok)
                r.set.append(said(s.path(), s.value));
            else
                r.refused.append(QStringLiteral("%1: %2").arg(words::title_of(s.path()),
                                                              reply.error().value_or(QString())));
        } catch (const std::exception& e) {
            stopped = QStringLiteral("%1: %2").arg(words::title_of(s.path()), first_line(e.what()));
        }
    }
    // Settings the snapshot does not mention keep their present values; they are only listed for
    // the report.
    for (const Setting& s : was.state.settings)
        if (!in_snapshot.contains(s.path()))
            r.not_in_snapshot.append(said(s.path(), s.value));

    const presets::Preset& rig = snapshot.state.rig;
    // Two parts, one group, three signals, two axes and a strip add 9. A negative leds means that
    // the rig says nothing of a strip, so none is counted.
    r.items += int(rig.parts.size() + rig.groups.size() + rig.signals.size() + rig.axes.size() +
                   (rig.leds >= 0 ? 1 : 0));
    // When sending the settings broke off, the rig is left untouched and the same reason is passed
    // on as the place it stopped.
    if (!stopped.isEmpty()) {
        r.rig.stopped = stopped;
    } else {
        // A preset only adds: what the board has fitted beyond the snapshot is taken off first.
        const presets::Preset& now = was.state.rig;
        try {
            // Matched by class and not by device: a class the snapshot fills with another device
            // is left to apply(). The replies to these "off" requests are not looked at; anything
            // still fitted shows up in the comparison at the end.
            for (const auto& p : now.parts)
                if (std::none_of(rig.parts.cbegin(), rig.parts.cend(),
                                 [&](const presets::Part& x) { return x.cls_ == p.cls_; }))
                    board(ctl::verb::DEV_PICK, {p.cls_, QStringLiteral("off")});
            for (const auto& s : now.signals)
                if (std::none_of(rig.signals.cbegin(), rig.signals.cend(),
                                 [&](const presets::Signal& x) { return x.channel == s.channel; }))
                    board(ctl::verb::SERVO_SET, {s.channel, QStringLiteral("off")});
            for (const auto& a : now.axes)
                if (std::none_of(rig.axes.cbegin(), rig.axes.cend(),
                                 [&](const presets::Axis& x) { return x.channel == a.channel; }))
                    board(ctl::verb::AXIS_SET, {a.channel, QStringLiteral("off")});
            // Asked for after the removals, and handed to apply() along with the rig.
            const auto known = ctl::rows_as<ctl::Device>(demand(board, ctl::verb::DEV_LIST).rows);
            r.rig = presets::apply(rig, board, known);
        } catch (const std::exception& e) {
            r.rig.stopped = first_line(e.what());
        }
    }
    // Runs even after a stop, so the report tells what the board now holds, however far the
    // restore got.
    r.check = compare(board, snapshot.state);
    return r;
}

Restored restore(vlink::Link& link, const Snapshot& snapshot, const Store& store) {
    return restore(board_of(link), snapshot, store);
}

} // namespace snapshots
