// A spin box that keeps what was typed. Its bounds limit the arrows only: a
// value typed outside them, or with a fraction, stays as typed, and the row
// reading it decides what to send (the board judges the range).
#pragma once

#include <QAbstractSpinBox>

#include <optional>

namespace slots {

class NumberBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    // `chars`: how many digits wide the box is drawn.
    NumberBox(QWidget* parent, int lo, int hi, int step, int chars, int value);

    void set_number(int value);
    // The text read as a decimal number, which may have a fraction, cut toward
    // zero; nothing when it does not read as one.
    std::optional<int> number() const;
    // The same reading for any text.
    static std::optional<int> read(const QString& text);

    int lo() const { return _lo; }
    int hi() const { return _hi; }

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int _lo, _hi, _step, _chars;
};

} // namespace slots
