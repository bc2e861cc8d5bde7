#pragma once

#include "ctl.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// Which bit of which `pad` report is which control on the rig, and the lamps
// that show them. The bit numbers are the ones a person binds against in a
// game, so the map and the names live together here. No widgets: the Test
// bench page paints what these say.
namespace lamps {

// Pause between the end of one `pad` exchange and the next request; also what
// each answer counts off a lamp's hold.
inline constexpr int POLL_MS = 100;
// How long, in milliseconds of answers, a lamp stays lit after release.
inline constexpr int HOLD_MS = 500;
// Time-out of one `pad` request.
inline constexpr double PAD_TIMEOUT_S = 1.0;

// Names and titles below are English, marked in the context "lamps": the page
// shows each through QCoreApplication::translate("lamps", name).

// Gamepad button bit to name; bit 2 has no lamp.
extern const QMap<int, QString> PAD_BUTTONS;
// Auxiliary button bit (0 to 46) to name. Names repeat across parts ("P",
// "Tel", "Press"): find a lamp by its key, never by its name.
extern const QMap<int, QString> AUX_BUTTONS;
// Hat position 0 to 8 to name.
extern const QStringList HAT_NAMES;

struct Block {
    QString title;
    int first; // first auxiliary bit
    int end;   // one past the last
};
extern const QList<Block> LAMP_BLOCKS;

// Lamp keys: "pad3", "aux46".
QString pad_key(int bit);
QString aux_key(int bit);

struct Entry {
    QString key;
    QString name;
};
struct Group {
    QString title;
    QList<Entry> lamps;
};
// "Gamepad" first, then one group per block: 3, 7, 9, 12 and 19 lamps.
QList<Group> groups();

// One control's lamp: lit while its control is down and for HOLD_MS of
// answers after it is seen released.
class Lamp {
public:
    // One answer's news about the control, `step_ms` being what the answer
    // counts off the hold. True when the lamp must be painted anew.
    bool report(bool down, int step_ms = POLL_MS);
    // Dark at once, hold gone. Always paint dark after it.
    void clear();

    bool on() const { return _on; }
    int hold() const { return _hold; }

private:
    bool _on = false;
    int _hold = 0;
};

// One `ok` answer of `pad`, its four fields read; missing fields read "0".
// Auxiliary bits run to bit 46, so they need 64 bits.
struct Pad {
    quint64 buttons = 0;
    quint64 aux = 0;
    long long hat = 0;
    bool live = false;
};
// Nothing for a refusal, or when a number does not read (an empty field
// included): such an answer is dropped whole.
std::optional<Pad> read_pad(const ctl::Reply& reply);

// "hat {name}   ·   axes {state}" in the window's language; a hat outside 0
// to 8 shows its number.
QString status_text(const Pad& pad);
// The status while no answer is shown, untranslated; Panel::status() gives it
// in the window's language.
inline constexpr char NOT_CONNECTED[] = QT_TRANSLATE_NOOP("lamps", "not connected");

// The input panel's state: every lamp by key and the status line.
class Panel {
public:
    Panel(); // every lamp of groups(), dark; status "not connected"

    // Shows one `ok` answer: the keys of the lamps to repaint, in group
    // order. Nothing when the answer is dropped; then nothing changed.
    std::optional<QStringList> show(const ctl::Reply& reply);
    // The link is gone: every lamp dark, even inside its hold, and the status
    // back to "not connected". Repaint every lamp.
    void clear();

    const Lamp& lamp(const QString& key) const;
    bool has(const QString& key) const { return _lamps.contains(key); }
    QStringList keys() const { return _keys; }
    QStringList lit() const; // keys of lit lamps, in group order
    // The status line in the window's language: the last answer's hat and
    // axes, or "not connected".
    QString status() const;

private:
    QStringList _keys;
    QMap<QString, Lamp> _lamps;
    std::optional<Pad> _pad; // the last answer shown, none while not connected
};

} // namespace lamps
