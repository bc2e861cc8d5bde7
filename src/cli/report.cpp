// report: the support report, as the Traffic page's "Save a support report…"
// writes it; with no board it still writes what the tool knows.
#include "report.h"
#include "cli.h"
#include "doctor.h"
#include "tool_settings.h"
#include "version.h"

#include <QFileInfo>

#include <memory>

namespace cli {

namespace {

// The file check comes first, so a name already taken costs neither the checks nor a connection.
// After that a missing board only changes what goes into the file: the command still writes it and
// returns DONE.
int report(Context& c) {
    const QString path = c.args.at(0);
    const QFileInfo file(path);
    if (file.exists() && !c.is_set(QStringLiteral("force")))
        throw Failure(FAILED, QStringLiteral("%1 exists; pass --force to replace it").arg(path));
    presets::ReportInput in;
    in.tool_version = version::VERSION;
    in.timeout = c.timeout;
    // The checks first: they open the port themselves, which they could not
    // while the report's own connection holds it.
    in.checks = doctor::text(doctor::examine(doctor_options(c)));
    // Stays null when there is no board; the rest of the function chooses its branch by that.
    std::unique_ptr<Board> board;
    QString no_board;
    try {
        board = std::make_unique<Board>(c);
    } catch (const Failure& f) {
        // Only NO_BOARD is tolerated, and its message is kept for the file and for stderr. Another
        // Failure ends the command with nothing written.
        if (f.code != NO_BOARD)
            throw;
        no_board = QString::fromUtf8(f.what());
    }
    presets::Json doc;
    if (board) {
        in.device = board->device();
        // The description comes from the port scan, matched by device name; a port the scan does
        // not list leaves it unset.
        for (const auto& p : vport::scan_ports())
            if (p.device == in.device)
                in.description = p.description;
        doc = presets::gather_report(board->link(), in);
        try {
            presets::write_report(doc, path, board->link());
        } catch (const std::exception& e) {
            throw Failure(FAILED, QString::fromUtf8(e.what()));
        }
    } else {
        in.device = c.port;
        // A link that is never opened here, given the handover from the tool's settings, lets the
        // same gather and write calls serve without a board.
        vlink::Link none;
        none.set_handover(
            vsettings::ToolSettings::load(vsettings::ToolSettings::default_path()).handover);
        doc = presets::gather_report(none, in);
        // Set after gathering, because the assignment above replaces the whole document.
        doc["port"]["error"] = s(no_board);
        try {
            presets::write_report(doc, path, none);
        } catch (const std::exception& e) {
            throw Failure(FAILED, QString::fromUtf8(e.what()));
        }
    }
    if (c.json) {
        // `board` is false when the report was written without one, since the exit status does not
        // tell.
        out_json({{"file", s(file.absoluteFilePath())}, {"board", bool(board)}});
    } else {
        out(QStringLiteral("Saved the support report to %1.").arg(file.fileName()));
    }
    if (!board)
        say(QStringLiteral("no board — the report has what the tool knows (") + no_board +
            QStringLiteral(")"));
    return DONE;
}

} // namespace

// Exactly one positional argument, which is why report can read args.at(0) unchecked.
QList<Command> report_commands() {
    return {
        {QStringLiteral("report"),
         QStringLiteral("FILE [--force]"),
         QStringLiteral("write a support report (JSON) of the tool, the system and the board"),
         QStringLiteral(
             "Writes one JSON file for whoever helps with a problem: the tool's and Qt's\n"
             "versions, the system, the port, the connection checks of `vorenctl doctor`\n"
             "(run before the board is opened), the board's identity, status rows, one\n"
             "reading, its settings, the fitted rig as a preset and the traffic of this\n"
             "connection. Without a board the file still has what the tool knows; each part\n"
             "the board could not give says why. The console's handover line is never in it.\n"
             "An existing file is replaced only with --force."),
         {QCommandLineOption(QStringLiteral("force"),
                             QStringLiteral("Replace FILE when it exists."))},
         1,
         1,
         report},
    };
}

} // namespace cli
