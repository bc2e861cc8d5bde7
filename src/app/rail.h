// One row of the navigation rail: a mark at the left edge and the page's
// name; the whole row is the click target. It shows the page's label and
// reports its title, the name the window looks pages up by.
#pragma once

#include <QWidget>

namespace theme {
class Theme;
}

namespace app {

class RailItem : public QWidget {
    Q_OBJECT
public:
    RailItem(const QString& title, const QString& label, const theme::Theme& theme,
             QWidget* parent = nullptr);
    QString title() const { return _title; }
    QString label() const { return _label; }
    void set_selected(bool on);
    bool selected() const { return _selected; }
    // Drawn after the title in the warning colour; empty: none.
    void set_mark(const QString& mark);
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked(const QString& title);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString _title;
    QString _label;
    const theme::Theme& _theme;
    QString _mark;
    bool _selected = false;
    bool _hover = false;
};

} // namespace app
