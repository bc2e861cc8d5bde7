// The board's side of the control protocol: reading a request line, writing
// an answer, and the table of verbs the simulated board understands.
//
// Adding a verb: write a Handler (it gets the request's arguments and the
// locked State, and returns the rows and the closing line), then register it
// in a table, either in default_verbs() through an add_*_verbs function of its
// own family, or at run time with Sim::add_verb.
#pragma once

#include "state.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

namespace boardsim {

// One request as the host sent it: "VL;<seq>;<verb>[;<arg>]*".
struct Request {
    int seq = 0;
    QString verb;
    QStringList args;
};

// A request line read; nothing for a line that is not a request (wrong magic,
// fewer than three fields, a sequence that is not a decimal number).
std::optional<Request> parse_request(const QString& line);

struct Answer {
    // What the board does once the answer is out.
    enum class After { nothing, restart, vanish };

    QList<QStringList> rows;
    bool ok = true;
    QStringList fields; // closing fields; for a refusal its reason first
    After after = After::nothing;

    static Answer okay(QStringList fields = {});
    static Answer refuse(const QString& reason);
};

// Every line of the answer, CR LF after each. A field cannot carry a
// separator or a line break; such characters go out as blanks.
QByteArray write_answer(int seq, const Answer& answer);

using Handler = std::function<Answer(const QStringList& args, State& state)>;
using VerbTable = std::map<QString, Handler>;

// A line that is neither telemetry nor a request (the service shell's
// handover line, say) is offered to the line handlers in the order they were
// added; the first that returns true has taken it and may put bytes for the
// host into `out`.
using LineHandler = std::function<bool(const QString& line, State& state, QByteArray& out)>;

// hello, pwr.set, pwr.get, save, reset, io, status.
void add_base_verbs(VerbTable& table);
// The board's settings: cfg.list, cfg.set (verbs_cfg.cpp).
void add_cfg_verbs(VerbTable& table);
// The rig: parts, controls map, analog inputs, signal outputs, LED strip,
// knob (verbs_rig.cpp).
void add_rig_verbs(VerbTable& table);
// The test bench's inputs: pad (verbs_bench.cpp).
void add_bench_verbs(VerbTable& table);
// The bootloader: dfu (verbs_update.cpp).
void add_update_verbs(VerbTable& table);
// Every verb the simulated board knows.
VerbTable default_verbs();

// Lines that are neither requests nor telemetry (the service shell's
// handover line), offered in order (verbs_bench.cpp).
std::vector<LineHandler> default_line_handlers();

// The `status` rows for the state as it is at `now`.
QList<QStringList> status_rows(const State& state, Clock::time_point now);

} // namespace boardsim
