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
// Update page's checks into the same folder; its path.
QString fetch_release(const Context& c, const std::optional<QString>& image) {
    const auto settings = settings_for(c);
    const auto source = firmware::open_source(settings.catalogue, settings.catalogue_ca);
    const QList<firmware::Release> list = ask(*source);
    int pick = -1;
    if (c.is_set(LATEST)) {
        pick = firmware::newest(list);
        if (pick < 0)
            throw Failure(FAILED, QStringLiteral("Nothing published for this product yet."));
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

int update(Context& c) {
    const bool latest = c.is_set(LATEST);
    if (latest == !c.args.isEmpty())
        throw UsageError(latest ? QStringLiteral("--latest takes no package or version")
                                : QStringLiteral("name a package, a version, or --latest"));
    const bool local = !latest && names_a_file(c.args.at(0));
    QString path;
    if (local) {
        path = c.args.at(0);
        const QFileInfo package(path);
        if (!package.isFile() || !package.isReadable())
            throw Failure(FAILED, QStringLiteral("%1: no such package").arg(path));
    }
    Interrupt ctrl_c;

    firmware::Seams seams;
    const QString base =
        vsettings::ToolSettings::load(vsettings::ToolSettings::default_path()).drive_base;
    if (c.is_set(QStringLiteral("drive-base")))
        seams.drive_bases = c.parser->values(QStringLiteral("drive-base"));
    else if (!base.isEmpty())
        seams.drive_bases = QStringList{base} + firmware::updater_bases();

    // The board is asked only when its updater is not mounted already (its
    // button held while plugging it in, or an update that stopped half-way).
    const auto mounted = seams.drive_bases ? firmware::find_updater_drive(*seams.drive_bases)
                                           : firmware::find_updater_drive();
    std::optional<Board> board;
    vlink::Link own_link;
    if (!mounted)
        board.emplace(c);
    vlink::Link& link = board ? board->link() : own_link;
    const std::optional<QString> before =
        board ? std::optional<QString>(board->greeting().identity.image) : std::nullopt;
    if (!local)
        path = fetch_release(c, before);

    QObject owner;
    vlink::Worker worker(&owner);
    QEventLoop loop;
    const bool terminal = stderr_is_terminal();
    bool progress_shown = false;
    std::optional<QString> after;
    std::optional<Failure> failed;
    firmware::Sequence* seq = nullptr;

    auto finish = [&](std::optional<Failure> f) {
        if (!failed && !after)
            failed = std::move(f);
        loop.quit();
    };

    firmware::Hooks hooks;
    // The steps tell where the sequence stands; of its other reports only a
    // failed step matters here, and the versions are printed at the end.
    hooks.say = [&](const QString& text, const QString& kind) {
        if (seq && seq->backup() && text == firmware::saved_message(*seq->backup())) {
            say(text);
            return;
        }
        if (after || (kind != QLatin1String("warn") && kind != QLatin1String("bad")))
            return;
        // A board lost before it agreed to restart says why.
        if (board && board->lost())
            finish(Failure(NO_BOARD, *board->lost()));
        else
            finish(Failure(FAILED, text));
    };
    hooks.steps = [&](const QString& text) { say(text); };
    hooks.state = [&](const std::optional<QString>&, const QString& state) {
        // From here on the port going away is the update under way.
        if (board && state == QLatin1String("restarting into the updater"))
            board->expect_drop();
    };
    hooks.copy_progress = [&](int percent) {
        if (!terminal)
            return;
        if (percent < 0) {
            if (progress_shown)
                std::fputs("\n", stderr);
            progress_shown = false;
            return;
        }
        std::fprintf(stderr, "\rvorenctl: copying… %3d%%", percent);
        std::fflush(stderr);
        progress_shown = true;
    };
    hooks.confirm = [] { return true; }; // asking for the update was the question
    // Without a copy of the rig the update starts only when asked to.
    hooks.go_on_without_backup = [&c](const QString& why) {
        if (!c.is_set(WITHOUT_BACKUP))
            return false;
        say(QStringLiteral("The rig could not be saved first (%1); updating anyway.").arg(why));
        return true;
    };
    hooks.disconnect = [&] { vlink::leave(link); };
    hooks.board_back = [&](const vport::PortInfo& port) {
        try {
            const vlink::Greeting g = vlink::greet(link, port.device, c.timeout);
            after = g.identity.image;
            seq->connected(g.identity.image, g.identity.uid);
        } catch (const std::exception& e) {
            vlink::leave(link);
            finish(Failure(NO_BOARD, QString::fromUtf8(e.what())));
            return;
        }
        // The same version again means the bootloader did not take the package.
        if (firmware::back_kind(before, *after) != QLatin1String("good"))
            failed = Failure(FAILED, firmware::back_message(before, *after));
        loop.quit();
    };

    firmware::Sequence sequence(link, worker, hooks);
    seq = &sequence;
    sequence.set_seams(seams);
    if (before)
        sequence.connected(*before, board->greeting().identity.uid);
    sequence.use(path, false);

    QTimer watch_ctrl_c;
    QObject::connect(&watch_ctrl_c, &QTimer::timeout, &loop, [&] {
        if (interrupted())
            finish(Failure(FAILED, QStringLiteral("update interrupted")));
    });
    watch_ctrl_c.start(LOOK_MS);
    QTimer::singleShot(0, &loop, [&] { sequence.run_update(); });
    loop.exec();
    watch_ctrl_c.stop();
    worker.stop();
    if (progress_shown)
        std::fputs("\n", stderr);
    // The rig as the board came back with it, against the copy made before.
    bool rig_differs = false;
    const auto backup = sequence.backup();
    if (after && backup) {
        try {
            const presets::Preset now = firmware::capture_rig(
                [&link](const QString& verb, const ctl::Args& args) {
                    return link.request(verb, args);
                },
                QString());
            rig_differs = !firmware::same_rig(presets::load(*backup), now);
        } catch (const std::exception& e) {
            say(QStringLiteral("Could not compare the rig with the copy saved before: %1")
                    .arg(QString::fromUtf8(e.what())));
        }
    }
    if (after && !board)
        vlink::leave(own_link);

    if (!after)
        throw failed.value_or(Failure(FAILED, QStringLiteral("the update did not finish")));
    if (c.json)
        out_json({{"before", before ? Json(s(*before)) : Json(nullptr)},
                  {"after", s(*after)},
                  {"updated", !failed.has_value()},
                  {"backup", backup ? Json(s(QDir::toNativeSeparators(*backup))) : Json(nullptr)},
                  {"rig_differs", rig_differs}});
    else
        out(firmware::back_message(before, *after));
    if (rig_differs)
        say(QStringLiteral("The board came back with another rig than the one saved before the "
                           "update; vorenctl apply \"%1\" puts it back.")
                .arg(QDir::toNativeSeparators(*backup)));
    if (failed)
        throw *failed;
    return DONE;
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
