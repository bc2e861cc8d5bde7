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

    // The three buttons.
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

    DevicesPage& _page;
    QList<presets::Preset> _list;
    QComboBox* _box;
    QLabel* _hint;
    QPushButton* _use;
    QPushButton* _load;
    QPushButton* _save;
};

} // namespace pages
