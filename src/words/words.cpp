#include "words.h"

#include <QHash>

namespace words {

namespace {

const QHash<QString, Help>& help_table() {
    static const QHash<QString, Help> table = {
        {"led brightness",
         {"Status light",
          "The small light on the board itself, which pulses to say what the firmware is doing. "
          "Turn it down if the board sits where you can see it while you drive.",
          {{"off", "Dark. A fault still lights it — a board turned down to nothing would report a "
                   "problem by looking exactly like a board with no power, so the red fault pulse "
                   "ignores this setting."},
           {"low", "Visible in a dark room and no more."},
           {"medium", "Half."},
           {"high", "Most of the way."},
           {"full", "As the board leaves us."}}}},
        {"controls mode",
         {"Controls mode",
          "What happens to a button when you press it.",
          {{"default",
            "Each control goes where it belongs, worked out from what you have fitted: the ones "
            "your dashboard can drive walk its menus, volume stays volume, and everything left "
            "over is a button a game can bind. Nothing is ever dead — a control the dashboard "
            "cannot use goes to the game instead. Start here."},
           {"game", "Everything reaches the PC, including the controls that would otherwise be "
                    "walking your dashboard. For the binding screen in a game, where every button "
                    "has to get through to be bound. Your dashboard keeps working — the game's own "
                    "telemetry still drives it."}}}},
        {"power mode",
         {"Power mode",
          "What happens when nothing is driving the rig.",
          {{"default", "A knob or a lever stays powered while your PC is connected, so it still "
                       "answers between sessions — binding buttons, or using it as a remote. Start "
                       "here."},
           {"eco", "Everything goes off thirty seconds after the last telemetry, whatever is "
                   "plugged in. For a rig that lives somewhere it should not sit warm and lit for "
                   "nobody."}}}},
        {"gearbox mode",
         {"Gear buttons",
          "How each gear reaches your PC.",
          {{"hold", "Stays down the whole time that gear is selected, like the switch inside a "
                    "real selector. Start here."},
           {"pulse", "One tap per change, like a sequential or a paddle. For games that only "
                     "notice a button going down."}}}},
        {"gearbox sync",
         {"Gear readout",
          "Who the dashboard believes when the lever and the game disagree.",
          {{"none", "The lever. Where you put it is what the dash shows, the way a manual box "
                    "works."},
           {"neutral", "The lever, except the game may force Neutral. The usual choice."},
           {"all", "The game. The lever asks for a gear and the dash shows what the box did with "
                   "it — including refusing reverse at speed, like an automatic."}}}},
        {"gearbox timeout",
         {"Neutral delay",
          "A game that reports nothing looks the same as a game reporting Neutral, so the lever "
          "waits this long before giving up its gear. Long enough to ride out a loading screen.",
          {}}},
        {"board rev",
         {"Hardware revision",
          "Not a preference — it is which board this is, and it is already correct. A wrong "
          "answer drives a pin the wrong way round.",
          {{"auto", "Read it from the board's own record. Correct on every unit we ship."},
           {"1.0", "Force the first revision."},
           {"1.1", "Force the second revision."}}}},
    };
    return table;
}

} // namespace

std::optional<Help> help_for(const QString& path) {
    const auto& table = help_table();
    const auto it = table.constFind(path);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

QString title_of(const QString& path) {
    const auto help = help_for(path);
    return help ? help->title : path;
}

QString title_of(const ctl::Setting& setting) {
    return title_of(setting.path());
}

// What a value counts, for the settings the tool knows to be numbers of something.
QString unit_of(const QString& path) {
    static const QHash<QString, QString> units = {
        {QStringLiteral("gearbox timeout"), QStringLiteral("s")}};
    return units.value(path);
}

QString with_unit(const QString& path, const QString& value) {
    const QString unit = unit_of(path);
    return unit.isEmpty() ? value : value + QLatin1Char(' ') + unit;
}

QString with_unit(const ctl::Setting& setting, const QString& value) {
    return with_unit(setting.path(), value);
}

QString setting_said(const ctl::Setting& setting, const QString& value) {
    return QStringLiteral("%1 = %2").arg(title_of(setting), with_unit(setting, value));
}

} // namespace words
