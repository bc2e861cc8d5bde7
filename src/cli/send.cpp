// send: one raw request, for experts and bug reports.
#include "cli.h"

namespace cli {

namespace {

int send(Context& c) {
    const QString verb = c.args.at(0);
    ctl::Args args;
    for (const auto& a : c.args.mid(1))
        args.append(a);
    // An argument the encoder refuses is refused before anything reaches the board.
    ctl::encode(1, verb, args);
    Board b(c);
    const ctl::Reply reply = b.request(verb, args);
    if (c.json) {
        Json rows = Json::array();
        for (const auto& row : reply.rows)
            rows.push_back(strings(row));
        out_json({{"verb", s(verb)},
                  {"seq", reply.seq},
                  {"rows", rows},
                  {"ok", reply.ok},
                  {"fields", strings(reply.fields)}});
    } else {
        // As the lines came, less the "VR" and the sequence number.
        for (const auto& row : reply.rows)
            out((QStringList{QStringLiteral("row")} + row).join(QLatin1Char(';')));
        out((QStringList{reply.ok ? QStringLiteral("ok") : QStringLiteral("err")} + reply.fields)
                .join(QLatin1Char(';')));
    }
    return reply.ok ? DONE : FAILED;
}

} // namespace

QList<Command> send_commands() {
    return {
        {QStringLiteral("send"),
         QStringLiteral("VERB [ARG...]"),
         QStringLiteral("one raw request; prints the rows and the closing line"),
         QStringLiteral("Sends one request through the protocol's encoder and prints the answer "
                        "as it came:\none \"row;...\" line per row, then \"ok;...\" or "
                        "\"err;reason\". Exits 1 when the board refused.\nFor experts and bug "
                        "reports: nothing checks what the verb does."),
         {},
         1,
         -1,
         send},
    };
}

} // namespace cli
