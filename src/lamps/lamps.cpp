#include "lamps.h"

#include <algorithm>

namespace lamps {

const QMap<int, QString> PAD_BUTTONS = {
    {0, QStringLiteral("Press")},
    {1, QStringLiteral("Back")},
    {3, QStringLiteral("Option")},
};

const QMap<int, QString> AUX_BUTTONS = {
    // Rotary controller
    {0, QStringLiteral("Rocker fwd")},
    {1, QStringLiteral("Rocker back")},
    {2, QStringLiteral("Menu")},
    {3, QStringLiteral("Radio")},
    {4, QStringLiteral("Media")},
    {5, QStringLiteral("Nav")},
    {6, QStringLiteral("Tel")},
    // Gear selector
    {7, QStringLiteral("Fwd 1")},
    {8, QStringLiteral("Fwd 2")},
    {9, QStringLiteral("Back 1")},
    {10, QStringLiteral("Back 2")},
    {11, QStringLiteral("M fwd")},
    {12, QStringLiteral("M back")},
    {13, QStringLiteral("P")},
    {14, QStringLiteral("Gate in")},
    {15, QStringLiteral("Gate out")},
    // Gearbox, in emulated mode
    {16, QStringLiteral("R")},
    {17, QStringLiteral("N")},
    {18, QStringLiteral("P")},
    {19, QStringLiteral("1")},
    {20, QStringLiteral("2")},
    {21, QStringLiteral("3")},
    {22, QStringLiteral("4")},
    {23, QStringLiteral("5")},
    {24, QStringLiteral("6")},
    {25, QStringLiteral("7")},
    {26, QStringLiteral("8")},
    {27, QStringLiteral("9")},
    // Steering wheel
    {28, QStringLiteral("Tel")},
    {29, QStringLiteral("Voice")},
    {30, QStringLiteral("Vol-")},
    {31, QStringLiteral("Vol+")},
    {32, QStringLiteral("BC")},
    {33, QStringLiteral("Press")},
    {34, QStringLiteral("Scroll+")},
    {35, QStringLiteral("Scroll-")},
    {36, QStringLiteral("Left")},
    {37, QStringLiteral("Right")},
    {38, QStringLiteral("Cruise")},
    {39, QStringLiteral("Cancel")},
    {40, QStringLiteral("Res")},
    {41, QStringLiteral("Set")},
    {42, QStringLiteral("Limit")},
    {43, QStringLiteral("Rock+")},
    {44, QStringLiteral("Rock++")},
    {45, QStringLiteral("Rock-")},
    {46, QStringLiteral("Rock--")},
};

const QStringList HAT_NAMES = {
    QStringLiteral("centre"), QStringLiteral("N"),  QStringLiteral("NE"),
    QStringLiteral("E"),      QStringLiteral("SE"), QStringLiteral("S"),
    QStringLiteral("SW"),     QStringLiteral("W"),  QStringLiteral("NW"),
};

const QList<Block> LAMP_BLOCKS = {
    {QStringLiteral("Rotary controller"), 0, 7},
    {QStringLiteral("Gear selector"), 7, 16},
    {QStringLiteral("Gearbox, in emulated mode"), 16, 28},
    {QStringLiteral("Steering wheel"), 28, 47},
};

QString pad_key(int bit) {
    return QStringLiteral("pad") + QString::number(bit);
}

QString aux_key(int bit) {
    return QStringLiteral("aux") + QString::number(bit);
}

QList<Group> groups() {
    QList<Group> out;
    Group pad{QStringLiteral("Gamepad"), {}};
    for (auto it = PAD_BUTTONS.cbegin(); it != PAD_BUTTONS.cend(); ++it)
        pad.lamps.append({pad_key(it.key()), it.value()});
    out.append(pad);
    for (const Block& b : LAMP_BLOCKS) {
        Group g{b.title, {}};
        for (auto it = AUX_BUTTONS.lowerBound(b.first);
             it != AUX_BUTTONS.cend() && it.key() < b.end; ++it)
            g.lamps.append({aux_key(it.key()), it.value()});
        out.append(g);
    }
    return out;
}

bool Lamp::report(bool down, int step_ms) {
    if (down)
        _hold = HOLD_MS;
    else if (_hold > 0)
        _hold = std::max(0, _hold - step_ms);
    const bool lit = down || _hold > 0;
    if (lit == _on)
        return false;
    _on = lit;
    return true;
}

void Lamp::clear() {
    _hold = 0;
    _on = false;
}

std::optional<Pad> read_pad(const ctl::Reply& reply) {
    if (!reply.ok)
        return std::nullopt;
    const QString zero = QStringLiteral("0");
    const auto buttons = ctl::read_int(reply.value(0, zero), 16);
    const auto aux = ctl::read_int(reply.value(1, zero), 16);
    const auto hat = ctl::read_int(reply.value(2, zero));
    if (!buttons || !aux || !hat)
        return std::nullopt;
    // A negative mask keeps its two's-complement bits.
    return Pad{static_cast<quint64>(*buttons), static_cast<quint64>(*aux), *hat,
               reply.value(3, zero) == QLatin1String("1")};
}

QString status_text(const Pad& pad) {
    const QString hat = (pad.hat >= 0 && pad.hat < HAT_NAMES.size())
                            ? HAT_NAMES[static_cast<qsizetype>(pad.hat)]
                            : QString::number(pad.hat);
    return QStringLiteral("hat ") + hat + QStringLiteral("   \u00b7   axes ") +
           (pad.live ? QStringLiteral("live") : QStringLiteral("parked at centre"));
}

Panel::Panel() {
    for (const Group& g : groups()) {
        for (const Entry& e : g.lamps) {
            _keys.append(e.key);
            _lamps.insert(e.key, Lamp());
        }
    }
}

std::optional<QStringList> Panel::show(const ctl::Reply& reply) {
    const std::optional<Pad> pad = read_pad(reply);
    if (!pad)
        return std::nullopt;
    QStringList changed;
    const auto report = [&](const QString& key, quint64 bits, int bit) {
        if (_lamps[key].report(((bits >> bit) & 1U) != 0, POLL_MS))
            changed.append(key);
    };
    for (auto it = PAD_BUTTONS.cbegin(); it != PAD_BUTTONS.cend(); ++it)
        report(pad_key(it.key()), pad->buttons, it.key());
    for (auto it = AUX_BUTTONS.cbegin(); it != AUX_BUTTONS.cend(); ++it)
        report(aux_key(it.key()), pad->aux, it.key());
    _status = status_text(*pad);
    return changed;
}

void Panel::clear() {
    for (Lamp& l : _lamps)
        l.clear();
    _status = NOT_CONNECTED;
}

const Lamp& Panel::lamp(const QString& key) const {
    static const Lamp dark;
    const auto it = _lamps.constFind(key);
    return it == _lamps.cend() ? dark : *it;
}

QStringList Panel::lit() const {
    QStringList out;
    for (const QString& k : _keys)
        if (_lamps[k].on())
            out.append(k);
    return out;
}

} // namespace lamps
