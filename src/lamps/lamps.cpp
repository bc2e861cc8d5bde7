/*
 * Turns each device answer into lamp changes and a status line. The name tables and block ranges
 * feed groups(), from which a Panel builds its keys and dark lamps. Panel::show() then has
 * read_pad() parse an answer, passes every named bit to its Lamp and keeps the parsed values for
 * status(). Time here is counted in answers, not by a clock, so a lamp's afterglow runs down only
 * while answers are shown.
 */
#include "lamps.h"

#include <QCoreApplication>

#include <algorithm>

namespace lamps {

// Bits without an entry, such as 2, are ignored even when the mask has them set, because lamps are
// made and reported by walking this map.
const QMap<int, QString> PAD_BUTTONS = {
    {0, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Press"))},
    {1, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Back"))},
    {3, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Option"))},
};

const QMap<int, QString> AUX_BUTTONS = {
    // Rotary controller
    {0, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rocker fwd"))},
    {1, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rocker back"))},
    {2, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Menu"))},
    {3, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Radio"))},
    {4, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Media"))},
    {5, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Nav"))},
    {6, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Tel"))},
    // Gear selector
    {7, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Fwd 1"))},
    {8, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Fwd 2"))},
    {9, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Back 1"))},
    {10, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Back 2"))},
    {11, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "M fwd"))},
    {12, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "M back"))},
    {13, QStringLiteral("P")},
    {14, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Gate in"))},
    {15, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Gate out"))},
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
    {28, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Tel"))},
    {29, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Voice"))},
    {30, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Vol-"))},
    {31, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Vol+"))},
    {32, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "BC"))},
    {33, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Press"))},
    {34, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Scroll+"))},
    {35, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Scroll-"))},
    {36, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Left"))},
    {37, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Right"))},
    {38, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Cruise"))},
    {39, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Cancel"))},
    {40, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Res"))},
    {41, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Set"))},
    {42, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Limit"))},
    {43, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rock+"))},
    {44, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rock++"))},
    {45, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rock-"))},
    {46, QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rock--"))},
};

// The compass points German writes alike (N, S, W) are left unmarked, as one letter is.
const QStringList HAT_NAMES = {
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "centre")),
    QStringLiteral("N"),
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "NE")),
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "E")),
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "SE")),
    QStringLiteral("S"),
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "SW")),
    QStringLiteral("W"),
    QStringLiteral(QT_TRANSLATE_NOOP("lamps", "NW")),
};

// Half-open ranges that together must cover every key of AUX_BUTTONS. A bit outside them would get
// no entry from groups(), hence no place in Panel's key list, and lit() would never name it.
const QList<Block> LAMP_BLOCKS = {
    {QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Rotary controller")), 0, 7},
    {QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Gear selector")), 7, 16},
    {QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Gearbox, in emulated mode")), 16, 28},
    {QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Steering wheel")), 28, 47},
};

QString pad_key(int bit) {
    return QStringLiteral("pad") + QString::number(bit);
}

QString aux_key(int bit) {
    return QStringLiteral("aux") + QString::number(bit);
}

QList<Group> groups() {
    QList<Group> out;
    Group pad{QStringLiteral(QT_TRANSLATE_NOOP("lamps", "Gamepad")), {}};
    for (auto it = PAD_BUTTONS.cbegin(); it != PAD_BUTTONS.cend(); ++it)
        pad.lamps.append({pad_key(it.key()), it.value()});
    out.append(pad);
    for (const Block& b : LAMP_BLOCKS) {
        Group g{b.title, {}};
        // Starts at the first named bit not below the block's start, so gaps in the numbering do
        // no harm. The block 7 to 16 yields aux7 up to aux15, nine lamps.
        for (auto it = AUX_BUTTONS.lowerBound(b.first);
             it != AUX_BUTTONS.cend() && it.key() < b.end; ++it)
            g.lamps.append({aux_key(it.key()), it.value()});
        out.append(g);
    }
    return out;
}

// A press refills the hold and each released answer drains it. With a hold of 500 and steps of
// 100, the released answers leave 400, 300, 200, 100 and 0, so the fifth one darkens the lamp and
// returns true. A new press in between refills the hold without a repaint.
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

// The hold must go too: with 300 left, the next released answer would leave 200 and light the lamp
// again.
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
    // All three numbers must be present before they are dereferenced below. The fourth field
    // cannot cause a drop: anything but exactly "1" counts as not live.
    if (!buttons || !aux || !hat)
        return std::nullopt;
    // A negative mask keeps its two's-complement bits.
    return Pad{static_cast<quint64>(*buttons), static_cast<quint64>(*aux), *hat,
               reply.value(3, zero) == QLatin1String("1")};
}

// The range check guards the list index: 0 gives the name for centre, while 9 or -1 is shown as
// that number.
QString status_text(const Pad& pad) {
    const QString hat =
        (pad.hat >= 0 && pad.hat < HAT_NAMES.size())
            ? QCoreApplication::translate(
                  "lamps", HAT_NAMES[static_cast<qsizetype>(pad.hat)].toUtf8().constData())
            : QString::number(pad.hat);
    // Whole sentences, so a language may put the hat's name where it needs it.
    return (pad.live ? QCoreApplication::translate("lamps", "hat %1   ·   axes live")
                     : QCoreApplication::translate("lamps", "hat %1   ·   axes parked at centre"))
        .arg(hat);
}

Panel::Panel() {
    for (const Group& g : groups()) {
        for (const Entry& e : g.lamps) {
            _keys.append(e.key);
            _lamps.insert(e.key, Lamp());
        }
    }
}

// Parsing comes before any lamp is touched, so a dropped answer neither drains a hold nor replaces
// the last status.
std::optional<QStringList> Panel::show(const ctl::Reply& reply) {
    const std::optional<Pad> pad = read_pad(reply);
    if (!pad)
        return std::nullopt;
    QStringList changed;
    // Must run for every lamp on every answer, changed bit or not, since this call also counts
    // down the hold. The mask is 64 bits wide because shifting a 32-bit value by up to 46 would be
    // undefined.
    const auto report = [&](const QString& key, quint64 bits, int bit) {
        if (_lamps[key].report(((bits >> bit) & 1U) != 0, POLL_MS))
            changed.append(key);
    };
    for (auto it = PAD_BUTTONS.cbegin(); it != PAD_BUTTONS.cend(); ++it)
        report(pad_key(it.key()), pad->buttons, it.key());
    for (auto it = AUX_BUTTONS.cbegin(); it != AUX_BUTTONS.cend(); ++it)
        report(aux_key(it.key()), pad->aux, it.key());
    _pad = *pad;
    return changed;
}

void Panel::clear() {
    for (Lamp& l : _lamps)
        l.clear();
    _pad.reset();
}

QString Panel::status() const {
    return _pad ? status_text(*_pad) : QCoreApplication::translate("lamps", NOT_CONNECTED);
}

// An unknown key gets a shared lamp that is never lit, and looking it up adds nothing to the map.
// Otherwise the reference points into this panel and must not outlive it.
const Lamp& Panel::lamp(const QString& key) const {
    static const Lamp dark;
    const auto it = _lamps.constFind(key);
    return it == _lamps.cend() ? dark : *it;
}

// Walks the key list because the map sorts its keys as text, which would put "aux10" before "aux2"
// and every "aux" before "pad".
QStringList Panel::lit() const {
    QStringList out;
    for (const QString& k : _keys)
        if (_lamps[k].on())
            out.append(k);
    return out;
}

} // namespace lamps
