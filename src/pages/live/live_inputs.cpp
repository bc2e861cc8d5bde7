// The Test bench's last card: which of the board's inputs are pressed, read
// with the `pad` verb so it keeps working while a game holds the board's
// game-controller interface.
#include "live_page.h"

#include "dpi.h"
#include "theme.h"
#include "widgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace pages {

namespace {

// A name of the lamp tables (a group's title, a control's name) in the window's language; the
// tables are the lamps module's, and so is the context their names are translated in.
QString lamps_text(const QString& name) {
    return QCoreApplication::translate("lamps", name.toUtf8().constData());
}

} // namespace

LampView::LampView(QWidget* parent, const QString& name) : QFrame(parent) {
    theme::set_role(this, "Panel");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _dot = new widgets::Dot(this, QStringLiteral("muted"));
    _label = new QLabel(name, this);
    _label->setTextFormat(Qt::PlainText);
    theme::set_role(_label, "PanelMuted");
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    row->addSpacing(dpi::pad(5));
    row->addWidget(_label);
}

void LampView::paint(bool on) {
    _lit = on;
    _dot->set(on ? QStringLiteral("good") : QStringLiteral("muted"));
    theme::set_role(_label, on ? "Panel" : "PanelMuted");
}

QWidget* LivePage::_inputs_card(QWidget* parent) {
    auto* card = new widgets::Card(
        parent, tr("What the board sends your PC"),
        tr("Press something on the rig and its lamp lights. A lamp stays lit for half "
           "a second so a quick press is not missed."));
    QWidget* body = card->body();
    auto* col = new QVBoxLayout();
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    card->grid()->addLayout(col, 0, 0, 1, 2);

    _pad_state = new QLabel(_panel.status(), body);
    _pad_state->setObjectName(QStringLiteral("pad_state"));
    _pad_state->setTextFormat(Qt::PlainText);
    theme::set_role(_pad_state, "PanelMuted");
    col->addWidget(_pad_state);
    col->addSpacing(dpi::pad(10));

    auto* frame = new QFrame(body);
    theme::set_role(frame, "Panel");
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    int row = 0;
    bool first = true;
    for (const lamps::Group& g : lamps::groups()) {
        if (g.lamps.isEmpty())
            continue;
        if (!first) {
            grid->setRowMinimumHeight(row, dpi::pad(8));
            ++row;
        }
        first = false;
        auto* caption = new QLabel(lamps_text(g.title).toUpper(), frame);
        caption->setTextFormat(Qt::PlainText);
        theme::set_role(caption, "Caption");
        caption->setContentsMargins(0, 0, 0, dpi::pad(3));
        grid->addWidget(caption, row, 0, 1, 6);
        ++row;
        for (int i = 0; i < g.lamps.size(); ++i) {
            const lamps::Entry& e = g.lamps[i];
            auto* lamp = new LampView(frame, lamps_text(e.name));
            lamp->setObjectName(e.key);
            lamp->setContentsMargins(0, dpi::pad(2), dpi::pad(16), dpi::pad(2));
            grid->addWidget(lamp, row + i / 6, i % 6);
            _lamps.insert(e.key, lamp);
        }
        row += (static_cast<int>(g.lamps.size()) + 5) / 6;
    }
    col->addWidget(frame, 0, Qt::AlignLeft);
    col->addSpacing(dpi::pad(12));
    col->addWidget(
        widgets::hint(body, tr("A control with no lamp sends nothing to the PC: the knob's turn is "
                               "the hat and its touch surface is the mouse, and both are on the "
                               "line above.")));
    return card;
}

bool LivePage::pad_polling() const {
    return _pad_job->isActive() || (_pad_in_flight && _pad_wanted);
}

void LivePage::_arm_pad() {
    // Never two polls: one waiting on its timer or its exchange is left alone
    // and goes on by itself. Whether the page is drawn yet is not asked: the
    // show hook may run before the page has been painted.
    _pad_wanted = true;
    if (_pad_job->isActive() || _pad_in_flight)
        return;
    _pad_job->start(lamps::POLL_MS);
}

void LivePage::_poll_pad() {
    if (!link().is_open() || link().console_holds())
        return; // ends quietly; a connect or a show starts it again
    _pad_in_flight = true;
    const quint64 connection = _pad_connection;
    auto* lk = &link();
    const auto finished = [this] {
        _pad_in_flight = false;
        if (_pad_wanted)
            _pad_job->start(lamps::POLL_MS);
    };
    call([lk] { return lk->request(ctl::verb::PAD, {}, lamps::PAD_TIMEOUT_S); },
         [this, connection, finished](const ctl::Reply& reply) {
             // A refusal changes nothing; an answer from before a disconnect
             // would light lamps of a board that is gone.
             if (connection == _pad_connection && reply.ok)
                 _show_pad(reply);
             finished();
         },
         [finished](const std::exception&) { finished(); });
}

void LivePage::_show_pad(const ctl::Reply& reply) {
    const std::optional<QStringList> changed = _panel.show(reply);
    if (!changed)
        return; // a number that does not read: the whole answer is dropped
    _paint_lamps(*changed);
    if (built())
        _pad_state->setText(_panel.status());
}

void LivePage::_paint_lamps(const QStringList& keys) {
    for (const QString& k : keys)
        if (auto* v = _lamps.value(k))
            v->paint(_panel.lamp(k).on());
}

} // namespace pages
