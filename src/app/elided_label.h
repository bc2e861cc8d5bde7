// A one-line label, and a drop-down, that cut what does not fit with "…"
// and keep the whole text in a tooltip, instead of clipping it mid-word at
// the window's edge.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace app {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    void set_full(const QString& text) {
        _full = text;
        setToolTip(text);
        _fit();
        updateGeometry();
    }
    const QString& full() const { return _full; }

    // Asks for room for the whole text, and gives it up down to nothing.
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(_full), QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        _fit();
    }

private:
    void _fit() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, width())); }

    QString _full;
};

// The chosen entry is cut with "…" where the box is narrower than it; the
// list that drops down shows every entry whole.
class ElidedCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // Nothing chosen shows the placeholder, as the plain box does.
        if (currentIndex() < 0 && !placeholderText().isEmpty()) {
            opt.palette.setBrush(QPalette::ButtonText, opt.palette.placeholderText());
            opt.currentText = placeholderText();
        }
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width());
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

} // namespace app
