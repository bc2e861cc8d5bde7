// The Preset card of My setup: built-in presets and those loaded or saved
// during this run, applied to the board, read from and written to files.
#pragma once

#include "presets.h"
#include "widgets.h"

#include <QList>

class QComboBox;
class QLabel;
class QPushButton;

namespace pages {

class DevicesPage;

class PresetCard : public widgets::Card {
    Q_OBJECT
public:
    PresetCard(QWidget* parent, DevicesPage& page);

    // Replaces the list (the built-in presets, at start).
    void set_list(const QList<presets::Preset>& list);
    const QList<presets::Preset>& list() const { return _list; }

    // The three buttons. `use` reads the board first and asks, listing what the preset changes
    // on it; the apply that follows is read back and what the board holds otherwise is said.
    void use();
    void load_file();
    void save_rig();

    QComboBox* box() const { return _box; }
    QLabel* hint() const { return _hint; }
    QPushButton* use_button() const { return _use; }
    QPushButton* load_button() const { return _load; }
    QPushButton* save_button() const { return _save; }

private:
    // Adds a preset at the end and renews the entries; selects it when asked.
    void _add(const presets::Preset& preset, bool select);
    void _renew();
    void _show_note();
    // "Use this preset" is offered only for a chosen preset, and not twice at once.
    void _offer_use();
    void _set_busy(bool busy);
    // On the window's thread, with the board's rig as read just now.
    void _ask(const presets::Preset& preset, const presets::Preset& board, const QString& uid);
    void _apply(const presets::Preset& preset);

    DevicesPage& _page;
    QList<presets::Preset> _list;
    QComboBox* _box;
    QLabel* _hint;
    QPushButton* _use;
    QPushButton* _load;
    QPushButton* _save;
    bool _busy = false; // a use is reading, asking or applying
};

} // namespace pages
