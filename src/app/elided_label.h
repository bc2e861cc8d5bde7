// A one-line label that cuts what does not fit with "…" and keeps the whole
// text in its tooltip, instead of clipping it mid-word at the window's edge.
#pragma once

#include <QLabel>
#include <QResizeEvent>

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

} // namespace app
