// update: a firmware package onto the board through its updater drive, by
// the same sequence the Update page runs.
#include "cli.h"
#include "firmware.h"
#include "updater_drive.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

constexpr int LOOK_MS = 100;

int update(Context& c) {
    const QString path = c.args.at(0);
    const QFileInfo package(path);
    if (!package.isFile() || !package.isReadable())
        throw Failure(FAILED, QStringLiteral("%1: no such package").arg(path));

    firmware::Seams seams;
    if (c.is_set(QStringLiteral("drive-base")))
        seams.drive_bases = c.parser->values(QStringLiteral("drive-base"));

    // The board is asked only when its updater is not mounted already (its
    // button held while plugging it in, or an update that stopped half-way).
    const auto mounted = seams.drive_bases ? vlink::find_updater_drive(*seams.drive_bases)
                                           : vlink::find_updater_drive();
    std::optional<Board> board;
    vlink::Link own_link;
    if (!mounted)
        board.emplace(c);
    vlink::Link& link = board ? board->link() : own_link;
    const std::optional<QString> before =
        board ? std::optional<QString>(board->greeting().identity.image) : std::nullopt;

    QObject owner;
    vlink::Worker worker(&owner);
    QEventLoop loop;
    const bool terminal = ::isatty(fileno(stderr));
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
    hooks.disconnect = [&] { vlink::leave(link); };
    hooks.board_back = [&](const vlink::PortInfo& port) {
        try {
            const vlink::Greeting g = vlink::greet(link, port.device, c.timeout);
            after = g.identity.image;
            seq->connected(g.identity.image);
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
        sequence.connected(*before);
    sequence.use(path, false);

    Interrupt ctrl_c;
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
    if (after && !board)
        vlink::leave(own_link);

    if (!after)
        throw failed.value_or(Failure(FAILED, QStringLiteral("the update did not finish")));
    if (c.json)
        out_json({{"before", before ? Json(s(*before)) : Json(nullptr)},
                  {"after", s(*after)},
                  {"updated", !failed.has_value()}});
    else
        out(firmware::back_message(before, *after));
    if (failed)
        throw *failed;
    return DONE;
}

} // namespace

QList<Command> update_commands() {
    return {
        {QStringLiteral("update"),
         QStringLiteral("PACKAGE.rfu [--drive-base DIR]"),
         QStringLiteral("put a firmware package on the board; prints the versions"),
         QStringLiteral(
             "Runs the Update page's sequence without a window: asks the board to restart into "
             "its\nupdater, waits for the updater drive, copies the package onto it, waits for the "
             "board\nto come back and connects again, then prints the version before and after. "
             "Anything\nnot saved on the board is lost. With the updater already mounted the "
             "package is copied\nat once. Exits 1 when any step fails, also when the board "
             "comes back on the version\nit had."),
         {QCommandLineOption(QStringLiteral("drive-base"),
                             QStringLiteral("Look for the updater drive in DIR (and one level "
                                            "below) instead of the system's mount folders; may "
                                            "be repeated. For unusual mounts and for tests."),
                             QStringLiteral("DIR"))},
         1,
         1,
         update},
    };
}

} // namespace cli
