/*
 * Looks up help text, titles and units by a setting's path, such as "gearbox timeout", and puts
 * them together with values for display. A constant table holds the English source strings, and
 * `help_for` translates a copy of the entry on each call, so a language change shows at the next
 * lookup. The title functions go through `help_for` and the unit functions through a small table
 * of their own; `setting_said` joins the two. A path that neither table holds is no error: its
 * title is the path itself and its value stands without a unit.
 */
#include "words.h"

#include <QCoreApplication>
#include <QHash>

namespace words {

namespace {

// Kept in English, as marked for translation: `help_for` gives them in the window's language.
const QHash<QString, Help>& help_table() {
    // Built on the first call and constant from then on, so the reference handed out stays valid
    // until the program ends. QT_TRANSLATE_NOOP leaves its literal as it is and only marks it for
    // the translation tools; the entries here are therefore English whatever the window's
    // language. The keys and the values in `lines` are the board's words, and changing one breaks
    // the match with what the board sends.
    static const QHash<QString, Help> table = {
        {"led brightness",
         {QT_TRANSLATE_NOOP("words", "Status light"),
          QT_TRANSLATE_NOOP("words",
                            "The small light on the board itself, which pulses to say what the "
                            "firmware is doing. "
                            "Turn it down if the board sits where you can see it while you drive."),
          {{"off",
            QT_TRANSLATE_NOOP(
                "words",
                "Dark. A fault still lights it — a board turned down to nothing would report a "
                "problem by looking exactly like a board with no power, so the red fault pulse "
                "ignores this setting.")},
           {"low", QT_TRANSLATE_NOOP("words", "Visible in a dark room and no more.")},
           {"medium", QT_TRANSLATE_NOOP("words", "Half.")},
           {"high", QT_TRANSLATE_NOOP("words", "Most of the way.")},
           {"full", QT_TRANSLATE_NOOP("words", "As the board leaves us.")}}}},
        {"controls mode",
         {QT_TRANSLATE_NOOP("words", "Controls mode"),
          QT_TRANSLATE_NOOP("words", "What happens to a button when you press it."),
          {{"default",
            QT_TRANSLATE_NOOP(
                "words",
                "Each control goes where it belongs, worked out from what you have fitted: the "
                "ones "
                "your dashboard can drive walk its menus, volume stays volume, and everything left "
                "over is a button a game can bind. Nothing is ever dead — a control the dashboard "
                "cannot use goes to the game instead. Start here.")},
           {"game",
            QT_TRANSLATE_NOOP(
                "words",
                "Everything reaches the PC, including the controls that would otherwise be "
                "walking your dashboard. For the binding screen in a game, where every button "
                "has to get through to be bound. Your dashboard keeps working — the game's own "
                "telemetry still drives it.")}}}},
        {"power mode",
         {QT_TRANSLATE_NOOP("words", "Power mode"),
          QT_TRANSLATE_NOOP("words", "What happens when nothing is driving the rig."),
          {{"default",
            QT_TRANSLATE_NOOP(
                "words",
                "A knob or a lever stays powered while your PC is connected, so it still "
                "answers between sessions — binding buttons, or using it as a remote. Start "
                "here.")},
           {"eco",
            QT_TRANSLATE_NOOP(
                "words",
                "Everything goes off thirty seconds after the last telemetry, whatever is "
                "plugged in. For a rig that lives somewhere it should not sit warm and lit for "
                "nobody.")}}}},
        {"gearbox mode",
         {QT_TRANSLATE_NOOP("words", "Gear buttons"),
          QT_TRANSLATE_NOOP("words", "How each gear reaches your PC."),
          {{"hold", QT_TRANSLATE_NOOP(
                        "words",
                        "Stays down the whole time that gear is selected, like the switch inside a "
                        "real selector. Start here.")},
           {"pulse",
            QT_TRANSLATE_NOOP(
                "words", "One tap per change, like a sequential or a paddle. For games that only "
                         "notice a button going down.")}}}},
        {"gearbox sync",
         {QT_TRANSLATE_NOOP("words", "Gear readout"),
          QT_TRANSLATE_NOOP("words",
                            "Who the dashboard believes when the lever and the game disagree."),
          {{"none",
            QT_TRANSLATE_NOOP(
                "words", "The lever. Where you put it is what the dash shows, the way a manual box "
                         "works.")},
           {"neutral",
            QT_TRANSLATE_NOOP("words",
                              "The lever, except the game may force Neutral. The usual choice.")},
           {"all",
            QT_TRANSLATE_NOOP(
                "words",
                "The game. The lever asks for a gear and the dash shows what the box did with "
                "it — including refusing reverse at speed, like an automatic.")}}}},
        {"gearbox timeout",
         {QT_TRANSLATE_NOOP("words", "Neutral delay"),
          QT_TRANSLATE_NOOP("words", "A game that reports nothing looks the same as a game "
                                     "reporting Neutral, so the lever "
                                     "waits this long before giving up its gear. Long enough to "
                                     "ride out a loading screen."),
          {}}},
        {"board rev",
         {QT_TRANSLATE_NOOP("words", "Hardware revision"),
          QT_TRANSLATE_NOOP(
              "words",
              "Not a preference — it is which board this is, and it is already correct. A wrong "
              "answer drives a pin the wrong way round."),
          {{"auto",
            QT_TRANSLATE_NOOP(
                "words", "Read it from the board's own record. Correct on every unit we ship.")},
           {"1.0", QT_TRANSLATE_NOOP("words", "Force the first revision.")},
           {"1.1", QT_TRANSLATE_NOOP("words", "Force the second revision.")}}}},
    };
    return table;
}

} // namespace

// Returns a translated copy, so the shared table stays in English and can serve as the lookup text
// for the next translation.
std::optional<Help> help_for(const QString& path) {
    const auto& table = help_table();
    const auto it = table.constFind(path);
    // The match is exact, case and the single space included: "Led brightness" finds nothing.
    if (it == table.constEnd())
        return std::nullopt;
    // The context "words" has to be the one given to QT_TRANSLATE_NOOP in the table, or the lookup
    // misses. `translate` gives the source text back when no translation is installed. The UTF-8
    // bytes are a temporary that lives until the call returns, which is long enough because the
    // result is a QString of its own.
    const auto said = [](const QString& text) {
        return QCoreApplication::translate("words", text.toUtf8().constData());
    };
    Help help{said(it->title), said(it->paragraph), {}};
    // The table's order is kept, so the values come out as listed there: off, low, medium, high,
    // full. An entry without lines, as for "gearbox timeout", leaves the list empty.
    for (const auto& [value, text] : it->lines)
        help.lines.append({value, said(text)});
    return help;
}

// For "gearbox timeout" this gives the translated "Neutral delay"; for "controls paddles", which
// the table lacks, it gives "controls paddles" back.
QString title_of(const QString& path) {
    const auto help = help_for(path);
    return help ? help->title : path;
}

QString title_of(const ctl::Setting& setting) {
    return title_of(setting.path());
}

// What a value counts, for the settings the tool knows to be numbers of something.
QString unit_of(const QString& path) {
    // Kept apart from the help table, so a setting can have a unit without help text or help text
    // without a unit. The unit is not translated.
    static const QHash<QString, QString> units = {
        {QStringLiteral("gearbox timeout"), QStringLiteral("s")}};
    // `value` gives an empty string for an absent path, which is what `with_unit` tests for.
    return units.value(path);
}

// "gearbox timeout" with "5" gives "5 s"; "led brightness" with "high" stays "high". The value is
// not parsed, so text that is no number gets the unit as well.
QString with_unit(const QString& path, const QString& value) {
    const QString unit = unit_of(path);
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QString with_unit(const ctl::Setting& setting, const QString& value) {
    return with_unit(setting.path(), value);
}

// Both texts go into one `arg` call, which fills the two places in a single pass. With two chained
// calls, a title holding "%2" would be filled in by mistake.
QString setting_said(const ctl::Setting& setting, const QString& value) {
    return QStringLiteral("%1 = %2").arg(title_of(setting), with_unit(setting, value));
}

} // namespace words
