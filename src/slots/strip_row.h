// The LED strip (the shift light): only its length is set here.
#pragma once

#include "slot_row.h"

class QPushButton;

namespace slots {

class NumberBox;

class StripRow : public SlotRow {
    Q_OBJECT
public:
    StripRow(QWidget* parent, Owner& owner, int count);

    void remove() override;

    NumberBox* count_box() const { return _count; }
    QPushButton* apply_button() const { return _apply; }

private:
    void _apply_count();

    NumberBox* _count;
    QPushButton* _apply;
};

} // namespace slots
