/*
 * Works out which part classes and connector slots are still free, asks about one kind at a time
 * and turns the confirmed answer into board commands. The free kinds come from the lists the page
 * last loaded, read afresh at each step; the form itself keeps just the picked kind and the map
 * from pin text to channel. A board part takes its pair from _follow_part and ends in
 * DevicesPage::pick, while a slot goes through _slot_picked and _offer_channels and ends in
 * _add_slot. Neither path adds a row here: the row appears once the page has loaded the setup
 * again.
 */
#include "add_form.h"

#include "devices_page.h"
#include "dpi.h"
#include "slot_row.h"
#include "theme.h"
#include "widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace pages {

namespace {

// A kind is one string: either one of these three or a part class as the board names it. is_slot
// tells the two apart, and the rest of the form branches on it.
const QString ANALOG = QStringLiteral("analog");
const QString SIGNAL = QStringLiteral("signal");
const QString LED = QStringLiteral("led");

// Looked up at each call, not held in a static: a text translated before the application has its
// translator would stay in the source language.
QString add_text() {
    return AddForm::tr("+   Add a part");
}

bool is_slot(const QString& kind) {
    return kind == ANALOG || kind == SIGNAL || kind == LED;
}

QString slot_name(const QString& kind) {
    if (kind == ANALOG)
        return AddForm::tr("Analog input");
    if (kind == SIGNAL)
        return AddForm::tr("Signal output");
    if (kind == LED)
        return AddForm::tr("Shift light");
    // Empty for a part class; callers test is_slot first and use class_name for those.
    return {};
}

// The question for one slot kind. The value of an entry rides along as the item's data in the
// combo box, so the shown text can be translated while the value stays as it is.
struct Ask {
    QString caption;
    QList<QPair<QString, QString>> entries; // text, value
};

// "pedal", "stick", "servo" and "pwm" go to the board unchanged from _add_slot, so they must stay
// words it accepts. The strip has a single entry, whose value is not sent.
Ask ask_for(const QString& kind) {
    if (kind == ANALOG)
        return {AddForm::tr("WHAT IS ON THE PIN"),
                {{AddForm::tr("Pedal — rest at one end"), QStringLiteral("pedal")},
                 {AddForm::tr("Stick — rest in the middle"), QStringLiteral("stick")}}};
    if (kind == SIGNAL)
        return {
            AddForm::tr("WHAT IT DRIVES"),
            {{AddForm::tr("Servo gauge — the pulse width is the signal"), QStringLiteral("servo")},
             {AddForm::tr("PWM gauge — the duty is the signal"), QStringLiteral("pwm")}}};
    return {AddForm::tr("WHAT IT IS"), {{AddForm::tr("LED strip"), QStringLiteral("led")}}};
}

QComboBox* wide_box(QWidget* parent) {
    auto* b = new QComboBox(parent);
    // With this policy the width comes from the 42 characters and not from the entries, so a long
    // part name does not widen the form.
    b->setMinimumContentsLength(42);
    b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return b;
}

// Channels count from 0, as the board takes them; the labels and messages add 1, so channel 0
// reads "Analog in 1".
QList<int> free_inputs(const QList<ctl::Axis>& axes) {
    QList<int> out;
    for (const auto& a : axes)
        if (!a.fitted())
            out.append(a.channel);
    return out;
}

// Whole records, not just channels: _add_slot also needs the group of the output it sets up.
QList<ctl::Servo> free_outputs(const QList<ctl::Servo>& servos) {
    QList<ctl::Servo> out;
    for (const auto& s : servos)
        if (s.source == QLatin1String("off"))
            out.append(s);
    return out;
}

} // namespace

AddForm::AddForm(QWidget* parent, DevicesPage& page) : QFrame(parent), _page(page) {
    theme::set_role(this, "Panel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    _add_btn = new QPushButton(add_text(), this);
    theme::set_role(_add_btn, "Accent");
    col->addWidget(_add_btn, 0, Qt::AlignLeft);
    connect(_add_btn, &QPushButton::clicked, this, [this] { _open_add(); });

    _form = new QFrame(this);
    theme::set_role(_form, "Panel");
    _form->hide();
    auto* f = new QVBoxLayout(_form);
    f->setContentsMargins(0, dpi::pad(12), 0, 0);
    f->setSpacing(0);
    col->addWidget(_form);

    // Each gap rides on the margin of what it follows, so a hidden row takes its gap along.
    auto* kind_cap = slots::label(_form, "Caption", tr("KIND"));
    kind_cap->setContentsMargins(0, 0, 0, dpi::pad(4));
    f->addWidget(kind_cap);
    auto* seg_box = new QWidget(_form);
    _seg_holder = new QVBoxLayout(seg_box);
    _seg_holder->setContentsMargins(0, 0, 0, dpi::pad(12));
    f->addWidget(seg_box);

    _what_cap = slots::label(_form, "Caption");
    _what_cap->setContentsMargins(0, 0, 0, dpi::pad(4));
    f->addWidget(_what_cap);
    auto* lists = new QWidget(_form);
    auto* lists_col = new QVBoxLayout(lists);
    lists_col->setContentsMargins(0, 0, 0, dpi::pad(12));
    _device_box = wide_box(lists);
    _device_box->setAccessibleName(tr("Part"));
    // The board's names for its parts.
    _device_box->setProperty("their_words", true);
    _slot_box = wide_box(lists);
    _slot_box->setAccessibleName(tr("What is fitted"));
    lists_col->addWidget(_device_box, 0, Qt::AlignLeft);
    lists_col->addWidget(_slot_box, 0, Qt::AlignLeft);
    f->addWidget(lists);
    connect(_device_box, &QComboBox::currentIndexChanged, this, [this] { _follow_part(); });

    _pin_cap = slots::label(_form, "Caption");
    _pin_cap->setContentsMargins(0, 0, 0, dpi::pad(4));
    f->addWidget(_pin_cap);
    _pin_row = new QWidget(_form);
    auto* pin_col = new QVBoxLayout(_pin_row);
    pin_col->setContentsMargins(0, 0, 0, dpi::pad(14));
    _chan_box = wide_box(_pin_row);
    _chan_box->setAccessibleName(tr("Connector pin"));
    // The callback looks _bus_seg up when a button is pressed, by which time the member has been
    // assigned. The choice is merely shown here; _add reads it.
    _bus_seg = new widgets::Segment(_pin_row,
                                    {{QStringLiteral("CAN 1"), QStringLiteral("can1")},
                                     {QStringLiteral("CAN 2"), QStringLiteral("can2")}},
                                    [this](const QString& v) { _bus_seg->set(v); });
    pin_col->addWidget(_chan_box, 0, Qt::AlignLeft);
    pin_col->addWidget(_bus_seg, 0, Qt::AlignLeft);
    f->addWidget(_pin_row);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(dpi::pad(8));
    _confirm = new QPushButton(tr("Add"), _form);
    theme::set_role(_confirm, "Accent");
    _cancel = new QPushButton(tr("Cancel"), _form);
    buttons->addWidget(_confirm);
    buttons->addWidget(_cancel);
    buttons->addStretch(1);
    f->addLayout(buttons);
    connect(_confirm, &QPushButton::clicked, this, [this] { _add(); });
    connect(_cancel, &QPushButton::clicked, this, [this] { _close_add(); });
}

// isHidden tells whether the form itself was hidden. isVisible would also be false while the page
// around it is not shown, and an open form would then count as closed.
bool AddForm::is_open() const {
    return !_form->isHidden();
}

QStringList AddForm::_classes() const {
    QStringList out;
    for (const auto& d : _page.devices())
        if (!out.contains(d.cls_))
            out.append(d.cls_);
    return out;
}

// The order matters: _class_picked fills the box from this list and _selected indexes the same
// list by position, so both must go through this one filter.
QList<ctl::Device> AddForm::_parts_of(const QString& cls) const {
    QList<ctl::Device> out;
    for (const auto& d : _page.devices())
        if (d.cls_ == cls)
            out.append(d);
    return out;
}

// A class leaves the offer as soon as one of its parts is chosen: of two wheels with one chosen,
// neither is offered. Analog inputs and signal outputs are counted by pin instead, so one fitted
// input out of four still leaves "analog" on offer.
QStringList AddForm::_free_classes() const {
    QStringList out;
    for (const auto& cls : _classes()) {
        const auto parts = _parts_of(cls);
        if (std::none_of(parts.begin(), parts.end(), [](const ctl::Device& d) { return d.chosen; }))
            out.append(cls);
    }
    if (!free_inputs(_page.axes()).isEmpty())
        out.append(ANALOG);
    if (!free_outputs(_page.servos()).isEmpty())
        out.append(SIGNAL);
    if (_page.leds() == 0)
        out.append(LED);
    return out;
}

void AddForm::update_button() {
    const bool any = !_free_classes().isEmpty();
    // The button stays disabled while the form is open, but its text depends just on whether
    // something is free.
    _add_btn->setEnabled(any && !is_open());
    _add_btn->setText(any ? add_text() : tr("Every kind is already fitted"));
}

// Serves the button and also DevicesPage::_rebuild, which calls it on an open form so that the
// offer follows the new load. The choice then goes back to the first free kind, and the form
// closes if nothing is left.
void AddForm::_open_add() {
    const QStringList free = _free_classes();
    if (free.isEmpty()) {
        _close_add();
        return;
    }
    // The free kinds can differ at each opening, so the segment is built anew with them. Deleting
    // the old one also takes it out of its layout; at the first opening the pointer is null and
    // nothing happens.
    delete _class_seg;
    widgets::Segment::Options options;
    for (const auto& k : free)
        options.append({is_slot(k) ? slot_name(k) : class_name(k), k});
    _class_seg =
        new widgets::Segment(_form, options, [this](const QString& k) { _class_picked(k); });
    _seg_holder->addWidget(_class_seg);
    _form->show();
    _add_btn->setEnabled(false);
    // Picks a kind at once, so an open form has one and the fields below it are filled to match.
    _class_picked(free.first());
}

// Hides the form without clearing it: _kind, the boxes and the segment keep their values, and _add
// reads them after calling this.
void AddForm::_close_add() {
    _form->hide();
    // Enabled again unless nothing is left to add.
    update_button();
}

// The pair segment and the pin box share one row and one caption. Switching the pair off hides the
// whole row, so _offer_channels has to show it again when it has pins to ask about.
void AddForm::_show_pair(bool on) {
    _pin_cap->setText(tr("PAIR"));
    _pin_cap->setVisible(on);
    _chan_box->hide();
    _bus_seg->setVisible(on);
    _pin_row->setVisible(on);
}

void AddForm::_class_picked(const QString& kind) {
    _kind = kind;
    if (_class_seg)
        _class_seg->set(kind);
    if (is_slot(kind)) {
        _slot_picked(kind);
        return;
    }
    _slot_box->hide();
    _pin_cap->hide();
    _pin_row->hide();
    // Drops the pins of an earlier slot choice, so no stale channel is left behind when a part
    // class is picked.
    _chan_box->clear();
    _offer.clear();
    _what_cap->setText(tr("WHICH ONE"));
    _what_cap->show();
    {
        // clear() and the first addItem each change the current index, which would run
        // _follow_part on a half-filled list. It is called once at the end instead.
        const QSignalBlocker quiet(_device_box);
        _device_box->clear();
        for (const auto& d : _parts_of(kind))
            _device_box->addItem(tr("%1  (id %2)").arg(d.name).arg(d.id));
        _device_box->setCurrentIndex(_device_box->count() > 0 ? 0 : -1);
    }
    _device_box->show();
    _follow_part();
}

// Gives nothing for a slot kind, for an empty box, whose index is -1, and for a position past the
// end if the page's list has become shorter since the box was filled.
std::optional<ctl::Device> AddForm::_selected() const {
    if (!_kind || is_slot(*_kind))
        return std::nullopt;
    // By position, so two parts whose names begin alike stay apart.
    const auto parts = _parts_of(*_kind);
    const int at = _device_box->currentIndex();
    if (at < 0 || at >= parts.size())
        return std::nullopt;
    return parts[at];
}

void AddForm::_follow_part() {
    if (!_kind || is_slot(*_kind))
        return;
    const auto part = _selected();
    if (part && !on_a_pair(*part)) {
        _show_pair(false);
        return;
    }
    _show_pair(true);
    // Starts from the pair the board holds for the part: bus 1 shows "can1", and another value, or
    // no part at all, shows "can2".
    _bus_seg->set(part && part->bus == 1 ? QStringLiteral("can1") : QStringLiteral("can2"));
}

void AddForm::_slot_picked(const QString& kind) {
    // First clears the pair row, which a part class may have left on show; _offer_channels then
    // decides whether the row returns with pins.
    _show_pair(false);
    _device_box->hide();
    const Ask ask = ask_for(kind);
    _slot_box->clear();
    for (const auto& [text, value] : ask.entries)
        _slot_box->addItem(text, value);
    _slot_box->setCurrentIndex(0);
    _what_cap->setText(ask.caption);
    _what_cap->show();
    _slot_box->show();
    _offer_channels(kind);
}

// The strip matches neither branch, so it leaves the list empty and no pin is asked for. With
// inputs 0 and 2 free, the entries are "Analog in 1" and "Analog in 3", mapped back to 0 and 2
// through _offer.
void AddForm::_offer_channels(const QString& kind) {
    QList<QPair<QString, int>> pins;
    if (kind == ANALOG)
        for (int ch : free_inputs(_page.axes()))
            pins.append({tr("Analog in %1").arg(ch + 1), ch});
    else if (kind == SIGNAL)
        for (const auto& s : free_outputs(_page.servos()))
            pins.append({tr("Signal out %1").arg(s.channel + 1), s.channel});
    _offer.clear();
    for (const auto& [text, ch] : pins)
        _offer.insert(text, ch);
    _chan_box->clear();
    // A single free pin is fitted without a question.
    if (pins.size() < 2) {
        _pin_cap->hide();
        _pin_row->hide();
        return;
    }
    for (const auto& p : pins)
        _chan_box->addItem(p.first);
    _chan_box->setCurrentIndex(0);
    _pin_cap->setText(tr("WHICH PIN"));
    _pin_cap->show();
    _bus_seg->hide();
    _chan_box->show();
    _pin_row->show();
}

// With a single free pin the box was left empty, so its text is not in _offer and the fallback is
// used. Callers pass the first free channel, which is that same pin.
int AddForm::_picked_channel(int fallback) const {
    return _offer.value(_chan_box->currentText(), fallback);
}

void AddForm::_add() {
    // With no kind picked this is empty, which is no slot, so _selected finds nothing and the
    // warning below is shown.
    const QString kind = _kind.value_or(QString());
    if (is_slot(kind)) {
        _close_add();
        _add_slot(kind);
        return;
    }
    const auto part = _selected();
    if (!part) {
        _page.say(tr("Pick which one you have."), QStringLiteral("warn"));
        return;
    }
    _close_add();
    // "def" stands in for the pair of a part that is not on one; otherwise the segment's value
    // decides.
    const QString bus =
        on_a_pair(*part) ? _bus_seg->get().value_or(QStringLiteral("def")) : QStringLiteral("def");
    _page.pick(part->cls_, QString::number(part->id), bus);
}

// Makes the answer function for an add that worked. The answer can come after the page has gone,
// hence the QPointer; the reload at the end is what draws the new row.
std::function<void()> AddForm::_fitted(const QString& text) {
    QPointer<DevicesPage> page(&_page);
    return [page, text] {
        if (!page)
            return;
        page->app().changed(text);
        page->say(text, QStringLiteral("good"));
        page->reload();
    };
}

void AddForm::_add_slot(const QString& kind) {
    const QString chosen = _slot_box->currentData().toString();
    // The functions that talk to the board capture the link and plain copies, no widget. The page
    // is touched just in the answer functions, and there through the QPointer.
    auto* lk = &_page.link();
    QPointer<DevicesPage> page(&_page);
    const vlink::Fail fail = [page](const std::exception& e) {
        if (!page)
            return;
        // A torn exchange may have left part of the add on the board, so the page reads everything
        // again; another error is simply shown.
        if (dynamic_cast<const vlink::Torn*>(&e))
            page->cut_off();
        else
            page->say(QString::fromUtf8(e.what()), QStringLiteral("bad"));
    };
    if (kind == ANALOG) {
        const auto free = free_inputs(_page.axes());
        if (free.isEmpty())
            return;
        const int ch = _picked_channel(free.first());
        _page.call(
            [lk, ch, chosen] {
                lk->demand(ctl::verb::AXIS_SET, {ch, chosen});
            },
            _fitted((chosen == QLatin1String("stick") ? tr("Analog in %1 fitted as a stick.")
                                                      : tr("Analog in %1 fitted as a pedal."))
                        .arg(ch + 1)),
            fail);
    } else if (kind == SIGNAL) {
        const auto free = free_outputs(_page.servos());
        if (free.isEmpty())
            return;
        const int want = _picked_channel(free.first().channel);
        // Begins as the first free output, so there is a whole record to send even if the wanted
        // channel is no longer in the list.
        ctl::Servo out = free.first();
        for (const auto& s : free)
            if (s.channel == want)
                out = s;
        const bool servo = chosen == QLatin1String("servo");
        // Each range fits its own frame: a servo pulse takes at most 2000 of 20000, while 0 to
        // 1000 covers the whole PWM frame, where 500 is half duty.
        const int frame = servo ? 20000 : 1000;
        const int lo = servo ? 1000 : 0;
        const int hi = servo ? 2000 : 1000;
        // The group's waveform first: the board refuses an on-time the frame in force cannot fit.
        _page.call(
            [lk, out, chosen, frame, lo, hi] {
                lk->demand(ctl::verb::SERVO_GROUP, {out.group, chosen, frame});
                // A source other than "off" is what makes the output count as fitted. The rpm
                // source with 0 and 8000 is a starting point that the message below asks the user
                // to replace.
                lk->demand(ctl::verb::SERVO_SET,
                           {out.channel, QStringLiteral("rpm"), QStringLiteral("0"),
                            QStringLiteral("8000"), lo, hi});
            },
            _fitted((servo ? tr("Signal out %1 fitted as a servo output. Set what it follows, "
                                "then Save.")
                           : tr("Signal out %1 fitted as a PWM output. Set what it follows, then "
                                "Save."))
                        .arg(out.channel + 1)),
            fail);
    } else if (kind == LED) {
        // A count above 0 is what makes the strip count as fitted, so a starting length is sent
        // and the message asks for the real one.
        _page.call([lk] { lk->demand(ctl::verb::LED_SET, {QStringLiteral("8")}); },
                   _fitted(tr("Shift light fitted, 8 LEDs. Set the real length, then Save.")),
                   fail);
    }
}

} // namespace pages
