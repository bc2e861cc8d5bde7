// The support report: one JSON file that says what the tool, the machine and
// the board were, and what went over the wire, for whoever helps the user.
#pragma once

#include "link.h"
#include "presets.h"

#include <QString>
#include <QStringList>

namespace presets {

// How many of the newest traffic records a report carries.
inline constexpr int REPORT_TRAFFIC = 500;

struct ReportInput {
    QString tool_version;
    QString device;       // the port, empty when none was chosen
    QString description;  // the port's description
    QStringList messages; // the message line's history, oldest first
    double timeout = vlink::DEFAULT_TIMEOUT;
    // The connection checks' lines as the caller ran them (the doctor's
    // text, one finding a line), before the board was opened for the
    // report; empty: none were run, and the report has no such part.
    QString checks;
};

// Asks the board what the report needs, through `link` (open or not), and
// puts it together. Each part the board does not give is recorded as
// {"error": text}; gathering never fails on the board's account. Waits on
// the board: never on the window's thread. The console's handover line is
// nowhere in it.
Json gather_report(vlink::Link& link, const ReportInput& input);

// The bytes written: the report indented, with any occurrence of the
// handover lines in `withheld` replaced, whatever part carried it. The
// traffic part is clean already (the link withholds the line before it keeps
// one); this guards the board's answers in the other parts.
QByteArray report_bytes(const Json& report, const QStringList& withheld);

// Writes the report to `path` in one step (a failure leaves any old file as
// it was), without `link`'s handover line or the default one. Throws IoError.
void write_report(const Json& report, const QString& path, const vlink::Link& link);

} // namespace presets
