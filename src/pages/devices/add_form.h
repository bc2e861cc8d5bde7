// The "Add a part" card's content: one press opens a short form that asks what
// kind of thing is being added and which one; a second press puts it on the
// board. Only what can still be added is offered.
#pragma once

#include "ctl.h"

#include <QFrame>
#include <QHash>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace widgets {
class Segment;
}

namespace pages {

class DevicesPage;

class AddForm : public QFrame {
    Q_OBJECT
public:
    AddForm(QWidget* parent, DevicesPage& page);

    // After every rebuild of the rows: enabled when something is free.
    void update_button();
    bool is_open() const;

    // The free kinds, in the order offered: classes without a chosen part in the board's
    // order, then "analog", "signal" and "led" while one of them is free.
    QStringList _free_classes() const;
    void _open_add();
    void _close_add();
    void _class_picked(const QString& kind);
    void _add();

    QPushButton* add_button() const { return _add_btn; }
    QFrame* form() const { return _form; }
    widgets::Segment* class_seg() const { return _class_seg; }
    std::optional<QString> kind() const { return _kind; }
    QLabel* what_caption() const { return _what_cap; }
    QComboBox* device_box() const { return _device_box; }
    QComboBox* slot_box() const { return _slot_box; }
    QLabel* pin_caption() const { return _pin_cap; }
    QComboBox* chan_box() const { return _chan_box; }
    widgets::Segment* bus_seg() const { return _bus_seg; }
    QPushButton* confirm_button() const { return _confirm; }
    QPushButton* cancel_button() const { return _cancel; }

private:
    QStringList _classes() const;
    QList<ctl::Device> _parts_of(const QString& cls) const;
    void _slot_picked(const QString& kind);
    void _offer_channels(const QString& kind);
    int _picked_channel(int fallback) const;
    void _follow_part();
    std::optional<ctl::Device> _selected() const;
    void _add_slot(const QString& kind);
    std::function<void()> _fitted(const QString& text);
    void _show_pair(bool on);

    DevicesPage& _page;
    QPushButton* _add_btn;
    QFrame* _form;
    QVBoxLayout* _seg_holder;
    widgets::Segment* _class_seg = nullptr;
    std::optional<QString> _kind;
    QLabel* _what_cap;
    QComboBox* _device_box;
    QComboBox* _slot_box;
    QLabel* _pin_cap;
    QWidget* _pin_row;
    QComboBox* _chan_box;
    QHash<QString, int> _offer; // pin list entry to channel
    widgets::Segment* _bus_seg;
    QPushButton* _confirm;
    QPushButton* _cancel;
};

} // namespace pages
