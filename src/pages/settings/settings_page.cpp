/*
 * Draws the board's settings as cards of rows and builds them anew from each list the board sends.
 * reload() asks for the list and _loaded() receives it; a generation number, raised by each load
 * and disconnect, drops answers that arrive too late. A list or failure that comes before the page
 * has widgets is kept and drawn by on_built(). Around a rebuild, _remember() notes the scroll
 * position and focused row, _clear() deletes the cards, and _restore() puts the user back, so
 * these three must run in that order.
 */
#include "settings_page.h"

#include "dpi.h"
#include "setting_row.h"
#include "theme.h"
#include "widgets.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace pages {

namespace {

// How long a place on the page waits for the rebuilt rows to reach it.
constexpr int RESTORE_WAIT_MS = 1000;

// Puts widgets one under the other in a grid, each spanning its width, with a gap below.
class Stack {
public:
    explicit Stack(QGridLayout* grid) : _grid(grid) {}
    // Each call uses two grid rows, one for the widget and one for its gap: the first widget lands
    // in row 0 with its gap in row 1, the second in rows 2 and 3. Code that adds to the same grid
    // by hand has to count from there.
    void add(QWidget* w, int below) {
        _grid->addWidget(w, _row++, 0, 1, 2);
        _grid->addItem(new QSpacerItem(0, below, QSizePolicy::Minimum, QSizePolicy::Fixed), _row++,
                       0);
    }

private:
    QGridLayout* _grid;
    int _row = 0;
};

} // namespace

// Finds the words by the board's key: "gearbox" gives the title "Shifter" and a sub-heading, while
// an unknown key such as "foo" comes back as its own title with no note and `ours` false. The
// table is built once and holds English; translation happens on each call, so a later call follows
// a changed language.
GroupCopy group_copy(const QString& group) {
    // In English, as marked for translation; the copy is given in the window's language.
    static const QHash<QString, GroupCopy> GROUPS = {
        {"controls",
         {QT_TRANSLATE_NOOP("pages::SettingsPage", "Controls"),
          QT_TRANSLATE_NOOP(
              "pages::SettingsPage",
              "Where every button on the rig goes. Default shares them out — your dashboard gets "
              "the ones it can actually drive, the ones marked for sound stay sound, and "
              "everything left over is a button a game can bind. Game sends the lot to the PC "
              "instead, which is what a game's own binding screen needs."),
          {}}},
        {"gearbox",
         {QT_TRANSLATE_NOOP("pages::SettingsPage", "Shifter"),
          QT_TRANSLATE_NOOP("pages::SettingsPage",
                            "Your lever, as a universal selector. Every position leaves the board "
                            "as an ordinary gamepad button, so it works in any game — one that "
                            "models a gearbox and one that does not."),
          QT_TRANSLATE_NOOP("pages::SettingsPage", "Gearbox simulation")}},
        {"power",
         {QT_TRANSLATE_NOOP("pages::SettingsPage", "Power"),
          QT_TRANSLATE_NOOP("pages::SettingsPage",
                            "When the rig switches itself off. It always follows the game: the "
                            "rails come up on the first telemetry line and go down thirty seconds "
                            "after the last. The only question is whether a control plugged into "
                            "the connector keeps it awake in between."),
          {}}},
        {"board",
         {QT_TRANSLATE_NOOP("pages::SettingsPage", "The unit itself"),
          QT_TRANSLATE_NOOP("pages::SettingsPage",
                            "Facts about this hardware, written once when it was built."),
          {}}},
    };
    const auto it = GROUPS.constFind(group);
    if (it == GROUPS.constEnd())
        return GroupCopy{group, {}, {}, false};
    // The English text is itself the lookup key, so it must match the marked literal exactly. An
    // empty piece means there is none and skips the lookup, which keeps the caller's isEmpty()
    // test on the heading valid.
    const auto said = [](const QString& text) {
        return text.isEmpty()
                   ? text
                   : QCoreApplication::translate("pages::SettingsPage", text.toUtf8().constData());
    };
    return GroupCopy{said(it->title), said(it->note), said(it->heading), true};
}

// The column holds the message line, then the content widget, then a stretch that keeps short
// content at the top. Cards go into the content widget alone, so rebuilding them never disturbs
// the other two.
void SettingsPage::build() {
    const auto scroll = widgets::scrollable(this);
    _area = scroll.area;
    layout()->addWidget(scroll.area);
    _column = static_cast<QVBoxLayout*>(scroll.content->layout());
    _empty = new QLabel(scroll.content);
    // The line can carry an error text, which must be shown as it is and not read as markup.
    _empty->setTextFormat(Qt::PlainText);
    theme::set_role(_empty, "Muted");
    _empty->hide();
    _column->addWidget(_empty);
    _content = new QWidget(scroll.content);
    _content->setLayout(new QVBoxLayout());
    _content->layout()->setContentsMargins(0, 0, 0, 0);
    _content->layout()->setSpacing(0);
    _column->addWidget(_content);
    _column->addStretch(1);
}

void SettingsPage::on_connect(const ctl::Identity&) {
    reload();
}

// May run before the page is built: _remember() and _clear() then find no cards, and the early
// return keeps clear of the missing label. Dropping the parked list and failure stops a late first
// showing from drawing what belonged to the ended connection.
void SettingsPage::on_disconnect() {
    // An answer still on its way now carries an older number and is ignored when it arrives.
    ++_generation;
    // Has to come before _clear(), because the place is read from the rows that are about to be
    // deleted.
    _remember();
    _clear();
    _settings.clear();
    _unshown.reset();
    _load_failed.reset();
    if (!built())
        return;
    _empty->clear();
    _empty->hide();
}

// Both can be set when a reload failed after a list had been parked. The list wins, and _loaded()
// then drops the failure.
void SettingsPage::on_built() {
    // The parked list is taken out before it is drawn; the temporary lives until _loaded()
    // returns, so the reference passed in stays valid.
    if (_unshown)
        _loaded(*std::exchange(_unshown, std::nullopt));
    else if (_load_failed)
        _show_failed();
}

// Repeats a load only after a failure, and only with the link open and not held by the console.
// The failure stays set until a list arrives, so each further showing tries again.
void SettingsPage::on_shown() {
    if (_load_failed && link().is_open() && !link().console_holds())
        reload();
}

// Callers make sure _load_failed holds a text. With settings already listed the message is not
// drawn, since the earlier rows are still there to use.
void SettingsPage::_show_failed() {
    if (!built() || !_settings.isEmpty())
        return;
    _empty->setText(*_load_failed);
    _empty->show();
}

// With two loads out, say numbers 4 and 5, the answer to 4 finds _generation at 5 and is dropped,
// whichever comes back first.
void SettingsPage::reload() {
    const quint64 gen = ++_generation;
    // Becomes null if the page is destroyed while the request is out, so the callbacks test it
    // before they touch any member.
    QPointer<SettingsPage> self(this);
    // The link is fetched here so that the job captures just this pointer and does not reach
    // through the page.
    auto* lk = &link();
    // A failure goes to the message line and leaves the page as it was, saying so.
    call([lk] { return ctl::rows_as<ctl::Setting>(lk->demand(ctl::verb::CFG_LIST).rows); },
         [self, gen](const QList<ctl::Setting>& all) {
             if (self && gen == self->_generation)
                 self->_loaded(all);
         },
         [self, gen](const std::exception& e) {
             if (!self || gen != self->_generation)
                 return;
             const QString error = first_line(QString::fromUtf8(e.what()));
             // Stored even when rows are on the page and nothing is drawn, because on_shown() uses
             // it as the sign to ask again.
             self->_load_failed = tr("The settings could not be read (%1). They are "
                                     "asked for again when this page is shown.")
                                      .arg(error);
             self->say(error, theme::BAD);
             self->_show_failed();
         });
}

// Deleting a wrapper deletes its card with the rows inside it. The service button and holder live
// in such a card, so their pointers are reset here and the public getters return null until a new
// service card is built.
void SettingsPage::_clear() {
    // Each card sits in a wrapper that carries its gap; the wrapper goes with it.
    for (const auto& c : _cards)
        if (c)
            delete c->parentWidget();
    _cards.clear();
    _service_button = nullptr;
    _service_holder = nullptr;
    _service_open = false;
}

// Cards are appended in the order they are drawn, and cards() and rows() report them in that
// order. The caller fills the returned card; the wrapper, not the card, is what _clear() deletes.
widgets::Card* SettingsPage::_add_card(const QString& title, const QString& note) {
    auto* card = new widgets::Card(_content, title, note);
    auto* col = static_cast<QVBoxLayout*>(_content->layout());
    // Each card with its gap below, in one wrapper, so a reload removes both.
    auto* wrap = new QWidget(_content);
    auto* box = new QVBoxLayout(wrap);
    box->setContentsMargins(0, 0, 0, dpi::pad(12));
    box->setSpacing(0);
    card->setParent(wrap);
    box->addWidget(card);
    col->addWidget(wrap);
    _cards.append(card);
    return card;
}

// Works in two steps: the list of settings is updated at once, so settings() is right even before
// the page has widgets, and the cards are drawn only when there is a page to draw on.
void SettingsPage::_loaded(const QList<ctl::Setting>& all) {
    _load_failed.reset();
    // Settings that belong to a fitted part are drawn under that part on My setup.
    _settings.clear();
    for (const auto& s : all)
        if (s.owner.isEmpty())
            _settings.append(s);
    if (!built()) {
        // The unfiltered list is parked because on_built() passes it through this function again,
        // which repeats the owner filter.
        _unshown = all;
        return;
    }

    // After a disconnect there are no cards left, so this call changes nothing and the place noted
    // then survives for _restore().
    _remember();
    _clear();
    // Returns before _restore(), so a remembered place is kept for a later list that has settings
    // to show.
    if (_settings.isEmpty()) {
        _empty->setText(tr("This firmware has no settings of its own."));
        _empty->show();
        return;
    }
    _empty->clear();
    _empty->hide();

    QList<ctl::Setting> ordinary;
    QList<ctl::Setting> service;
    for (const auto& s : _settings)
        (s.service ? service : ordinary).append(s);

    // Cards follow the first appearance of each group. Settings in groups power, controls, power
    // give two cards, Power then Controls, with both power rows in the first.
    QStringList groups;
    for (const auto& s : ordinary)
        if (!groups.contains(s.group))
            groups.append(s.group);

    for (const QString& g : groups) {
        const GroupCopy copy = group_copy(g);
        auto* card = _add_card(copy.title, copy.note);
        // A group the tool has no words for goes by the board's own key.
        if (!copy.ours)
            card->title()->setProperty("their_words", true);
        Stack stack(card->grid());
        if (!copy.heading.isEmpty()) {
            auto* heading = new QLabel(copy.heading.toUpper(), card->body());
            heading->setTextFormat(Qt::PlainText);
            theme::set_role(heading, "Caption");
            stack.add(heading, dpi::pad(12));
        }
        for (const auto& s : ordinary)
            if (s.group == g)
                stack.add(new SettingRow(card->body(), *this, s), dpi::pad(18));
    }
    // Service settings share one card at the end, whatever their group, and are left out of the
    // group cards above.
    if (!service.isEmpty())
        _build_service(service);
    _restore();
}

// Without cards it leaves an earlier place alone. Otherwise it replaces the whole place, so a
// focus noted before is forgotten when no row holds it now.
void SettingsPage::_remember() {
    if (!_area || _cards.isEmpty())
        return;
    Place place;
    place.scroll = _area->verticalScrollBar()->value();
    // The focus usually sits on a control inside a row, so the search climbs through the parents
    // to the nearest row. That row may belong to another page, hence the ancestor test before its
    // path is taken.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* r = qobject_cast<SettingRow*>(w)) {
            if (isAncestorOf(r))
                place.focused = r->setting().path();
            break;
        }
    _place = place;
}

void SettingsPage::_restore() {
    if (!_place)
        return;
    // Taking the place out makes it good for one rebuild; a later one needs a fresh _remember().
    const Place place = *std::exchange(_place, std::nullopt);
    // The old row is gone, so its successor is found by path. If the board no longer lists that
    // setting, the focus is left alone and only the scroll position is restored.
    if (SettingRow* r = place.focused.isEmpty() ? nullptr : row(place.focused)) {
        // The row's own control, as Tab would reach it.
        for (auto* w : r->findChildren<QWidget*>())
            if (w->focusPolicy() & Qt::TabFocus) {
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    }
    // The scroll range grows as the new rows are laid out: the place is taken
    // back once it is in range, or given up on after a moment.
    QScrollBar* bar = _area->verticalScrollBar();
    const int scroll = place.scroll;
    // A scroll bar clamps its value to its maximum, so setting it too early would lose the place.
    // With 800 wanted and a maximum of 300, the code waits: a change to 650 is ignored, a change
    // to 900 sets 800 and ends the wait.
    if (bar->maximum() >= scroll) {
        bar->setValue(scroll);
        return;
    }
    // The handle exists only once connect() has returned, yet both the slot and the timer need it
    // to disconnect, so they share it through a pointer.
    auto wait = std::make_shared<QMetaObject::Connection>();
    *wait = connect(bar, &QScrollBar::rangeChanged, this, [bar, scroll, wait](int, int max) {
        if (max < scroll)
            return;
        bar->setValue(scroll);
        QObject::disconnect(*wait);
    });
    // Without this end to the wait, a much later growth of the page would pull the user back to
    // the old place. Disconnecting a second time does nothing.
    QTimer::singleShot(RESTORE_WAIT_MS, this, [wait] { QObject::disconnect(*wait); });
}

void SettingsPage::_build_service(const QList<ctl::Setting>& service) {
    auto* card =
        _add_card(tr("Service"), tr("Settings that say what this hardware IS, not how you "
                                    "want it to behave. The board already knows the answers "
                                    "and they are correct on every unit we ship."));
    Stack stack(card->grid());
    stack.add(new widgets::Wrapped(card->body(), QStringLiteral("PanelMuted"),
                                   tr("Changing one of these can make a working board behave "
                                      "like a broken one — and not straight away, which is what "
                                      "makes it hard to connect back to this screen. Nothing "
                                      "here needs setting unless we have asked you to."),
                                   dpi::pad(620)),
              dpi::pad(12));

    _service_button = new QPushButton(tr("Show service settings"), card->body());
    _service_button->setObjectName(QStringLiteral("service"));
    // Row 2 because the warning above took row 0 and its gap row 1; the holder follows in row 3.
    card->grid()->addWidget(_service_button, 2, 0, Qt::AlignLeft);

    // The rows exist from the start; only the holder is hidden.
    _service_holder = new QFrame(card->body());
    theme::set_role(_service_holder, "Panel");
    auto* grid = new QGridLayout(_service_holder);
    // The gap under the button belongs to the holder, so it goes when the holder hides.
    grid->setContentsMargins(0, dpi::pad(16), 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    Stack rows(grid);
    for (const auto& s : service)
        rows.add(new SettingRow(_service_holder, *this, s), dpi::pad(18));
    card->grid()->addWidget(_service_holder, 3, 0, 1, 2);
    // Each rebuild starts with the service rows hidden, even if they were open before, and the
    // button's text is created to match.
    _service_holder->hide();
    _service_open = false;
    connect(_service_button, &QPushButton::clicked, this, &SettingsPage::toggle_service);
}

// Public, so it can be called while there is no service card; it then does nothing. The flag, the
// holder and the button text change together here.
void SettingsPage::toggle_service() {
    if (_service_holder == nullptr)
        return;
    _service_open = !_service_open;
    _service_holder->setVisible(_service_open);
    _service_button->setText(_service_open ? tr("Hide service settings")
                                           : tr("Show service settings"));
}

QList<widgets::Card*> SettingsPage::cards() const {
    QList<widgets::Card*> out;
    for (const auto& c : _cards)
        if (c)
            out.append(c.data());
    return out;
}

// The search goes through all levels below a card, so service rows are included even while their
// holder is hidden.
QList<SettingRow*> SettingsPage::rows() const {
    QList<SettingRow*> out;
    for (auto* c : cards())
        out.append(c->findChildren<SettingRow*>());
    return out;
}

// Returns nullptr for an unknown path, and also before the page is built or after a disconnect,
// when there are no rows.
SettingRow* SettingsPage::row(const QString& path) const {
    for (auto* r : rows())
        if (r->setting().path() == path)
            return r;
    return nullptr;
}

} // namespace pages
