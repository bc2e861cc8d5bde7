// The frame shared by the connector-slot rows: a state dot, the title with a
// Remove button at the right edge, the subtitle, and `body`, which each kind
// fills. Every row talks to the board itself through its Owner.
#pragma once

#include "owner.h"

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace widgets {
class Dot;
}

namespace slots {

class SlotRow : public QFrame {
    Q_OBJECT
public:
    SlotRow(QWidget* parent, Owner& owner, const QString& title, const QString& subtitle);

    // What pressing Remove does.
    virtual void remove() = 0;

    Owner& owner() const { return _owner; }
    QFrame* body() const { return _body; }
    QVBoxLayout* column() const { return _column; }
    QLabel* title_label() const { return _title; }
    QPushButton* remove_button() const { return _remove; }

protected:
    // Adds `w` to the body `gap` design pixels below what is there.
    void place(QWidget* w, int gap);
    void place(QLayout* l, int gap);

private:
    Owner& _owner;
    widgets::Dot* _dot;
    QLabel* _title;
    QPushButton* _remove;
    QFrame* _body;
    QVBoxLayout* _column;
};

// A label in a style role, plain text.
QLabel* label(QWidget* parent, const QString& role, const QString& text = {});
// A label in `role` that wraps at `wrap` design pixels but may be narrower.
QLabel* wrapped(QWidget* parent, const QString& role, const QString& text, int wrap);

} // namespace slots
