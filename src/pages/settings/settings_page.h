// The board's own settings, explained and changed one at a time.
#pragma once

#include "page.h"

#include <QList>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace widgets {
class Card;
}

namespace pages {

class SettingRow;

// The tool's words for a group of settings: card title, card note, sub-heading.
struct GroupCopy {
    QString title;
    QString note;
    QString heading;
    bool ours = true; // false: the title is the board's key for a group the tool does not know
};
// The copy for `group`, in the window's language; a group the tool does not know is titled
// with its own key.
GroupCopy group_copy(const QString& group);

class SettingsPage : public Page {
    Q_OBJECT
public:
    using Page::Page;
    QString title() const override { return QStringLiteral("Settings"); }
    QString label() const override { return tr("Settings"); }
    bool wants_io() const override { return false; }
    bool needs_board() const override { return true; }

    void on_connect(const ctl::Identity& identity) override;
    void on_disconnect() override;
    void on_shown() override;

    // Asks the board for its settings and lays the page out again from the answer.
    void reload();

    // The page's settings (those without an owner), in the board's order.
    const QList<ctl::Setting>& settings() const { return _settings; }
    QList<widgets::Card*> cards() const;
    QList<SettingRow*> rows() const;
    SettingRow* row(const QString& path) const;
    QLabel* empty_line() const { return _empty; }
    // The service card's parts; nullptr while there is no service card.
    QPushButton* service_button() const { return _service_button; }
    QWidget* service_holder() const { return _service_holder; }
    bool service_open() const { return _service_open; }
    void toggle_service();
    bool builds_late() const override { return true; }

protected:
    void build() override;
    void on_built() override;

private:
    void _loaded(const QList<ctl::Setting>& all);
    void _show_failed();
    void _clear();
    widgets::Card* _add_card(const QString& title, const QString& note);
    void _build_service(const QList<ctl::Setting>& service);

    // Where the user was, kept across a reconnect (a restart, a cable
    // wiggle): the rows are built anew, the place on the page is not lost.
    struct Place {
        int scroll = 0;
        QString focused; // the path of the row that held the focus
    };
    void _remember();
    void _restore();
    std::optional<Place> _place;
    QScrollArea* _area = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _column = nullptr;
    QLabel* _empty = nullptr;
    QList<QPointer<widgets::Card>> _cards;
    QList<ctl::Setting> _settings;
    // A list that came while the page had no widgets yet, drawn at its first showing.
    std::optional<QList<ctl::Setting>> _unshown;
    QPushButton* _service_button = nullptr;
    QWidget* _service_holder = nullptr;
    bool _service_open = false;
    // Bumped on every load and disconnect, so a list that comes back late is dropped.
    quint64 _generation = 0;
    // Why the last load failed; the page says so and asks again when next shown.
    std::optional<QString> _load_failed;
};

} // namespace pages
