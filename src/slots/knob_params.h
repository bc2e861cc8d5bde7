// The rotary controller's pointer speed and deadband, drawn inside that
// part's row on My setup. Not a slot: no dot, title or Remove.
#pragma once

#include "owner.h"

#include <QFrame>

class QPushButton;

namespace slots {

class NumberBox;

class KnobParams : public QFrame {
    Q_OBJECT
public:
    KnobParams(QWidget* parent, Owner& owner, int speed, int deadband);

    NumberBox* speed_box() const { return _speed; }
    NumberBox* deadband_box() const { return _dead; }
    QPushButton* apply_button() const { return _apply; }

private:
    void _apply_params();

    Owner& _owner;
    NumberBox* _speed;
    NumberBox* _dead;
    QPushButton* _apply;
};

} // namespace slots
