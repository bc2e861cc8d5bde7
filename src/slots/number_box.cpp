/*
 * Keeps the number as text in the line edit and works it out afresh on each use, so no second copy
 * can drift from what is shown. Both number() and stepBy() go through read(), and the bounds
 * matter only to stepBy() and stepEnabled().
 */
#include "number_box.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace slots {

NumberBox::NumberBox(QWidget* parent, int lo, int hi, int step, int chars, int value)
    : QAbstractSpinBox(parent), _lo(lo), _hi(hi), _step(std::max(1, step)), _chars(chars) {
    setAccelerated(true);
    // A wheel over the page scrolls the page; it must not take the focus on its way.
    setFocusPolicy(Qt::StrongFocus);
    set_number(value);
}

void NumberBox::set_number(int value) {
    lineEdit()->setText(QString::number(value));
}

std::optional<int> NumberBox::read(const QString& text) {
    static const QRegularExpression NUMBER(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)\s*$)"));
    if (!NUMBER.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    // Cutting makes "12.9" give 12 and "-0.5" give 0. The range test must come before the cast,
    // because converting a double that int cannot hold is undefined; "3000000000" therefore gives
    // nothing.
    const double v = std::trunc(text.trimmed().toDouble(&ok));
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<int> NumberBox::number() const {
    return read(text());
}

void NumberBox::stepBy(int steps) {
    // Arrows start from what is typed, or from the low bound when that does not read.
    const long long now = read(text()).value_or(_lo);
    // Done in long long so that a large typed value plus the step cannot overflow int. With bounds
    // 1 and 64, a typed 100 stepped down once makes 99, which is clamped to 64.
    const long long next =
        std::clamp<long long>(now + static_cast<long long>(steps) * _step, _lo, _hi);
    set_number(static_cast<int>(next));
    selectAll();
}

QAbstractSpinBox::StepEnabled NumberBox::stepEnabled() const {
    // Text that does not read leaves both arrows on, so that stepBy() can replace it with a
    // number.
    const auto n = number();
    if (!n)
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (*n < _hi)
        e |= StepUpEnabled;
    if (*n > _lo)
        e |= StepDownEnabled;
    return e;
}

QValidator::State NumberBox::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

QSize NumberBox::sizeHint() const {
    // The style may change the font, so it has to be applied before the digits are measured.
    ensurePolished();
    const QFontMetrics fm(font());
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    const QSize text(fm.horizontalAdvance(QString(_chars, QLatin1Char('0'))) + 4,
                     lineEdit()->sizeHint().height());
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, text, this);
}

QSize NumberBox::minimumSizeHint() const {
    return sizeHint();
}

} // namespace slots
