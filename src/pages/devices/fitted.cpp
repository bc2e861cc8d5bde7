/*
 * Draws one car part as a framed row and turns its buttons into requests to the page. The
 * constructor lays out everything that is fixed for the part from its copy of the device, and
 * leaves the state, the groups, the clashes and the owned controls blank or hidden. Those are
 * filled in afterwards by separate calls, which can be repeated on the same row as new readings
 * arrive. The pair switch and the Remove button change nothing in the row themselves: both go
 * through the page's `pick`.
 */
#include "fitted.h"

#include "devices_page.h"
#include "dpi.h"
#include "knob_params.h"
#include "setting_row.h"
#include "slot_row.h"
#include "theme.h"
#include "widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pages {

namespace {

struct Look {
    QString dot;
    QString role;
};

// Matches the untranslated state word. "ready" and any word not listed here fall through to the
// muted look.
Look look_of(const QString& word) {
    if (word == QLatin1String("online"))
        return {QStringLiteral("good"), QStringLiteral("PanelGood")};
    if (word == QLatin1String("no answer"))
        return {QStringLiteral("bad"), QStringLiteral("PanelBad")};
    if (word == QLatin1String("restart to use"))
        return {QStringLiteral("warn"), QStringLiteral("PanelWarn")};
    return {QStringLiteral("muted"), QStringLiteral("PanelMuted")};
}

// The state words of `state_of`, as the row shows them; another word is shown as it is.
const char* const STATES[] = {
    QT_TRANSLATE_NOOP("pages::Fitted", "online"),
    QT_TRANSLATE_NOOP("pages::Fitted", "no answer"),
    QT_TRANSLATE_NOOP("pages::Fitted", "restart to use"),
    QT_TRANSLATE_NOOP("pages::Fitted", "ready"),
};

} // namespace

Fitted::Fitted(QWidget* parent, DevicesPage& page, const ctl::Device& dev)
    : QFrame(parent), _page(page), _dev(dev) {
    theme::set_role(this, "Panel");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(1, 1);

    _dot = new widgets::Dot(this, QStringLiteral("muted"));
    auto* dot_box = new QVBoxLayout();
    dot_box->setContentsMargins(0, dpi::pad(4), dpi::pad(12), 0);
    dot_box->addWidget(_dot);
    dot_box->addStretch(1);
    // The dot spans both text lines, and the stretch under it holds it level with the first one.
    grid->addLayout(dot_box, 0, 0, 2, 1);

    auto* line1 = new QHBoxLayout();
    line1->setSpacing(0);
    // The board's name for the part.
    auto* name = slots::label(this, "Head", dev.name);
    name->setProperty("their_words", true);
    line1->addWidget(name);
    line1->addWidget(slots::label(this, "PanelMuted",
                                  QStringLiteral("   ") +
                                      tr("%1 · id %2").arg(class_name(dev.cls_)).arg(dev.id)));
    line1->addStretch(1);
    grid->addLayout(line1, 0, 1);

    // The separator stays at the end because the state follows in a label of its own, so `report`
    // can change its text and colour without touching the wires.
    QString where = tr("on %1").arg(dev.where()) + QStringLiteral(" · ");
    if (!dev.system.isEmpty())
        where += dev.system + QStringLiteral(" · ");
    auto* line2 = new QHBoxLayout();
    line2->setSpacing(0);
    auto* wires = slots::label(this, "PanelMuted", where);
    // Mostly the board's words: its lines and the car the part is from.
    wires->setProperty("their_words", true);
    line2->addWidget(wires);
    _state = slots::label(this, "PanelMuted");
    line2->addWidget(_state);
    line2->addStretch(1);
    grid->addLayout(line2, 1, 1);

    auto* right = new QHBoxLayout();
    right->setSpacing(0);
    if (on_a_pair(dev)) {
        const QString cls = dev.cls_;
        const int id = dev.id;
        _pair = new widgets::Segment(
            this,
            {{QStringLiteral("CAN 1"), QStringLiteral("can1")},
             {QStringLiteral("CAN 2"), QStringLiteral("can2")}},
            // The highlight moves only when the rows are drawn again.
            [this, cls, id](const QString& bus) { _page.pick(cls, QString::number(id), bus); });
        // Bus 1 lights CAN 1; any other value lights CAN 2.
        _pair->set(dev.bus == 1 ? QStringLiteral("can1") : QStringLiteral("can2"));
        right->addWidget(_pair);
        right->addSpacing(dpi::pad(10));
    }
    _remove = new QPushButton(tr("Remove"), this);
    theme::set_role(_remove, "Danger");
    _remove->setCursor(Qt::PointingHandCursor);
    // "off" takes the place of the id, so the class alone tells the page which part to remove.
    connect(_remove, &QPushButton::clicked, this,
            [this] { _page.pick(_dev.cls_, QStringLiteral("off"), QStringLiteral("def")); });
    right->addWidget(_remove);
    // Centred on the two text lines only; the blocks in rows 2 to 4 span columns 1 and 2 and so
    // run beneath the buttons.
    grid->addLayout(right, 0, 2, 2, 1, Qt::AlignVCenter);

    // Gaps ride on the labels' own margins so a hidden line takes its gap with it.
    _drives = slots::wrapped(this, "PanelMuted", {}, 560);
    _drives->setContentsMargins(0, dpi::pad(2), 0, 0);
    grid->addWidget(_drives, 2, 1, 1, 2);
    _clash = slots::wrapped(this, "Warn", {}, 600);
    _clash->setContentsMargins(0, dpi::pad(8), 0, 0);
    _clash->hide();
    grid->addWidget(_clash, 3, 1, 1, 2);

    _owned = new QWidget(this);
    _owned_col = new QVBoxLayout(_owned);
    _owned_col->setContentsMargins(0, dpi::pad(10), 0, 0);
    _owned_col->setSpacing(dpi::pad(10));
    _owned->hide();
    grid->addWidget(_owned, 4, 1, 1, 2);
    grid->setRowStretch(4, 1);
}

// The look and the translation are both chosen from the key, so `word` must arrive untranslated.
// "no answer" gives the "bad" dot and the PanelBad role, whatever the language shown.
void Fitted::report(const QString& word) {
    const Look l = look_of(word);
    _dot->set(l.dot);
    QString shown = word;
    for (const char* s : STATES)
        if (word == QLatin1String(s))
            shown = tr(s);
    _state->setText(shown);
    theme::set_role(_state, l.role);
}

// An empty list hides the line together with its top margin.
void Fitted::serving(const QStringList& groups) {
    const QString text =
        groups.isEmpty() ? QString() : tr("drives %1").arg(groups.join(QStringLiteral(", ")));
    _drives->setText(text);
    _drives->setVisible(!text.isEmpty());
}

// Conflicts win over the note, which shows only when there are none. Two conflicts make two
// bulleted lines; no conflict and an empty note hide the label.
void Fitted::clashes(const QList<ctl::Conflict>& conflicts, const QString& note) {
    QStringList lines;
    for (const auto& c : conflicts)
        lines.append(QStringLiteral("•  ") + c.text);
    const QString text = lines.isEmpty() ? note : lines.join(QLatin1Char('\n'));
    _clash->setText(text);
    // The board's own words for a clash; the note is ours.
    _clash->setProperty("their_words", !lines.isEmpty());
    _clash->setVisible(!text.isEmpty());
}

void Fitted::settings(const QList<ctl::Setting>& list) {
    // Deleting at once, not later, also takes the old rows out of the layout, so the indexes used
    // below count from 0 again.
    for (auto* r : _setting_rows)
        delete r;
    _setting_rows.clear();
    for (const auto& s : list) {
        auto* row = new SettingRow(_owned, _page, s);
        // Settings first, the knob's block after them.
        _owned_col->insertWidget(static_cast<int>(_setting_rows.size()), row);
        _setting_rows.append(row);
    }
    _show_owned();
}

// Replaces any earlier block, with the new one added at the end of the column. Since `settings`
// inserts ahead of it, the two may be called in either order.
void Fitted::knob(slots::Owner& owner, int speed, int deadband) {
    delete _knob;
    _knob = new slots::KnobParams(_owned, owner, speed, deadband);
    _owned_col->addWidget(_knob);
    _show_owned();
}

// Called after either kind of content changes, so clearing the settings keeps the area open while
// a knob block remains. Hiding the container also removes its top margin.
void Fitted::_show_owned() {
    _owned->setVisible(!_setting_rows.isEmpty() || _knob);
}

} // namespace pages
