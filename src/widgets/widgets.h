#pragma once

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QListWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

// The composite widgets every page is built from. Each colours itself through the style roles of
// `theme` only: no widget here or on a page names a colour or a font.
namespace widgets {

// A coloured state mark: a filled circle in a status kind's colour.
class Dot : public QWidget {
    Q_OBJECT
public:
    static constexpr int SIZE = 11;

    // `kind` is a status kind or palette role; `bg` the palette role behind the circle.
    explicit Dot(QWidget* parent = nullptr, const QString& kind = "muted",
                 const QString& bg = "panel");

    // Refills the circle with that kind's colour, or a neutral grey when it is no palette role.
    void set(const QString& kind);
    QString kind() const { return _kind; }
    // The colour the circle is drawn in, from the theme of the window holding the dot.
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString _kind;
    QString _bg;
};

// One report made on the message line.
struct Report {
    QDateTime at;
    QString kind;
    QString text;
};

class History;

// The message line: a dot in the message's kind and the text, cut short with "…" (the whole text
// as its tooltip) when it does not fit. A message stays until the next. The reports of this run
// are kept, at most HISTORY_MAX, and listed by the history panel (a click on the line, or the
// button beside it); nothing is written anywhere.
class Toast : public QFrame {
    Q_OBJECT
public:
    static constexpr int HISTORY_MAX = 200;

    explicit Toast(QWidget* parent = nullptr);
    void say(const QString& text, const QString& kind = "muted");
    // A button beside the report last said ("Show in folder"), gone with the next report.
    void offer(const QString& label, std::function<void()> act);
    QAbstractButton* offer_button() const { return _offer_btn; }

    // The whole text of the last report; `shown` is what fits on the line.
    QString text() const { return _text; }
    QString shown() const;
    Dot* dot() const { return _dot; }
    QLabel* label() const { return _label; }
    QAbstractButton* history_button() const { return _history_btn; }

    // Oldest first.
    const QList<Report>& history() const { return _history; }
    // Opens the panel (made on first use) and gives it the newest reports.
    History* show_history();
    History* history_panel() const { return _panel; }
    // The clock that stamps reports; tests set their own.
    void set_clock(std::function<QDateTime()> clock) { _clock = std::move(clock); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _fit();

    Dot* _dot;
    QLabel* _label;
    QAbstractButton* _history_btn;
    QAbstractButton* _offer_btn;
    std::function<void()> _offered;
    QString _text;
    QList<Report> _history;
    std::function<QDateTime()> _clock;
    History* _panel = nullptr;
};

// The list of earlier reports, newest first, one line each: time, kind and text. Lines can be
// selected; Ctrl+C copies the selected ones as text.
class History : public QFrame {
    Q_OBJECT
public:
    explicit History(QWidget* parent = nullptr);
    void fill(const QList<Report>& reports); // oldest first, as kept
    QListWidget* list() const { return _list; }
    // The selected lines as text, top to bottom, one per line.
    QString selected_text() const;
    void copy() const;
    static QString line(const Report& r);

    // The item data role holding a line's kind.
    static constexpr int KIND = Qt::UserRole;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QListWidget* _list;
};

// A label that wraps at `wrap` screen pixels (callers scale design pixels with dpi::pad) but may
// be narrower. Layouts ask a label's height for the width of its cell, not for the width its
// maximum allows, so a plain word-wrapped label with a maximum width would get too few lines;
// this one measures at the width it really gets.
class Wrapped : public QLabel {
    Q_OBJECT
public:
    Wrapped(QWidget* parent, const QString& role, const QString& text, int wrap);
    int heightForWidth(int w) const override;
};

// A titled card; pages put their content into `body`, a grid whose column 1 stretches.
class Card : public QFrame {
    Q_OBJECT
public:
    Card(QWidget* parent, const QString& title, const QString& subtitle = {});

    QFrame* body() const { return _body; }
    QGridLayout* grid() const { return _grid; }
    QLabel* title() const { return _title; }
    // nullptr when the card has no subtitle.
    QLabel* subtitle() const { return _subtitle; }

private:
    QLabel* _title;
    QLabel* _subtitle = nullptr;
    QFrame* _body;
    QGridLayout* _grid;
};

// Captioned values, each with a state dot, in column groups filled top to bottom.
class Readout : public QFrame {
    Q_OBJECT
public:
    using Keys = QList<QPair<QString, QString>>; // (key, caption) in display order

    Readout(QWidget* parent, const Keys& keys, int columns = 1);

    // The value's text and the dot's kind; the text's colour never changes. Unknown keys are
    // ignored.
    void set(const QString& key, const QString& text, const QString& colour = "muted");
    // Every entry back to "—" and "muted".
    void blank();

    QLabel* value(const QString& key) const { return _values.value(key); }
    Dot* dot(const QString& key) const { return _dots.value(key); }
    QLabel* caption(const QString& key) const { return _captions.value(key); }

private:
    QHash<QString, QLabel*> _values;
    QHash<QString, Dot*> _dots;
    QHash<QString, QLabel*> _captions;
};

// A large reading: an upper-case caption over the value and its unit.
class Metric : public QFrame {
    Q_OBJECT
public:
    Metric(QWidget* parent, const QString& caption, const QString& unit = {});

    // The value's text and its role by kind; the unit changes only when one is given.
    void set(const QString& text, const QString& kind = "muted",
             const std::optional<QString>& unit = std::nullopt);
    // "—" in "muted"; the unit stays.
    void blank();

    // The value role for a kind: `Big`, `BigGood`, `BigWarn` or `BigBad`.
    static QString role_for(const QString& kind);

    QLabel* caption() const { return _caption; }
    QLabel* value() const { return _value; }
    QLabel* unit() const { return _unit; }

private:
    QLabel* _caption;
    QLabel* _value;
    QLabel* _unit;
};

// Metrics addressed by key, `per_row` to a row.
class MetricGrid : public QFrame {
    Q_OBJECT
public:
    struct Item {
        QString key;
        QString caption;
        QString unit;
    };

    MetricGrid(QWidget* parent, const QList<Item>& items, int per_row = 4);

    // Passed to the key's metric; unknown keys are ignored.
    void set(const QString& key, const QString& text, const QString& kind = "muted",
             const std::optional<QString>& unit = std::nullopt);
    void blank();

    Metric* metric(const QString& key) const { return _metrics.value(key); }

private:
    QHash<QString, Metric*> _metrics;
    QList<Metric*> _order;
};

// A one-press choice among options. Pressing reports the choice and changes nothing on screen:
// the owner shows what took with `set`.
class Segment : public QFrame {
    Q_OBJECT
public:
    using Options = QList<QPair<QString, QString>>; // (label, value)

    Segment(QWidget* parent, const Options& options,
            std::function<void(const QString&)> on_pick = {});

    // Remembers `value`; its button turns `SegOn`, every other `Seg`.
    void set(const QString& value);
    // The value last given to `set`, absent until then.
    std::optional<QString> get() const { return _value; }

    QPushButton* button(const QString& value) const { return _buttons.value(value); }

Q_SIGNALS:
    void picked(const QString& value);

private:
    QHash<QString, QPushButton*> _buttons;
    std::optional<QString> _value;
    std::function<void(const QString&)> _on_pick;
};

// A vertically scrolling page area. `area` is what the page places; `content` (a plain widget
// with an empty QVBoxLayout) takes the page's cards and always spans the area's width.
struct Scroll {
    QScrollArea* area;
    QWidget* content;
};

// Makes a scroll area and registers it with the application's wheel routing: a wheel event over
// its content scrolls it by one unit (a tenth of the visible height), even over a slider,
// drop-down or spin box inside it, whose value then stays as it was.
Scroll scrollable(QWidget* parent);

// The scroll area that a wheel event over `w` scrolls: the first registered area whose content
// holds `w`; nullptr when none does.
QScrollArea* scroller_for(const QWidget* w);

// A `PanelMuted` note wrapped at 560 design pixels; not placed.
QLabel* hint(QWidget* parent, const QString& text);

// Enables or disables `w`. A control disabled while it holds the keyboard
// focus would pass it on to the next one, and a scroll area would scroll
// there: the focus goes to `rest` (else `w`'s parent) instead, in place.
void set_enabled_in_place(QWidget* w, bool enabled, QWidget* rest = nullptr);

// A monospaced, unwrapped text area `lines` lines high; not placed.
QPlainTextEdit* mono_text(QWidget* parent, int lines = 16);

} // namespace widgets
