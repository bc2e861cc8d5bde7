// doctor: why a board cannot be used, check by check, in the words the
// window's "Why can't I connect?" uses. It reports trouble rather than
// failing on it, so it never goes through `Board`.
#include "doctor.h"
#include "cli.h"
#include "tool_settings.h"

namespace cli {

namespace {

// Builds the --json document, whose keys are also spelled out in the command's help below, so
// change both together. Each braced group of name and value pairs becomes a JSON object, and
// starting from an array makes an empty list print as [] instead of null.
Json findings_json(const doctor::Findings& findings) {
    Json list = Json::array();
    for (const auto& f : findings.list)
        list.push_back({{"level", s(doctor::level_word(f.level))},
                        {"check", s(f.check)},
                        {"text", s(f.text)},
                        {"todo", s(f.todo)}});
    return {{"findings", std::move(list)}, {"usable", findings.usable}};
}

int run_doctor(Context& c) {
    // Ctrl+C sets the flag only while this object lives, so it is made before the checks start and
    // lasts until the flag has been read below.
    const Interrupt interrupt;
    const doctor::Options options = doctor_options(c);
    // Plain lines go out as each check ends; JSON has to wait, being one document.
    const doctor::Findings findings = doctor::examine(options, [&](const doctor::Finding& f) {
        if (!c.json)
            out(doctor::line(f));
    });
    if (c.json)
        out_json(findings_json(findings));
    // Tested after the output, so what was found before the stop is still printed. An interrupted
    // run returns FAILED even when findings.usable is true.
    if (interrupted()) {
        say(QStringLiteral("stopped before the last checks"));
        return FAILED;
    }
    return findings.usable ? DONE : FAILED;
}

} // namespace

doctor::Options doctor_options(const Context& c) {
    doctor::Options o;
    // Passed on as given, not through choose_port, which throws for no board or several and would
    // end the command before any finding was made.
    o.port = c.port;
    o.settings_path = vsettings::ToolSettings::default_path();
    o.hello_timeout = c.timeout;
    // The flag's address, so a Ctrl+C that comes during the checks is seen.
    o.cancelled = &interrupt_flag();
    return o;
}

QList<Command> doctor_commands() {
    return {
        {QStringLiteral("doctor"),
         QString(),
         QStringLiteral("check why a board cannot be used: ports, access, holder, greeting, "
                        "firmware, settings"),
         QStringLiteral(
             "Runs the connection checks of VOREN Link's \"Why can't I connect?\" and prints\n"
             "one line for each: ok, warn or fail, what was found and, for a fail, the one\n"
             "thing to do. In order: the serial ports and the VOREN boards among them, the\n"
             "board looked at (--port, else the only one), whether you may open its port, the\n"
             "program that holds it, the board's answer to the greeting, its protocol, its\n"
             "firmware against the newest release in the catalogue (given up after 3 s), the\n"
             "settings file (a key it does not know is named, with the keys it may have meant)\n"
             "and the folders searched for the updater drive. The board is greeted and left\n"
             "as the window's Connect and quit do.\n\n"
             "With --json: {\"findings\": [{\"level\", \"check\", \"text\", \"todo\"}...], "
             "\"usable\"}.\nExit status 0 when a board answered, 1 otherwise."),
         {},
         0,
         0,
         run_doctor},
    };
}

} // namespace cli
