#include "presets.h"

#include "link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <type_traits>
#include <variant>

namespace presets {

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

QString text_of(const std::string& s) {
    return QString::fromStdString(s);
}

// A text field: a string as it is, a number as its decimal text. Anything
// else is taken as its JSON text (null as empty), so a hand-edited file that
// put a value in the wrong shape still shows what it holds.
QString read_text(const Json& obj, const char* key, const QString& def) {
    const auto it = obj.find(key);
    if (it == obj.end())
        return def;
    if (it->is_string())
        return text_of(it->get<std::string>());
    if (it->is_null())
        return {};
    return text_of(it->dump());
}

// A whole-number field: an integer, a number cut toward zero, or a string
// holding a whole decimal number. Null, true, false, arrays and objects are
// not numbers at all (a format failure without a message).
int read_int(const Json& obj, const char* key, int def) {
    const auto it = obj.find(key);
    if (it == obj.end())
        return def;
    const Json& v = *it;
    auto too_big = [&] {
        return FormatError(
            QCoreApplication::translate("presets", "\"%1\" holds %2, which is too large a number")
                .arg(QString::fromLatin1(key), text_of(v.dump())));
    };
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n > std::uint64_t(INT_MAX))
                throw too_big();
            return int(n);
        }
        const auto n = v.get<std::int64_t>();
        if (n < INT_MIN || n > INT_MAX)
            throw too_big();
        return int(n);
    }
    if (v.is_number_float()) {
        const double d = std::trunc(v.get<double>());
        if (!std::isfinite(d) || d < INT_MIN || d > INT_MAX)
            throw too_big();
        return int(d);
    }
    if (v.is_string()) {
        const QString s = text_of(v.get<std::string>());
        const auto n = ctl::read_int(s);
        if (!n)
            throw FormatError(QCoreApplication::translate(
                                  "presets", "\"%1\" holds \"%2\", which is not a whole number")
                                  .arg(QString::fromLatin1(key), s));
        if (*n < INT_MIN || *n > INT_MAX)
            throw too_big();
        return int(*n);
    }
    throw FormatError();
}

// The elements of an array member that are objects; nothing for a member
// that is missing or not an array.
template <class T> QList<T> read_list(const Json& obj, const char* key) {
    QList<T> out;
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_array())
        return out;
    for (const Json& e : *it)
        if (e.is_object())
            out.append(T::from_json(e));
    return out;
}

template <class T> Json list_json(const QList<T>& items) {
    Json a = Json::array();
    for (const T& item : items)
        a.push_back(item.as_json());
    return a;
}

QString system_error(const QString& description, const QString& path) {
    return QStringLiteral("%1: %2").arg(description, QDir::toNativeSeparators(path));
}

// The parser's account, without the library's own tag in front of it.
QString parse_account(const char* what) {
    QString s = QString::fromUtf8(what);
    if (s.startsWith(QLatin1Char('['))) {
        const auto end = s.indexOf(QLatin1String("] "));
        if (end >= 0)
            s = s.mid(end + 2);
    }
    return s;
}

} // namespace

QString translated(const char* english) {
    return QCoreApplication::translate("presets", english);
}

QString newer_format(unsigned long long version) {
    return QCoreApplication::translate("presets",
                                       "made by a newer version of this app (format %1); update "
                                       "VOREN Link to open it")
        .arg(version);
}

// ---------------------------------------------------------------------------

namespace {

// One field of a record as the file holds it. Reading a record starts from its own initialisers,
// so a field missing from the file keeps the default the record declares.
template <class R> struct Field {
    const char* key;
    std::variant<int R::*, QString R::*> member;
};

const Field<Part> PART_FIELDS[] = {
    {"class", &Part::cls_}, {"device", &Part::device}, {"name", &Part::name}};
const Field<Axis> AXIS_FIELDS[] = {{"channel", &Axis::channel}, {"shape", &Axis::shape},
                                   {"min_mv", &Axis::min_mv},   {"mid_mv", &Axis::mid_mv},
                                   {"max_mv", &Axis::max_mv},   {"dead_mv", &Axis::dead_mv}};
const Field<SignalGroup> GROUP_FIELDS[] = {{"index", &SignalGroup::index},
                                           {"mode", &SignalGroup::mode},
                                           {"period_us", &SignalGroup::period_us}};
const Field<Signal> SIGNAL_FIELDS[] = {{"channel", &Signal::channel}, {"source", &Signal::source},
                                       {"in_min", &Signal::in_min},   {"in_max", &Signal::in_max},
                                       {"us_min", &Signal::us_min},   {"us_max", &Signal::us_max}};

template <class R, std::size_t N> Json write_fields(const R& r, const Field<R> (&fields)[N]) {
    Json j = Json::object();
    for (const Field<R>& f : fields)
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), int R::*>)
                    j[f.key] = r.*member;
                else
                    j[f.key] = utf8(r.*member);
            },
            f.member);
    return j;
}

// In the file's order, so the first field that is not a number is the one reported.
template <class R, std::size_t N> R read_fields(const Json& j, const Field<R> (&fields)[N]) {
    R r;
    for (const Field<R>& f : fields)
        std::visit(
            [&](auto member) {
                if constexpr (std::is_same_v<decltype(member), int R::*>)
                    r.*member = read_int(j, f.key, r.*member);
                else
                    r.*member = read_text(j, f.key, r.*member);
            },
            f.member);
    return r;
}

} // namespace

Json Part::as_json() const {
    Json j = write_fields(*this, PART_FIELDS);
    if (!bus.isEmpty())
        j["bus"] = utf8(bus);
    return j;
}

Part Part::from_json(const Json& j) {
    Part p = read_fields(j, PART_FIELDS);
    p.bus = read_text(j, "bus", {});
    return p;
}

Json Axis::as_json() const {
    return write_fields(*this, AXIS_FIELDS);
}

Axis Axis::from_json(const Json& j) {
    return read_fields(j, AXIS_FIELDS);
}

Json SignalGroup::as_json() const {
    return write_fields(*this, GROUP_FIELDS);
}

SignalGroup SignalGroup::from_json(const Json& j) {
    return read_fields(j, GROUP_FIELDS);
}

Json Signal::as_json() const {
    return write_fields(*this, SIGNAL_FIELDS);
}

Signal Signal::from_json(const Json& j) {
    return read_fields(j, SIGNAL_FIELDS);
}

QString Preset::label() const {
    if (sku.isEmpty())
        return name;
    return sku + QStringLiteral(" \u2014 ") + name;
}

Json Preset::as_json() const {
    Json j = Json::object();
    j["voren_preset"] = FORMAT;
    j["name"] = utf8(name);
    j["sku"] = utf8(sku);
    j["note"] = utf8(note);
    j["parts"] = list_json(parts);
    if (!axes.isEmpty())
        j["axes"] = list_json(axes);
    if (!groups.isEmpty())
        j["groups"] = list_json(groups);
    if (!signals.isEmpty())
        j["signals"] = list_json(signals);
    if (leds >= 0)
        j["leds"] = leds;
    return j;
}

Preset Preset::from_json(const Json& j) {
    if (!j.is_object())
        throw FormatError();
    const auto marker = j.find("voren_preset");
    if (marker == j.end() || !marker->is_number_integer())
        throw FormatError(translated(NOT_A_PRESET_EN));
    if (marker->is_number_unsigned()) {
        const auto v = marker->get<std::uint64_t>();
        if (v > std::uint64_t(FORMAT))
            throw FormatError(newer_format(v));
    }
    // Anything up to FORMAT, zero and below included, reads as this format.
    const auto parts = j.find("parts");
    if (parts == j.end() || !parts->is_array())
        throw FormatError(translated(NO_PARTS_EN));

    Preset p;
    p.name = read_text(j, "name", QCoreApplication::translate("presets", "Untitled"));
    p.sku = read_text(j, "sku", {});
    p.note = read_text(j, "note", {});
    p.parts = read_list<Part>(j, "parts");
    p.axes = read_list<Axis>(j, "axes");
    p.groups = read_list<SignalGroup>(j, "groups");
    p.signals = read_list<Signal>(j, "signals");
    const auto leds = j.find("leds");
    p.leds = -1;
    if (leds != j.end() && leds->is_number_integer()) {
        if (leds->is_number_unsigned()) {
            const auto v = leds->get<std::uint64_t>();
            if (v <= std::uint64_t(INT_MAX))
                p.leds = int(v);
        } else {
            const auto v = leds->get<std::int64_t>();
            if (v >= INT_MIN && v <= INT_MAX)
                p.leds = int(v);
        }
    }
    return p;
}

// ---------------------------------------------------------------------------

QByteArray dump(const Preset& preset) {
    const std::string s =
        preset.as_json().dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
    return QByteArray(s.data(), qsizetype(s.size()));
}

Preset load(const QString& path) {
    // A wrong pick (a disk image, a device, a pipe) must not hold the window: the size is
    // judged before anything is read, and no more than the limit is ever read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FormatError(
            QCoreApplication::translate("presets", "not a preset: %1 is not a regular file")
                .arg(QDir::toNativeSeparators(path)));
    if (info.size() > FILE_MAX)
        throw FormatError(translated(TOO_LARGE_EN));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw IoError(system_error(f.errorString(), path));
    const QByteArray bytes = f.read(FILE_MAX + 1);
    if (f.error() != QFileDevice::NoError)
        throw IoError(system_error(f.errorString(), path));
    if (bytes.size() > FILE_MAX) // it grew after it was measured
        throw FormatError(translated(TOO_LARGE_EN));

    // The JSON reader would quietly step over a byte-order mark; the format
    // has none, so a file that starts with one is not this format's JSON.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        throw FormatError(QCoreApplication::translate(
            "presets",
            "not valid JSON: the file starts with a byte-order mark (line 1, column 1)"));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    Q_UNUSED(text)
    if (decoder.hasError())
        throw FormatError(QCoreApplication::translate("presets", "the file is not UTF-8 text"));

    Json j;
    try {
        j = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception& e) {
        // Not only parse errors: a number too large for a double is the
        // library's out_of_range, and is just as much not a preset.
        throw FormatError(QCoreApplication::translate("presets", "not valid JSON: %1")
                              .arg(parse_account(e.what())));
    }
    // A snapshot file carries its board's rig as a preset under "rig": the one an update kept
    // loads and applies like any preset file.
    if (j.is_object() && !j.contains("voren_preset") && j.contains("format")) {
        const auto rig = j.find("rig");
        if (rig != j.end() && rig->is_object() && rig->contains("voren_preset"))
            return Preset::from_json(*rig);
    }
    return Preset::from_json(j);
}

void save(const Preset& preset, const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw IoError(system_error(f.errorString(), path));
    const QByteArray bytes = dump(preset);
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw IoError(system_error(why, path));
    }
    if (!f.commit())
        throw IoError(system_error(f.errorString(), path));
}

QString builtin_dir() {
    static std::mutex m;
    static QString dir;
    std::lock_guard g(m);
    // Without an application object the program's folder is not known yet;
    // work it out on a later call rather than fix an empty answer.
    if (dir.isEmpty() && QCoreApplication::instance()) {
        QDir base(QCoreApplication::applicationDirPath());
#ifdef Q_OS_MACOS
        if (base.path().endsWith(QLatin1String(".app/Contents/MacOS")))
            base.setPath(base.filePath(QStringLiteral("../Resources")));
#endif
        dir = QDir::cleanPath(base.filePath(QStringLiteral("presets")));
        // An installed program keeps its data under share/, beside bin/.
        const QString installed =
            QDir::cleanPath(base.filePath(QStringLiteral("../share/voren-link/presets")));
        if (!QDir(dir).exists() && QDir(installed).exists())
            dir = installed;
    }
    return dir;
}

QList<Preset> builtins() {
    const QString dir = builtin_dir();
    return dir.isEmpty() ? QList<Preset>{} : builtins(dir);
}

QList<Preset> builtins(const QString& dir) {
    QList<Preset> out;
    QDir d(dir);
    if (!d.exists())
        return out;
    QStringList names = d.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // Plain character-code order, whatever the locale thinks of case.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (const QString& name : names) {
        if (!name.endsWith(QLatin1String(".json"), Qt::CaseSensitive))
            continue;
        try {
            out.append(load(d.filePath(name)));
        } catch (const std::exception&) {
            // A broken shipped file must not cost the user the others.
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

QString _bus_name(const ctl::Device& device) {
    if (device.bus == 1)
        return QStringLiteral("can1");
    if (device.bus == 2)
        return QStringLiteral("can2");
    return {};
}

Preset from_devices(const QList<ctl::Device>& devices, const QString& name, const QString& sku,
                    const QList<ctl::Axis>& axes, const QList<ctl::Group>& groups,
                    const QList<ctl::Servo>& servos, int leds) {
    Preset p;
    p.name = name;
    p.sku = sku;
    for (const ctl::Device& d : devices)
        if (d.chosen)
            p.parts.append({d.cls_, d.id, d.name, _bus_name(d)});
    // An input switched off still carries the travel it last had; saving it
    // would put a calibration back on a pin the person emptied.
    for (const ctl::Axis& a : axes)
        if (!a.shape.isEmpty() && a.shape != QLatin1String("off"))
            p.axes.append({a.channel, a.shape, a.min_mv, a.mid_mv, a.max_mv, a.dead_mv});
    QList<int> used;
    for (const ctl::Servo& s : servos) {
        if (s.source == QLatin1String("off"))
            continue;
        p.signals.append({s.channel, s.source, s.in_min, s.in_max, s.us_min, s.us_max});
        used.append(s.group);
    }
    for (const ctl::Group& g : groups)
        if (used.contains(g.index))
            p.groups.append({g.index, g.mode, g.period_us});
    p.leds = leds;
    return p;
}

namespace {

// One item of an apply, worked out before anything is sent so that a run that
// stops can still name what it did not reach.
struct Step {
    QString what; // the item in the account's words
    QString verb;
    ctl::Args args;
    QString rename; // a renamed part's line, said when its step is reached
    QString cannot; // not empty: the item fails with this reason and nothing is sent
};

QList<Step> plan(const Preset& preset, const QList<ctl::Device>& known) {
    QList<Step> steps;
    QSet<QString> classes;
    for (const ctl::Device& d : known)
        classes.insert(d.cls_);
    auto find = [&](const QString& cls, int id) -> const ctl::Device* {
        for (const ctl::Device& d : known)
            if (d.cls_ == cls && d.id == id)
                return &d;
        return nullptr;
    };
    for (const Part& part : preset.parts) {
        const QString who = part.name.isEmpty()
                                ? part.cls_ + QLatin1Char(' ') + QString::number(part.device)
                                : part.name;
        if (!classes.contains(part.cls_)) {
            steps.append(
                {who,
                 {},
                 {},
                 {},
                 QCoreApplication::translate("presets", "this firmware has no %1").arg(part.cls_)});
            continue;
        }
        const ctl::Device* dev = find(part.cls_, part.device);
        if (!dev) {
            steps.append(
                {who,
                 {},
                 {},
                 {},
                 QCoreApplication::translate("presets", "not in this firmware's list of parts")});
            continue;
        }
        Step st{dev->name, ctl::verb::DEV_PICK, {part.cls_, part.device}, {}, {}};
        if (!part.name.isEmpty() && part.name != dev->name)
            st.rename =
                QCoreApplication::translate("presets", "%1 is now %2").arg(part.name, dev->name);
        if (!part.bus.isEmpty())
            st.args.append(part.bus);
        steps.append(st);
    }
    // Groups before outputs: the board judges an on-time against the frame in
    // force, so the frame has to be back first.
    for (const SignalGroup& g : preset.groups)
        steps.append({QCoreApplication::translate("presets", "signal group %1").arg(g.index + 1),
                      ctl::verb::SERVO_GROUP,
                      {g.index, g.mode, g.period_us},
                      {},
                      {}});
    for (const Signal& s : preset.signals)
        steps.append({QCoreApplication::translate("presets", "signal out %1").arg(s.channel + 1),
                      ctl::verb::SERVO_SET,
                      {s.channel, s.source, s.in_min, s.in_max, s.us_min, s.us_max},
                      {},
                      {}});
    for (const Axis& a : preset.axes)
        steps.append({QCoreApplication::translate("presets", "analog in %1").arg(a.channel + 1),
                      ctl::verb::AXIS_SET,
                      {a.channel, a.shape, a.min_mv, a.mid_mv, a.max_mv, a.dead_mv},
                      {},
                      {}});
    if (preset.leds >= 0)
        steps.append({QCoreApplication::translate("presets", "shift light"),
                      ctl::verb::LED_SET,
                      {preset.leds},
                      {},
                      {}});
    return steps;
}

} // namespace

Applied apply(const Preset& preset, const Board& board, const QList<ctl::Device>& known) {
    Applied out;
    const QList<Step> steps = plan(preset, known);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const Step& st = steps[i];
        if (!st.rename.isEmpty())
            out.renamed.append(st.rename);
        if (!st.cannot.isEmpty()) {
            out.failed.append(st.what + QStringLiteral(": ") + st.cannot);
            continue;
        }
        ctl::Reply r;
        try {
            r = board(st.verb, st.args);
        } catch (const std::exception& e) {
            // What went before is on the board, unsaved: the caller needs that account
            // as much as the failure, so the run ends here instead of throwing it away.
            const QString why = QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0);
            out.stopped = st.what + QStringLiteral(": ") + why;
            out.cut = dynamic_cast<const vlink::Torn*>(&e) != nullptr;
            for (qsizetype j = i + 1; j < steps.size(); ++j)
                out.unsent.append(steps[j].what);
            return out;
        }
        if (r.ok)
            out.done.append(st.what);
        else
            out.failed.append(st.what + QStringLiteral(": ") + r.error().value_or(QString()));
    }
    return out;
}

ctl::Reply demand(const Board& board, const QString& verb) {
    ctl::Reply r = board(verb, {});
    if (!r.ok)
        throw std::runtime_error(QCoreApplication::translate("presets", "the board refused %1: %2")
                                     .arg(verb, r.error().value_or(QStringLiteral("?")))
                                     .toStdString());
    return r;
}

Preset capture(const Board& board, const QString& name) {
    const auto devices = ctl::rows_as<ctl::Device>(demand(board, ctl::verb::DEV_LIST).rows);
    const auto axes = ctl::rows_as<ctl::Axis>(demand(board, ctl::verb::AXIS_LIST).rows);
    const auto servos = ctl::rows_as<ctl::Servo>(demand(board, ctl::verb::SERVO_LIST).rows);
    const auto groups = ctl::rows_as<ctl::Group>(demand(board, ctl::verb::SERVO_GROUPS).rows);
    const int leds = int(ctl::read_int(demand(board, ctl::verb::LED_GET).value(0)).value_or(0));
    return from_devices(devices, name, {}, axes, groups, servos, leds);
}

QString contents_said(const Preset& preset) {
    const qsizetype parts = preset.parts.size();
    const qsizetype extra = preset.axes.size() + preset.signals.size() + (preset.leds > 0 ? 1 : 0);
    if (extra > 0)
        return (parts == 1
                    ? QCoreApplication::translate("presets", "%1 part and %2 on the connector")
                    : QCoreApplication::translate("presets", "%1 parts and %2 on the connector"))
            .arg(parts)
            .arg(extra);
    return (parts == 1 ? QCoreApplication::translate("presets", "%1 part")
                       : QCoreApplication::translate("presets", "%1 parts"))
        .arg(parts);
}

QString Applied::all_set(const QString& label) const {
    const qsizetype n = done.size();
    return (n == 1 ? QCoreApplication::translate("presets",
                                                 "%1: %2 part set.  Save, then restart the board.")
                   : QCoreApplication::translate(
                         "presets", "%1: %2 parts set.  Save, then restart the board."))
        .arg(label, QString::number(n));
}

QString Applied::why() const {
    QStringList parts = failed;
    if (!stopped.isEmpty())
        parts.append(QCoreApplication::translate("presets", "stopped at %1; %2 of %3 items set")
                         .arg(stopped)
                         .arg(done.size())
                         .arg(done.size() + failed.size() + unsent.size() + 1));
    return parts.join(QStringLiteral("  ·  "));
}

Applied apply(const Preset& preset, vlink::Link& link, const QList<ctl::Device>& known) {
    return apply(
        preset,
        [&link](const QString& verb, const ctl::Args& args) { return link.request(verb, args); },
        known);
}

} // namespace presets
