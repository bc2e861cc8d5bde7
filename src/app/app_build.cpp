// The window's furniture: the rail, the bars, the gate, the pages' places and the keys.
#include "app.h"

#include "dpi.h"
#include "rail.h"
#include "theme.h"
#include "version.h"
#include "widgets.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {
using theme::MUTED;

// Connect turns into Cancel (and a quick greeting into Disconnect) at the
// first click, so the second click of a double-click would undo the first:
// on these buttons it is no click at all.
// The least width that fits each of `texts`, so a button that changes its
// words keeps its size.
void steady_width(QPushButton* b, const QStringList& texts) {
    b->ensurePolished();
    const QString now = b->text();
    int widest = 0;
    for (const auto& t : texts) {
        b->setText(t);
        widest = std::max(widest, b->sizeHint().width());
    }
    b->setText(now);
    b->setMinimumWidth(widest);
}

// The top bar on two lines, the board's name above the port and its buttons,
// once one line would leave the name too little room: a narrow window, a
// large text size. The board's line is cut with "…" before that. Only the
// width decides, never the words shown, so connecting does not move Connect.
class TwoLines : public QObject {
public:
    TwoLines(QObject* parent, QBoxLayout* row, QLayout* ctrl)
        : QObject(parent), _row(row), _ctrl(ctrl) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            const auto* bar = static_cast<QWidget*>(watched);
            const QMargins m = _row->contentsMargins();
            const int need = m.left() + dpi::px(NAME_ROOM) + dpi::px(GAP) +
                             _ctrl->sizeHint().width() + m.right();
            const bool two = bar->width() < need;
            const auto dir = two ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
            if (_row->direction() != dir) {
                _row->setDirection(dir);
                _row->setSpacing(two ? SPACING : 0);
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Design pixels: the least the board's name and line get beside the controls.
    static constexpr int NAME_ROOM = 240;
    static constexpr int GAP = 24;
    static constexpr int SPACING = 8;

private:
    QBoxLayout* _row;
    QLayout* _ctrl;
};

class SingleClicks : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::MouseButtonDblClick || QObject::eventFilter(watched, event);
    }
};

// The top and the action bar: a `Bar` frame with one row, 22 design pixels in from each side.
QHBoxLayout* bar_row(QFrame* bar, int vpad) {
    theme::set_role(bar, "Bar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(22, vpad, 22, vpad);
    row->setSpacing(0);
    return row;
}
} // namespace

void App::_load_icons() {
    QIcon icon;
    for (const int size : {256, 48, 32, 16}) {
        QPixmap pm;
        if (!pm.load(QDir(_seams.assets_dir).filePath(QStringLiteral("voren-%1.png").arg(size))))
            return; // one missing image: keep the toolkit's default icon
        icon.addPixmap(pm);
    }
    setWindowIcon(icon);
    // Dialogs made later take the application's icon.
    QApplication::setWindowIcon(icon);
}

void App::_show_logo() {
    const QPixmap pm =
        theme::logo(_seams.assets_dir, dpi::SCALE * devicePixelRatioF(), _theme->colour("text"));
    if (!pm.isNull()) {
        _logo->setPixmap(pm);
        theme::set_role(_logo, "Bar");
    } else {
        _logo->setText(QStringLiteral("VOREN"));
        theme::set_role(_logo, "Brand");
    }
}

void App::_build_rail(QWidget* parent) {
    auto* rail = new QFrame(parent);
    theme::set_role(rail, "Rail");
    auto* col = new QVBoxLayout(rail);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* head = new QFrame(rail);
    theme::set_role(head, "Rail");
    auto* hv = new QVBoxLayout(head);
    hv->setContentsMargins(18, 18, 18, 20);
    hv->setSpacing(0);
    _logo = new QLabel(head);
    _show_logo();
    _logo->setObjectName(QStringLiteral("logo"));
    _logo->setAccessibleName(QStringLiteral("VOREN Link %1").arg(version::VERSION));
    hv->addWidget(_logo, 0, Qt::AlignLeft);
    hv->addSpacing(6);
    auto* ver = new QLabel(QStringLiteral("Link %1").arg(version::VERSION), head);
    theme::set_role(ver, "BarMuted");
    hv->addWidget(ver, 0, Qt::AlignLeft);
    col->addWidget(head);

    rail->setObjectName(QStringLiteral("rail"));
    static_cast<QGridLayout*>(parent->layout())->addWidget(rail, 0, 0, 3, 1);
}

QWidget* App::_build_top_bar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    auto* row = bar_row(bar, 14);

    auto* lines = new QVBoxLayout();
    lines->setSpacing(0);
    _ident_line = new QLabel(tr("No board"), bar);
    theme::set_role(_ident_line, "BarTitle");
    _ident_sub = new ElidedLabel(bar);
    _ident_sub->setObjectName(QStringLiteral("ident_sub"));
    theme::set_role(_ident_sub, "BarMuted");
    _ident_sub->set_full(tr("Choose a port and connect"));
    // The serial number is what support asks for: it can be copied whole.
    _copy_uid = new QAction(tr("Copy the serial number"), _ident_sub);
    _copy_uid->setEnabled(false);
    connect(_copy_uid, &QAction::triggered, this, [this] {
        if (_identity)
            QGuiApplication::clipboard()->setText(_identity->uid);
    });
    _ident_sub->addAction(_copy_uid);
    _ident_sub->setContextMenuPolicy(Qt::ActionsContextMenu);
    lines->addWidget(_ident_line);
    lines->addWidget(_ident_sub);
    row->addLayout(lines, 1);
    auto* ctrl = new QHBoxLayout();
    ctrl->setSpacing(0);
    row->addLayout(ctrl);
    row->setAlignment(ctrl, Qt::AlignLeft | Qt::AlignVCenter);

    _state_dot = new widgets::Dot(bar, MUTED);
    _state_dot->setObjectName(QStringLiteral("state_dot"));
    _state_dot->setAccessibleDescription(tr("Connection state"));
    ctrl->addWidget(_state_dot, 0, Qt::AlignVCenter);
    ctrl->addSpacing(10);
    _port_box = new ElidedCombo(bar);
    _port_box->setObjectName(QStringLiteral("port_box"));
    _port_box->setEditable(false);
    _port_box->setMinimumContentsLength(30);
    _port_box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _port_box->setAccessibleName(tr("Serial port"));
    _port_box->setAccessibleDescription(tr("The port the board is on"));
    _port_box->setPlaceholderText(tr("Choose a port"));
    // The system's names for its ports.
    _port_box->setProperty("their_words", true);
    connect(_port_box, &QComboBox::activated, this, [this] {
        _port_picked = true;
        _port_chosen();
    });
    ctrl->addWidget(_port_box, 0, Qt::AlignVCenter);
    ctrl->addSpacing(8);
    _rescan_btn = new QPushButton(tr("Rescan"), bar);
    _rescan_btn->setObjectName(QStringLiteral("rescan"));
    _rescan_btn->setToolTip(tr("Look for serial ports again (F5)"));
    _rescan_btn->setAccessibleName(tr("Rescan"));
    _rescan_btn->setAccessibleDescription(tr("Looks for serial ports again (F5)"));
    connect(_rescan_btn, &QPushButton::clicked, this, &App::refresh_ports);
    ctrl->addWidget(_rescan_btn, 0, Qt::AlignVCenter);
    ctrl->addSpacing(8);
    _connect_btn = new QPushButton(tr("Connect"), bar);
    _connect_btn->setObjectName(QStringLiteral("connect"));
    theme::set_role(_connect_btn, "Accent");
    connect(_connect_btn, &QPushButton::clicked, this, &App::toggle);
    _connect_btn->installEventFilter(new SingleClicks(_connect_btn));
    // As wide as its widest words, so turning into Cancel moves nothing beside it.
    steady_width(_connect_btn, {tr("Connect"), tr("Disconnect"), tr("Cancel")});
    ctrl->addWidget(_connect_btn, 0, Qt::AlignVCenter);
    _set_connect_button(false);
    ctrl->addSpacing(8);

    // Where a user in trouble looks first.
    _help_btn = new QToolButton(bar);
    _help_btn->setObjectName(QStringLiteral("help"));
    _help_btn->setText(tr("Help"));
    _help_btn->setAccessibleName(tr("Help"));
    _help_btn->setToolTip(tr("The support report and the message history (F1)"));
    _help_btn->setFocusPolicy(Qt::StrongFocus);
    _help_btn->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_help_btn);
    menu->setObjectName(QStringLiteral("help_menu"));
    auto* report = menu->addAction(tr("Save a support report…"));
    report->setObjectName(QStringLiteral("help_report"));
    connect(report, &QAction::triggered, this, &App::save_support_report);
    auto* checks = menu->addAction(why_text());
    checks->setObjectName(QStringLiteral("help_why"));
    connect(checks, &QAction::triggered, this, &App::why);
    auto* history = menu->addAction(tr("Message history"));
    connect(history, &QAction::triggered, this, [this] { _toast->show_history(); });
    _help_btn->setMenu(menu);
    ctrl->addWidget(_help_btn, 0, Qt::AlignVCenter);
    bar->installEventFilter(new TwoLines(bar, row, ctrl));
    return bar;
}

QWidget* App::_build_action_bar(QWidget* parent) {
    auto* bar = new QFrame(parent);
    auto* row = bar_row(bar, 12);
    _toast = new widgets::Toast(bar);
    row->addWidget(_toast, 1);
    row->addSpacing(12);
    _save_btn = new QPushButton(tr("Save"), bar);
    _save_btn->setObjectName(QStringLiteral("save"));
    _save_btn->setAccessibleName(tr("Save"));
    connect(_save_btn, &QPushButton::clicked, this, [this] { save(false); });
    row->addWidget(_save_btn);
    row->addSpacing(8);
    _restart_btn = new QPushButton(tr("Save and restart"), bar);
    _restart_btn->setObjectName(QStringLiteral("save_restart"));
    connect(_restart_btn, &QPushButton::clicked, this, [this] { save(true); });
    row->addWidget(_restart_btn);
    return bar;
}

QWidget* App::_build_gate(QWidget* parent) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("gate"));
    auto* outer = new QGridLayout(holder);
    auto* card = new QFrame(holder);
    theme::set_role(card, "Card");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(34, 30, 34, 30);
    col->setSpacing(0);
    // The words depend on whether a board of ours is listed: _port_chosen writes them.
    auto* title = new QLabel(card);
    title->setObjectName(QStringLiteral("gate_title"));
    _gate_title = title;
    theme::set_role(title, "BarTitle");
    col->addWidget(title);
    col->addSpacing(8);
    auto* note = new QLabel(card);
    _gate_note = note;
    theme::set_role(note, "PanelMuted");
    note->setWordWrap(true);
    note->setFixedWidth(460);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(note);
    col->addSpacing(16);
    auto* btn = new QPushButton(tr("Connect"), card);
    btn->setObjectName(QStringLiteral("gate_connect"));
    btn->setAccessibleDescription(tr("Connects to the board on the chosen port"));
    theme::set_role(btn, "Accent");
    connect(btn, &QPushButton::clicked, this, &App::toggle);
    btn->installEventFilter(new SingleClicks(btn));
    _gate_connect = btn;
    auto* why = new QPushButton(why_text(), card);
    _gate_why = why;
    why->setObjectName(QStringLiteral("gate_why"));
    why->setAccessibleDescription(
        tr("Checks the ports, the permissions, the board's answer and the settings"));
    connect(why, &QPushButton::clicked, this, &App::why);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(btn);
    buttons->addWidget(why);
    buttons->addStretch(1);
    col->addLayout(buttons);
    outer->addWidget(card, 0, 0, Qt::AlignCenter);
    return holder;
}

void App::_add_page(pages::Page* page) {
    // The page shown at start is built now, and so is any page whose hooks need its widgets;
    // the others build when first opened.
    if (_pages.isEmpty() || !page->builds_late())
        page->setup();
    else
        page->setup_later();
    _pages.append(page);
    _by_title.insert(page->title(), page);
    _page_stack->addWidget(page);
    auto* rail = findChild<QFrame*>(QStringLiteral("rail"));
    auto* item = new RailItem(page->title(), page->label(), *_theme, rail);
    connect(item, &RailItem::clicked, this, &App::select);
    static_cast<QVBoxLayout*>(rail->layout())->addWidget(item);
    _rail_items.append(item);
    if (_pages.size() == 7)
        static_cast<QVBoxLayout*>(rail->layout())->addStretch(1);
}

void App::_rail_after(const QString& title, const QString& anchor_title) {
    RailItem* moved = nullptr;
    RailItem* anchor = nullptr;
    for (auto* item : _rail_items) {
        if (item->title() == title)
            moved = item;
        else if (item->title() == anchor_title)
            anchor = item;
    }
    if (!moved || !anchor)
        return;
    auto* col = static_cast<QVBoxLayout*>(moved->parentWidget()->layout());
    col->removeWidget(moved);
    col->insertWidget(col->indexOf(anchor) + 1, moved);
    _rail_items.move(_rail_items.indexOf(moved), _rail_items.indexOf(anchor) + 1);
    // Tab walks the rail as it is drawn.
    for (int i = 1; i < _rail_items.size(); ++i)
        setTabOrder(_rail_items[i - 1], _rail_items[i]);
}

// Widgets made after the window (a page built late, rows drawn from a load) join the end of its
// tab chain, behind the action bar. The page in front moves its own to just after the rail each
// time it is shown, so Tab goes rail, page, actions.
void App::_tab_after_rail(pages::Page* page) {
    QList<QWidget*> mine;
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        // setTabOrder leaves alone a widget that never takes focus.
        if (page->isAncestorOf(w) && w->focusPolicy() != Qt::NoFocus)
            mine.append(w);
    }
    QWidget* prev = _rail_items.last();
    for (QWidget* w : mine) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

void App::_build_shortcuts() {
    // Numbered as the rail reads from the top, once the rail has its order.
    for (int i = 0; i < _rail_items.size(); ++i) {
        RailItem* item = _rail_items.at(i);
        const QString title = item->title();
        const QKeySequence keys(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
        const QString shown = keys.toString(QKeySequence::NativeText);
        item->setToolTip(tr("%1 (%2)").arg(item->label(), shown));
        item->setAccessibleDescription(tr("Shows the %1 page (%2)").arg(item->label(), shown));
        auto* key = new QShortcut(keys, this);
        connect(key, &QShortcut::activated, this, [this, title] { select(title); });
    }
    auto* save_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    connect(save_key, &QShortcut::activated, this, [this] { save(false); });
    auto* help_key = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help_key, &QShortcut::activated, _help_btn, &QToolButton::showMenu);
    auto* rescan_key = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(rescan_key, &QShortcut::activated, this, [this] {
        if (!_link.is_open() && !_attempt)
            refresh_ports();
    });
}

} // namespace app
