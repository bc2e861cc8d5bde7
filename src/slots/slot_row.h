// The frame shared by the connector-slot rows: a state dot, the title with a
// Remove button at the right edge, the subtitle, and `body`, which each kind
// fills. Every row talks to the board itself through its Owner.
//
// The rows' texts are translated in the context "slots", named in each call:
// lupdate takes this namespace's name for Qt's keyword and would lose the
// class a tr() belongs to.
#pragma once

#include "owner.h"
#include "widgets.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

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
    // The note under the row's choice; nullptr for a row without one.
    QLabel* note() const { return _note; }

protected:
    // The title the row was made with, which is also how its messages name it.
    QString name() const;
    // Adds `w` to the body `gap` design pixels below what is there.
    void place(QWidget* w, int gap);
    void place(QLayout* l, int gap);
    struct Choice {
        QString label; // on its button
        QString value; // the board's word for it
        QString note;  // what choosing it means
    };
    // The choice that opens the body (a shape, a waveform) with, beneath it, the note on the
    // one in force.
    widgets::Segment* place_choice(const QList<Choice>& choices,
                                   std::function<void(const QString&)> picked);
    // Shows the note of the choice `value`; a value without one (or none of the choices)
    // hides the note.
    void note_for(const QString& value);

private:
    void _space(int gap);

    Owner& _owner;
    widgets::Dot* _dot;
    QLabel* _title;
    QPushButton* _remove;
    QFrame* _body;
    QVBoxLayout* _column;
    QLabel* _note = nullptr;
    QList<Choice> _choices;
};

// A label in a style role, plain text.
QLabel* label(QWidget* parent, const QString& role, const QString& text = {});
// A label in `role` that wraps at `wrap` design pixels but may be narrower.
QLabel* wrapped(QWidget* parent, const QString& role, const QString& text, int wrap);

} // namespace slots
