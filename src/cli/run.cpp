/*
 * Turns the command line into one command's run and its exit status, and holds the output and
 * interrupt helpers the commands share. run parses twice: a first parser stops at the command's
 * name, a second one takes what follows together with that command's own options. Both feed one
 * Context, which is handed to the command's function. Results go to stdout and remarks to stderr,
 * and exceptions that leave a command become a message and a status in run. An Interrupt object,
 * while it lives, turns stop signals into a flag that long loops have to poll.
 */
#include "cli.h"

#include "version.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iterator>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace cli {

namespace {

const QString TOOL = QStringLiteral("vorenctl");
const QString GLOBAL_SYNOPSIS =
    QStringLiteral("[--port DEVICE] [--json] [--timeout SECONDS] COMMAND [ARGS]");

std::atomic<bool> g_interrupted{false};
// A signal handler may touch an atomic only when it is lock-free, so a platform where it is not
// must fail to build.
static_assert(std::atomic<bool>::is_always_lock_free);
#ifdef Q_OS_WIN
// Ctrl+C, Ctrl+Break and the console window closing: each ends the loop and
// the board is left as quitting the window leaves it.
BOOL WINAPI on_console_event(DWORD) {
    // Windows calls this on a thread of its own, so it does no more than set the flag. For Ctrl+C,
    // returning TRUE keeps the default handler from ending the process.
    g_interrupted.store(true);
    return TRUE;
}
#else
// Ctrl+C, a polite kill, and a reader that went away (`watch | head`): each
// ends the loop and the board is left as quitting the window leaves it.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGPIPE};
// The handlers found by the Interrupt constructor, at the same index as their signal. There is one
// set of slots, so two Interrupt objects must not overlap.
struct sigaction g_previous[std::size(STOP_SIGNALS)]{};

// Serves all of STOP_SIGNALS, not just SIGINT. With SIGPIPE caught, writing to a closed pipe
// returns an error and no longer kills the process, so destructors still run.
extern "C" void on_sigint(int) {
    g_interrupted.store(true);
}
#endif

// Given to both parsers, which is what lets `--json` stand before or after the command.
QList<QCommandLineOption> global_options() {
    return {
        QCommandLineOption(QStringLiteral("port"),
                           QStringLiteral("The board's serial port (default: the only VOREN board "
                                          "in the port scan, announced simulated boards "
                                          "included)."),
                           QStringLiteral("DEVICE")),
        QCommandLineOption(QStringLiteral("json"),
                           QStringLiteral("Print one JSON document on stdout (for watch, one "
                                          "object per line) instead of text for people.")),
        QCommandLineOption(QStringLiteral("timeout"),
                           QStringLiteral("How long to wait for each answer of the board "
                                          "(default 3)."),
                           QStringLiteral("SECONDS")),
    };
}

QCommandLineOption help_option() {
    return QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                              QStringLiteral("Show this help and exit."));
}

// Known to the first parser only: `vorenctl info --version` is an unknown option.
QCommandLineOption version_option() {
    return QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                              QStringLiteral("Show the version and exit."));
}

// The order of the families is the order of the commands in the help.
QList<Command> commands() {
    QList<Command> all;
    for (auto family : {reading_commands, setting_commands, rig_commands, snapshot_commands,
                        update_commands, send_commands, report_commands, doctor_commands})
        all += family();
    return all;
}

// "  head      text", the text wrapped at 80 columns under its own start.
QString entry(const QString& head, const QString& text) {
    constexpr int COLUMN = 27;
    constexpr int WIDTH = 80;
    // A head of 26 characters or more gets a line to itself; one of 25 is padded to 27, so at
    // least two spaces part it from the text.
    QString out = head.size() >= COLUMN - 1
                      ? head + QLatin1Char('\n') + QString(COLUMN, QLatin1Char(' '))
                      : head.leftJustified(COLUMN);
    int used = COLUMN;
    bool first = true;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // With 74 columns used, a word of 5 still fits (74 + 1 + 5 = 80) and one of 6 moves down.
        // The test of `first` keeps a word longer than the whole text column from leaving an empty
        // line before it.
        if (!first && used + 1 + word.size() > WIDTH) {
            out += QLatin1Char('\n') + QString(COLUMN, QLatin1Char(' '));
            used = COLUMN;
            first = true;
        }
        if (!first) {
            out += QLatin1Char(' ');
            ++used;
        }
        out += word;
        used += int(word.size());
        first = false;
    }
    return out + QLatin1Char('\n');
}

// One letter gets one dash and longer names two, so the help option reads `-h, --help`.
QString option_lines(const QList<QCommandLineOption>& options) {
    QString text;
    for (const auto& o : options) {
        QStringList names;
        for (const auto& n : o.names())
            names << (n.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + n;
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!o.valueName().isEmpty())
            head += QLatin1Char(' ') + o.valueName();
        text += entry(head, o.description());
    }
    return text;
}

// Null means no command is known yet and gives the tool's own line. For apply it reads `Usage:
// vorenctl [GLOBAL OPTIONS] apply FILE [--save]`.
QString usage_line(const Command* c) {
    if (!c)
        return QStringLiteral("Usage: %1 %2").arg(TOOL, GLOBAL_SYNOPSIS);
    return QStringLiteral("Usage: %1 [GLOBAL OPTIONS] %2%3")
        .arg(TOOL, c->name, c->synopsis.isEmpty() ? QString() : QLatin1Char(' ') + c->synopsis);
}

QString tool_help(const QList<Command>& all) {
    QString text = usage_line(nullptr) + QStringLiteral("\n\n");
    text += QStringLiteral(
        "The VOREN One board from the command line, for scripts and workshops: the same\n"
        "greeting, settings, presets and firmware update as VOREN Link's window, without\n"
        "a window or a display.\n\nCommands:\n");
    for (const auto& c : all) {
        text += entry(QStringLiteral("  ") + c.name +
                          (c.synopsis.isEmpty() ? QString() : QLatin1Char(' ') + c.synopsis),
                      c.summary);
    }
    // Each command's own options, so this page (and the manual made from it)
    // names every option there is.
    text += QStringLiteral("\nCommand options:\n");
    for (const auto& c : all) {
        for (const auto& o : c.options) {
            // Takes the last name of the option, so where there is a short form the long one must
            // come last in its list.
            QString head = QStringLiteral("  %1 --%2").arg(c.name, o.names().constLast());
            if (!o.valueName().isEmpty())
                head += QLatin1Char(' ') + o.valueName();
            text += entry(head, o.description());
        }
    }
    text += QStringLiteral("\nOptions:\n");
    text +=
        option_lines(global_options() + QList<QCommandLineOption>{help_option(), version_option()});
    text += QStringLiteral(
        "\nExit status:\n"
        "  0  done\n"
        "  1  the board refused, or a step failed\n"
        "  2  the command line is wrong\n"
        "  3  no board, the port is busy, or the board went away\n"
        "\nMessages and errors go to stderr as \"vorenctl: ...\". Run 'vorenctl COMMAND --help'\n"
        "for a command's own options. A value that begins with a dash goes after \"--\".\n");
    return text;
}

// The details are printed with the line breaks they were written with; only option texts go
// through the wrapping in entry. --version is left out because the second parser does not know it.
QString command_help(const Command& c) {
    QString text = usage_line(&c) + QStringLiteral("\n\n") + c.details + QLatin1Char('\n');
    if (!c.options.isEmpty())
        text += QStringLiteral("\nOptions:\n") + option_lines(c.options);
    text += QStringLiteral("\nGlobal options:\n") +
            option_lines(global_options() + QList<QCommandLineOption>{help_option()});
    return text;
}

// Flushed at every call: stdout into a pipe is buffered in blocks, and a reader of `watch` would
// otherwise get its lines late and in bunches.
void write(FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// Prints the message, the usage line and a hint, then returns USAGE for run to pass on.
int usage_error(const QString& message, const Command* c) {
    say(message);
    write(stderr, usage_line(c) + QStringLiteral("\nTry '%1%2 --help'.\n")
                                      .arg(TOOL, c ? QLatin1Char(' ') + c->name : QString()));
    return USAGE;
}

// Reads the global options from whichever parser saw them; a value given
// after the command wins.
void take_globals(const QCommandLineParser& p, Context& ctx) {
    if (p.isSet(QStringLiteral("port")))
        ctx.port = p.value(QStringLiteral("port"));
    // Can only switch JSON on, so it counts wherever it was given.
    if (p.isSet(QStringLiteral("json")))
        ctx.json = true;
    if (p.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const double t = p.value(QStringLiteral("timeout")).toDouble(&ok);
        if (!ok || !(t > 0) || t > 3600)
            throw UsageError(QStringLiteral("--timeout wants a number of seconds above 0"));
        ctx.timeout = t;
    }
}

} // namespace

void out(const QString& line) {
    write(stdout, line + QLatin1Char('\n'));
}

// Indented by two for a single document, or compact so that watch can put one object on each line.
void out_json(const Json& doc, bool one_line) {
    write(stdout, QString::fromStdString(one_line ? doc.dump() : doc.dump(2)) + QLatin1Char('\n'));
}

// Goes to stderr, so a remark never lands in JSON that a script reads from stdout.
void say(const QString& text) {
    write(stderr, TOOL + QStringLiteral(": ") + text + QLatin1Char('\n'));
}

std::string s(const QString& text) {
    return text.toStdString();
}

// Starts as an array, so an empty list gives [] and not null.
Json strings(const QStringList& list) {
    Json a = Json::array();
    for (const auto& t : list)
        a.push_back(s(t));
    return a;
}

bool interrupted() {
    return g_interrupted.load();
}

// Hands out the flag itself and not its present value, so a holder sees a later Ctrl+C.
const std::atomic<bool>& interrupt_flag() {
    return g_interrupted;
}

Interrupt::Interrupt() {
    // Cleared before the handlers go in; the other way round, a Ctrl+C arriving in between would
    // be wiped out.
    g_interrupted.store(false);
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    // Zeroed, so SA_RESTART is not set and a blocking system call may return early with EINTR when
    // a signal comes.
    struct sigaction sa {};
    sa.sa_handler = on_sigint;
    sigemptyset(&sa.sa_mask);
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        sigaction(STOP_SIGNALS[i], &sa, &g_previous[i]);
#endif
}

// Puts the former handlers back but leaves the flag as it is: interrupted() stays true until
// another Interrupt clears it.
Interrupt::~Interrupt() {
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(on_console_event, FALSE);
#else
    for (std::size_t i = 0; i < std::size(STOP_SIGNALS); ++i)
        sigaction(STOP_SIGNALS[i], &g_previous[i], nullptr);
#endif
}

int run(const QStringList& arguments) {
    const QList<Command> all = commands();

    QCommandLineParser top;
    // Everything from the command's name on is left alone: `--json watch --count 3` sets json here
    // and leaves `watch --count 3` in rest. Without this mode the first parser would reject
    // --count as unknown.
    top.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    top.addOptions(global_options());
    top.addOption(help_option());
    const QCommandLineOption version = version_option();
    top.addOption(version);
    if (!top.parse(arguments))
        return usage_error(top.errorText(), nullptr);
    if (top.isSet(QStringLiteral("help"))) {
        write(stdout, tool_help(all));
        return DONE;
    }
    if (top.isSet(version)) {
        out(QStringLiteral("%1 %2").arg(TOOL, version::VERSION));
        return DONE;
    }
    const QStringList rest = top.positionalArguments();
    if (rest.isEmpty())
        return usage_error(QStringLiteral("no command given"), nullptr);
    // Points into `all`, which must therefore outlive it.
    const Command* cmd = nullptr;
    for (const auto& c : all) {
        if (c.name == rest.first())
            cmd = &c;
    }
    if (!cmd)
        return usage_error(QStringLiteral("unknown command '%1'").arg(rest.first()), nullptr);

    QCommandLineParser own;
    own.addOptions(global_options());
    own.addOption(help_option());
    own.addOptions(cmd->options);
    // The parser takes the first entry for the program's name and skips it, so TOOL fills the
    // place of the command that mid(1) drops.
    if (!own.parse(QStringList{TOOL} + rest.mid(1)))
        return usage_error(own.errorText(), cmd);
    // Asked before the arguments are counted, so `apply --help` works without a FILE.
    if (own.isSet(QStringLiteral("help"))) {
        write(stdout, command_help(*cmd));
        return DONE;
    }

    Context ctx;
    ctx.parser = &own;
    ctx.args = own.positionalArguments();
    try {
        // First the options before the command, then those after it: `--port A info --port B` uses
        // B.
        take_globals(top, ctx);
        take_globals(own, ctx);
        if (ctx.args.size() < cmd->min_args)
            throw UsageError(QStringLiteral("%1: missing argument").arg(cmd->name));
        // A negative max_args means no upper limit, as send has it.
        if (cmd->max_args >= 0 && ctx.args.size() > cmd->max_args)
            throw UsageError(QStringLiteral("%1: too many arguments").arg(cmd->name));
        return cmd->run(ctx);
    } catch (const UsageError& e) {
        // Covers the checks above as well as those inside a command, such as watch refusing its
        // --count.
        return usage_error(QString::fromUtf8(e.what()), cmd);
    } catch (const Failure& e) {
        say(QString::fromUtf8(e.what()));
        return e.code;
    } catch (const std::exception& e) {
        // A refusal through `demand`, a silence, or a value the encoder refuses.
        say(QString::fromUtf8(e.what()));
        return FAILED;
    }
}

} // namespace cli
