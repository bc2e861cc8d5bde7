// releases, update: the firmware catalogue, and a package onto the board
// through its updater drive by the same sequence the Update page runs.
#include "cli.h"
#include "firmware.h"
#include "tool_settings.h"
#include "updater_drive.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

namespace {

constexpr int LOOK_MS = 100;

// Progress is drawn in place only for a person watching.
bool stderr_is_terminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(fileno(stderr)) != 0;
#endif
}

const QString CATALOGUE = QStringLiteral("catalogue");
const QString CATALOGUE_CA = QStringLiteral("catalogue-ca");
const QString LATEST = QStringLiteral("latest");
const QString WITHOUT_BACKUP = QStringLiteral("without-backup");

QList<QCommandLineOption> source_options() {
    return {QCommandLineOption(CATALOGUE,
                               QStringLiteral("The catalogue: an https address or a folder holding "
                                              "catalogue.json and its packages (default: the "
                                              "`catalogue` of voren-link.ini)."),
                               QStringLiteral("WHERE")),
            QCommandLineOption(CATALOGUE_CA,
                               QStringLiteral("A PEM file of one more certificate authority, "
                                              "trusted for the catalogue's host only (default: "
                                              "the `catalogue_ca` of voren-link.ini)."),
                               QStringLiteral("FILE"))};
}

vsettings::ToolSettings settings_for(const Context& c) {
    auto settings = vsettings::ToolSettings::load(vsettings::ToolSettings::default_path());
    if (c.is_set(CATALOGUE)) {
        settings.catalogue = c.value(CATALOGUE);
        settings.catalogue_ca.clear();
    }
    if (c.is_set(CATALOGUE_CA))
        settings.catalogue_ca = c.value(CATALOGUE_CA);
    return settings;
}

// The release list, or the window's words for why there is none; the cause
// follows on a line of its own.
QList<firmware::Release> ask(const firmware::Source& source) {
    try {
        return source.releases({});
    } catch (const std::exception& e) {
        const auto [text, kind] = firmware::fetch_failure(source.host(), e);
        const QString cause = QString::fromUtf8(e.what());
        throw Failure(FAILED, dynamic_cast<const firmware::NetError*>(&e)
                                  ? text + QLatin1Char('\n') + cause
                                  : text);
    }
}

Json release_json(const firmware::Release& r) {
    return {{"version", r.version ? Json(s(*r.version)) : Json(nullptr)},
            {"channel", s(r.channel)},
            {"fileName", s(r.file_name)},
            {"summary", s(r.summary)},
            {"sizeBytes", r.size_bytes},
            {"releasedAt", s(r.released_at)},
            {"sha256", s(r.sha256)}};
}

int releases(Context& c) {
    const auto settings = settings_for(c);
    const auto source = firmware::open_source(settings.catalogue, settings.catalogue_ca);
    const QList<firmware::Release> list = ask(*source);
    if (c.json) {
        Json items = Json::array();
        for (const auto& r : list)
            items.push_back(release_json(r));
        out_json({{"catalogue", s(source->host())}, {"releases", items}});
        return DONE;
    }
    if (list.isEmpty()) {
        say(QStringLiteral("Nothing published for this product yet."));
        return DONE;
    }
    for (const auto& r : list)
        out(QStringLiteral("%1   %2 KB · released %3")
                .arg(firmware::release_label(r, false))
                .arg(r.size_bytes / 1024)
                .arg(r.released_at.left(10)));
    return DONE;
}

// The release named on the command line (or the newest), downloaded with the
// Update page's checks into the same folder; its path. Nothing when --latest
// finds the board (running `image`) on the newest release already: naming a
// version is how to install it again on purpose.
std::optional<QString> fetch_release(const Context& c, const std::optional<QString>& image) {
    const auto settings = settings_for(c);
    const auto source = firmware::open_source(settings.catalogue, settings.catalogue_ca);
    const QList<firmware::Release> list = ask(*source);
    int pick = -1;
    if (c.is_set(LATEST)) {
        pick = firmware::newest(list);
        if (pick < 0)
            throw Failure(FAILED, QStringLiteral("Nothing published for this product yet."));
        if (image && firmware::version_tuple(*image) && !firmware::newer_than(list, *image))
            return std::nullopt;
    } else {
        for (int i = 0; i < list.size() && pick < 0; ++i)
            if (list.at(i).version == c.args.at(0))
                pick = i;
        if (pick < 0)
            throw Failure(FAILED, QStringLiteral("%1 is not in the catalogue at %2; vorenctl "
                                                 "releases lists what is")
                                      .arg(c.args.at(0), source->host()));
    }
    const firmware::Release& release = list.at(pick);
    if (image)
        if (const auto why = firmware::refusal(*image, release))
            throw Failure(FAILED, *why);
    firmware::Wanted wanted;
    try {
        wanted = source->wanted(release, {});
    } catch (const std::exception& e) {
        throw Failure(FAILED,
                      QStringLiteral("Could not download it: %1").arg(QString::fromUtf8(e.what())));
    }
    say(QStringLiteral("Downloading %1…").arg(wanted.name));
    const bool terminal = stderr_is_terminal();
    int shown = -1;
    const firmware::Progress progress = [&](qint64 got, qint64 total) {
        if (!terminal || total <= 0 || int(got * 100 / total) == shown)
            return;
        shown = int(got * 100 / total);
        std::fprintf(stderr, "\rvorenctl: downloading… %3d%%", shown);
        std::fflush(stderr);
    };
    QString path;
    try {
        path = source->fetch(
            wanted, [] { return interrupted(); }, progress);
    } catch (const std::exception& e) {
        if (shown >= 0)
            std::fputs("\n", stderr);
        throw Failure(FAILED,
                      QStringLiteral("Could not download it: %1")
                          .arg(QString::fromUtf8(e.what()).section(QLatin1Char('\n'), 0, 0)));
    }
    if (shown >= 0)
        std::fputs("\n", stderr);
    say(QStringLiteral("Downloaded to %1.").arg(QDir::toNativeSeparators(path)));
    return path;
}

// A package file rather than a release's version.
bool names_a_file(const QString& arg) {
    return arg.endsWith(QLatin1String(".rfu"), Qt::CaseInsensitive) || QFileInfo(arg).isFile() ||
           arg.contains(QLatin1Char('/'));
}

// What an update came to, filled in by its steps and printed once at the end.
struct UpdateOutcome {
    std::optional<QString> before; // the board's version; nothing: its updater was up
    std::optional<QString> after;  // the version it came back with; nothing: it did not
    std::optional<QString> backup; // the rig file saved before the update
    // Whether the board came back with another rig than that file; nothing
    // when that was not told, and `uncompared` says why.
    std::optional<bool> rig_differs;
    std::optional<QString> uncompared;
    std::optional<Failure> failure; // why the update failed, if it did

    bool updated() const { return after && !failure; }
    // A rig saved but never held against the board is not a clean end.
    int exit_code() const {
        if (failure)
            return failure->code;
        return backup && !rig_differs ? FAILED : DONE;
    }
};

// The package file named on the command line, or nothing when a release is to
// be downloaded. A missing file is refused before the board is disturbed.
std::optional<QString> local_package(const Context& c) {
    const bool latest = c.is_set(LATEST);
    if (latest == !c.args.isEmpty())
        throw UsageError(latest ? QStringLiteral("--latest takes no package or version")
                                : QStringLiteral("name a package, a version, or --latest"));
    if (latest || !names_a_file(c.args.at(0)))
        return std::nullopt;
    const QString path = c.args.at(0);
    const QFileInfo package(path);
    if (!package.isFile() || !package.isReadable())
        throw Failure(FAILED, QStringLiteral("%1: no such package").arg(path));
    return path;
}

// The board end of an update: the board itself, or, when its updater is
// mounted already, a link of our own for when it comes back.
class Target {
public:
    explicit Target(const Context& c) {
        const QString base =
            vsettings::ToolSettings::load(vsettings::ToolSettings::default_path()).drive_base;
        if (c.is_set(QStringLiteral("drive-base")))
            _seams.drive_bases = c.parser->values(QStringLiteral("drive-base"));
        else if (!base.isEmpty())
            _seams.drive_bases = QStringList{base} + firmware::updater_bases();
        // The board is asked only when its updater is not mounted already (its
        // button held while plugging it in, or an update that stopped half-way).
        const auto mounted = _seams.drive_bases ? firmware::find_updater_drive(*_seams.drive_bases)
                                                : firmware::find_updater_drive();
        if (!mounted)
            _board.emplace(c);
    }

    const firmware::Seams& seams() const { return _seams; }
    Board* board() { return _board ? &*_board : nullptr; }
    vlink::Link& link() { return _board ? _board->link() : _own_link; }
    std::optional<QString> before() const {
        return _board ? std::optional<QString>(_board->greeting().identity.image) : std::nullopt;
    }
    // A board that came back on our own link is left as the board's destructor
    // leaves one it found.
    void let_go() {
        if (!_board)
            vlink::leave(_own_link);
    }

private:
    firmware::Seams _seams;
    std::optional<Board> _board;
    vlink::Link _own_link;
};

// The Update page's sequence run to its end, with its questions answered as a
// command line answers them; what comes of it goes into the outcome.
class SequenceRun {
public:
    SequenceRun(const Context& c, Target& target, UpdateOutcome& outcome)
        : _c(c), _target(target), _o(outcome), _sequence(target.link(), _worker, hooks()) {}

    void run(const QString& path);

private:
    firmware::Hooks hooks();
    void on_say(const QString& text, const QString& kind);
    void on_copy_progress(int percent);
    void on_board_back(const vport::PortInfo& port);
    // The first failure ends the run; once the board is back nothing else does.
    void stop(Failure failure) {
        if (!_o.failure && !_o.after)
            _o.failure = std::move(failure);
        _loop.quit();
    }

    const Context& _c;
    Target& _target;
    UpdateOutcome& _o;
    QObject _owner;
    vlink::Worker _worker{&_owner};
    QEventLoop _loop;
    const bool _terminal = stderr_is_terminal();
    bool _progress_shown = false;
    firmware::Sequence _sequence;
};

firmware::Hooks SequenceRun::hooks() {
    firmware::Hooks h;
    h.say = [this](const QString& text, const QString& kind) { on_say(text, kind); };
    h.steps = [](const QString& text) { say(text); };
    h.state = [this](const std::optional<QString>&, const QString& state) {
        // From here on the port going away is the update under way.
        if (_target.board() && state == QLatin1String("restarting into the updater"))
            _target.board()->expect_drop();
    };
    h.copy_progress = [this](int percent) { on_copy_progress(percent); };
    h.confirm = [] { return true; }; // asking for the update was the question
    // Without a copy of the rig the update starts only when asked to.
    h.go_on_without_backup = [this](const QString& why) {
        if (!_c.is_set(WITHOUT_BACKUP))
            return false;
        say(QStringLiteral("The rig could not be saved first (%1); updating anyway.").arg(why));
        return true;
    };
    h.disconnect = [this] { vlink::leave(_target.link()); };
    h.board_back = [this](const vport::PortInfo& port) { on_board_back(port); };
    h.rig_checked = [this](const firmware::RigCheck& check, const QString&,
                           const presets::Preset&) {
        if (check.result == firmware::RigCheck::Result::Unknown)
            _o.uncompared = check.why;
        else
            _o.rig_differs = check.result == firmware::RigCheck::Result::Differs;
        _loop.quit();
    };
    return h;
}

// The steps tell where the sequence stands; of its other reports only a
// failed step matters here, and the versions are printed at the end.
void SequenceRun::on_say(const QString& text, const QString& kind) {
    if (_sequence.backup() && text == firmware::saved_message(*_sequence.backup())) {
        say(text);
        return;
    }
    if (_o.after || (kind != QLatin1String("warn") && kind != QLatin1String("bad")))
        return;
    // A board lost before it agreed to restart says why.
    const Board* board = _target.board();
    if (const auto lost = board ? board->lost() : std::nullopt)
        stop(Failure(NO_BOARD, *lost));
    else
        stop(Failure(FAILED, text));
}

void SequenceRun::on_copy_progress(int percent) {
    if (!_terminal)
        return;
    if (percent < 0) {
        if (_progress_shown)
            std::fputs("\n", stderr);
        _progress_shown = false;
        return;
    }
    std::fprintf(stderr, "\rvorenctl: copying… %3d%%", percent);
    std::fflush(stderr);
    _progress_shown = true;
}

void SequenceRun::on_board_back(const vport::PortInfo& port) {
    vlink::Link& link = _target.link();
    try {
        const vlink::Greeting g = vlink::greet(link, port.device, _c.timeout, nullptr, port.ours);
        // Set first: what the sequence says of the board back is not a failed step.
        _o.after = g.identity.image;
        // Another board is let go by the sequence, which waits on for this one.
        if (!_sequence.connected(g.identity.image, g.identity.uid, port.device)) {
            _o.after.reset();
            return;
        }
    } catch (const std::exception& e) {
        vlink::leave(link);
        stop(Failure(NO_BOARD, QString::fromUtf8(e.what())));
        return;
    }
    // The same version again means the bootloader did not take the package.
    if (firmware::back_kind(_o.before, *_o.after) != QLatin1String("good"))
        _o.failure = Failure(FAILED, firmware::back_message(_o.before, *_o.after));
    // With a rig saved, the run ends when the sequence has compared it.
    if (!_sequence.backup()) {
        _o.uncompared = QStringLiteral("no rig was saved before the update");
        _loop.quit();
    }
}

void SequenceRun::run(const QString& path) {
    _sequence.set_seams(_target.seams());
    if (const Board* board = _target.board())
        _sequence.connected(board->greeting().identity.image, board->greeting().identity.uid,
                            board->device());
    _sequence.use(path, false);

    QTimer watch_ctrl_c;
    QObject::connect(&watch_ctrl_c, &QTimer::timeout, &_loop, [this] {
        if (interrupted())
            stop(Failure(FAILED, QStringLiteral("update interrupted")));
    });
    watch_ctrl_c.start(LOOK_MS);
    QTimer::singleShot(0, &_loop, [this] { _sequence.run_update(); });
    _loop.exec();
    watch_ctrl_c.stop();
    _worker.stop();
    if (_progress_shown)
        std::fputs("\n", stderr);
    _o.backup = _sequence.backup();
    if (!_o.after && !_o.failure)
        _o.failure = Failure(FAILED, QStringLiteral("the update did not finish"));
}

Json outcome_json(const UpdateOutcome& o) {
    return {{"before", o.before ? Json(s(*o.before)) : Json(nullptr)},
            {"after", s(*o.after)},
            {"updated", o.updated()},
            {"backup", o.backup ? Json(s(QDir::toNativeSeparators(*o.backup))) : Json(nullptr)},
            {"rig_differs", o.rig_differs ? Json(*o.rig_differs) : Json(nullptr)},
            {"rig_uncompared", o.uncompared ? Json(s(*o.uncompared)) : Json(nullptr)}};
}

QString outcome_line(const UpdateOutcome& o) {
    return firmware::back_message(o.before, *o.after);
}

// The versions on stdout (a line, or the object with --json) once the board
// is back; the rig and the failure, if any, on stderr. Returns the exit status.
int report(const UpdateOutcome& o, bool json) {
    if (o.uncompared && o.backup)
        say(QStringLiteral("Could not compare the rig with the copy saved before: %1")
                .arg(*o.uncompared));
    if (o.after) {
        if (json)
            out_json(outcome_json(o));
        else
            out(outcome_line(o));
    }
    if (o.rig_differs.value_or(false))
        say(QStringLiteral("The board came back with another rig than the one saved before the "
                           "update; vorenctl apply \"%1\" puts it back.")
                .arg(QDir::toNativeSeparators(*o.backup)));
    if (o.failure)
        say(QString::fromUtf8(o.failure->what()));
    return o.exit_code();
}

int update(Context& c) {
    const std::optional<QString> local = local_package(c);
    Interrupt ctrl_c;
    Target target(c);
    UpdateOutcome outcome;
    outcome.before = target.before();
    const std::optional<QString> path = local ? local : fetch_release(c, outcome.before);
    if (!path) {
        // Up to date: nothing is sent to the board.
        if (c.json)
            out_json({{"before", s(*outcome.before)},
                      {"after", s(*outcome.before)},
                      {"updated", false},
                      {"already_newest", true}});
        else
            out(QStringLiteral("already on %1").arg(*outcome.before));
        return DONE;
    }
    SequenceRun sequence(c, target, outcome);
    sequence.run(*path);
    if (outcome.after)
        target.let_go();
    return report(outcome, c.json);
}

} // namespace

QList<Command> update_commands() {
    QList<QCommandLineOption> update_options{
        QCommandLineOption(QStringLiteral("drive-base"),
                           QStringLiteral("Look for the updater drive in DIR (and one level "
                                          "below) instead of the system's mount folders; may "
                                          "be repeated. For unusual mounts and for tests "
                                          "(default: the `drive_base` of voren-link.ini, then "
                                          "the system's)."),
                           QStringLiteral("DIR")),
        QCommandLineOption(LATEST, QStringLiteral("Take the newest release in the catalogue.")),
        QCommandLineOption(WITHOUT_BACKUP,
                           QStringLiteral("Go on when the rig cannot be saved to a file first "
                                          "(without it the update does not start)."))};
    update_options += source_options();
    return {
        {QStringLiteral("releases"), QStringLiteral("[--catalogue WHERE] [--catalogue-ca FILE]"),
         QStringLiteral("list the firmware releases the catalogue publishes"),
         QStringLiteral("Lists the catalogue's releases in its order, as the Update page does: "
                        "version, channel,\npackage, size and date. The catalogue is the one of "
                        "voren-link.ini unless --catalogue\nnames another. Needs no board."),
         source_options(), 0, 0, releases},
        {QStringLiteral("update"),
         QStringLiteral("PACKAGE.rfu | VERSION | --latest [--drive-base DIR] [--without-backup]"),
         QStringLiteral("put a firmware package or release on the board; prints the versions"),
         QStringLiteral(
             "Runs the Update page's sequence without a window. A VERSION (or --latest) is "
             "downloaded\nfrom the catalogue first, with the page's size and SHA-256 checks, "
             "into \"VOREN firmware\" in\nthe home folder; a release older than the board's "
             "is refused before it is downloaded.\nThen: saves the fitted rig to a preset file "
             "in that folder, asks the board to restart into\nits updater, waits for the "
             "updater drive, copies the package onto it, waits for the board\nto come back and "
             "connects again, then prints the version before and after, and says so\nwhen the "
             "rig came back other than it was saved. Anything not saved on the board is "
             "lost.\nWith the updater already mounted the package is copied at once. Exits 1 "
             "when any step\nfails, also when the board comes back on the version it had."),
         update_options, 0, 1, update},
    };
}

} // namespace cli
