#include "setting_row.h"

#include "dpi.h"
#include "page.h"
#include "theme.h"
#include "widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace pages {

namespace {

using words::title_of;
using words::with_unit;

// Long enough to read at a glance; a length, not a padding, so option scaling leaves it alone.
constexpr int SLIDER_LENGTH = 260;

// A slider that says when the user lets go of it: the left button released, or a key that moves it.
class Slider : public QSlider {
public:
    Slider(QWidget* parent, std::function<void()> released)
        : QSlider(Qt::Horizontal, parent), _released(std::move(released)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        QSlider::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton)
            _released();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        QSlider::keyReleaseEvent(e);
        // A held key repeats its release; only the real one settles, or each repeat would send.
        // Tab lands here still down, and a modifier may come up here: neither moved the slider,
        // and settling on them would write the setting and mark it unsaved.
        if (!e->isAutoRepeat() && moves(e->key()))
            _released();
    }

private:
    // The keys QAbstractSlider steps on.
    static bool moves(int key) {
        switch (key) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
        }
    }

    std::function<void()> _released;
};

QLabel* label(QWidget* parent, const QString& role, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}

// `n` characters of the bold font, the widest a name can be drawn in.
int chars_wide(const QWidget* w, int n) {
    const theme::Theme* t = theme::of(w);
    const QFontMetrics fm(t != nullptr ? t->FONT_BOLD : w->font());
    return fm.horizontalAdvance(QLatin1Char('0')) * n;
}

} // namespace

SettingRow::SettingRow(QWidget* parent, Page& page, const ctl::Setting& setting)
    : SettingRow(parent, page.app(), setting) {}

SettingRow::SettingRow(QWidget* parent, Host& host, const ctl::Setting& setting)
    : QFrame(parent), _host(host), _setting(setting), _control(control_for(setting)) {
    _build();
}

SettingRow::Control SettingRow::control_for(const ctl::Setting& s) {
    const auto n = s.choices.size();
    if (s.scale && n > 2)
        return Control::slider;
    if (n == 0)
        return Control::none;
    return n <= 4 ? Control::segment : Control::dropdown;
}

void SettingRow::_build() {
    theme::set_role(this, "Panel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    const auto help = help_for(_setting.path());
    const QString title = help ? help->title : _setting.name;
    const QString paragraph = help ? help->paragraph : _setting.what;

    _title = label(this, "Head", title);
    col->addWidget(_title, 0, Qt::AlignLeft);
    // A setting the tool has no words for is named and described as the board has it.
    if (!help)
        _title->setProperty("their_words", true);

    if (!paragraph.isEmpty()) {
        _paragraph =
            new widgets::Wrapped(this, QStringLiteral("PanelMuted"), paragraph, dpi::pad(620));
        if (!help)
            _paragraph->setProperty("their_words", true);
        col->addSpacing(dpi::pad(3));
        col->addWidget(_paragraph);
        col->addSpacing(dpi::pad(9));
    }

    const QStringList& choices = _setting.choices;
    switch (_control) {
    case Control::slider: {
        auto* line = new QHBoxLayout();
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        _slider = new Slider(this, [this] { _settle(); });
        _slider->setAccessibleName(title);
        _slider->setRange(0, static_cast<int>(choices.size()) - 1);
        _slider->setSingleStep(1);
        _slider->setPageStep(1);
        _slider->setFixedWidth(SLIDER_LENGTH);
        _slider->setFocusPolicy(Qt::StrongFocus);
        _slider_label = label(this, "Head");
        // The board's value, with its unit.
        _slider_label->setProperty("their_words", true);
        _slider_label->setMinimumWidth(chars_wide(this, 8));
        line->addWidget(_slider);
        line->addSpacing(dpi::pad(12));
        line->addWidget(_slider_label);
        line->addStretch(1);
        col->addLayout(line);
        // Moving shows the value under the handle and sends nothing; letting go sends.
        connect(_slider, &QSlider::valueChanged, this, [this](int pos) {
            if (_moving)
                return;
            const QString& v = _setting.choices.at(
                std::clamp(pos, 0, static_cast<int>(_setting.choices.size()) - 1));
            _shown = v;
            _slider_label->setText(with_unit(_setting, v));
            _describe(v);
        });
        break;
    }
    case Control::segment: {
        widgets::Segment::Options options;
        for (const QString& c : choices)
            options.append({c, c});
        _segment = new widgets::Segment(this, options, [this](const QString& v) { _pick(v); });
        // The choices are the board's values.
        _segment->setProperty("their_words", true);
        col->addWidget(_segment);
        break;
    }
    case Control::dropdown: {
        _dropdown = new QComboBox(this);
        _dropdown->setAccessibleName(title);
        _dropdown->setEditable(false);
        _dropdown->addItems(choices);
        _dropdown->setProperty("their_words", true);
        _dropdown->setMinimumContentsLength(16);
        _dropdown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        col->addWidget(_dropdown, 0, Qt::AlignLeft);
        connect(_dropdown, &QComboBox::activated, this, [this](int i) {
            if (i < 0 || i >= _setting.choices.size())
                return;
            const QString v = _setting.choices.at(i);
            _shown = v;
            _dropdown->setPlaceholderText({});
            _describe(v);
            _apply(v);
        });
        break;
    }
    case Control::none:
        break;
    }

    // The legend keeps the board's order: a choice's row is its place among all the choices.
    if (help && !help->lines.isEmpty()) {
        auto* legend = new QFrame(this);
        theme::set_role(legend, "Panel");
        auto* grid = new QGridLayout(legend);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        // The lines take the width up to their wrap length; what is left over goes past them,
        // so the names stay a narrow column.
        grid->setColumnStretch(1, 1000);
        grid->setColumnStretch(2, 1);
        const int name_width = chars_wide(this, 9);
        for (int i = 0; i < choices.size(); ++i) {
            const QString& c = choices[i];
            QString line;
            for (const auto& [value, text] : help->lines)
                if (value == c)
                    line = text;
            if (line.isEmpty())
                continue;
            auto* name = label(legend, "Faint", c);
            name->setProperty("their_words", true);
            name->setMinimumWidth(name_width);
            name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            auto* what =
                new widgets::Wrapped(legend, QStringLiteral("PanelMuted"), line, dpi::pad(540));
            what->setContentsMargins(0, 0, 0, dpi::pad(3));
            grid->addWidget(name, i, 0, Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(what, i, 1);
            _legend.insert(c, name);
        }
        if (!_legend.isEmpty()) {
            col->addSpacing(dpi::pad(9));
            col->addWidget(legend);
        } else {
            delete legend;
        }
    }

    // A slider whose value in force is not among its choices rests at position 0.
    _set_widget(_setting.value);
}

QString SettingRow::marked() const {
    for (auto it = _legend.cbegin(); it != _legend.cend(); ++it)
        if (theme::role_of(it.value()) == QLatin1String("Head"))
            return it.key();
    return {};
}

void SettingRow::_describe(const QString& value) {
    for (auto it = _legend.cbegin(); it != _legend.cend(); ++it)
        theme::set_role(it.value(), it.key() == value ? "Head" : "Faint");
}

void SettingRow::_set_widget(const QString& value) {
    _shown = value;
    const auto pos = _setting.choices.indexOf(value);
    if (_slider != nullptr) {
        if (pos >= 0) {
            _moving = true;
            _slider->setValue(static_cast<int>(pos));
            _moving = false;
        }
        _slider_label->setText(with_unit(_setting, value));
    } else if (_segment != nullptr) {
        _segment->set(value);
    } else if (_dropdown != nullptr) {
        // A value that is not among the entries still shows, as the box's empty-state text.
        _dropdown->setPlaceholderText(pos >= 0 ? QString() : value);
        _dropdown->setCurrentIndex(static_cast<int>(pos));
    }
    _describe(value);
}

void SettingRow::_pick(const QString& value) {
    _segment->set(value);
    _shown = value;
    _describe(value);
    _apply(value);
}

void SettingRow::_settle() {
    const int last = static_cast<int>(_setting.choices.size()) - 1;
    const int pos = std::clamp(_slider->value(), 0, last);
    const QString value = _setting.choices.at(pos);
    _set_widget(value);
    _apply(value);
}

void SettingRow::send(const QString& value) {
    _apply(value);
}

void SettingRow::_apply(const QString& value) {
    const ctl::Args args{_setting.group, _setting.name, value};
    // A value the protocol cannot carry never leaves: the control goes back to what holds.
    // Measured with the widest sequence number the link may give it, so whatever passes here
    // also fits when the worker sends it.
    try {
        (void)ctl::encode(ctl::SEQ_MAX, ctl::verb::CFG_SET, args);
    } catch (const std::invalid_argument& e) {
        _set_widget(_setting.value);
        _host.say(first_line(QString::fromUtf8(e.what())), QStringLiteral("bad"));
        return;
    }
    QPointer<SettingRow> self(this);
    Host* host = &_host;
    vlink::Link* lk = &_host.link();
    const ctl::Setting setting = _setting;
    // A failure (no answer, link closed) goes to the window's report and the control keeps the
    // user's choice; the confirmed value stays, so a later refusal restores that. A line cut
    // off on its way may have set another value (a number cut short is still a number), so
    // then the setting is read again instead.
    _host.call(
        [lk, args] { return lk->request(ctl::verb::CFG_SET, args); },
        [self, host, setting, value](const ctl::Reply& reply) {
            if (!reply.ok) {
                if (self)
                    self->_set_widget(self->_setting.value);
                host->say(QStringLiteral("%1: %2").arg(title_of(setting), *reply.error()),
                          QStringLiteral("bad"));
                return;
            }
            const QString confirmed = reply.fields.isEmpty() ? value : reply.fields.first();
            if (self) {
                self->_setting.value = confirmed;
                self->_set_widget(confirmed);
            }
            host->changed(setting_said(setting, confirmed));
            host->say(
                SettingRow::tr("%1  ·  save to keep it.").arg(setting_said(setting, confirmed)),
                QStringLiteral("good"));
        },
        _host.fail_or_cut_off([self] {
            if (self)
                self->_read_again();
        }));
}

namespace {

QString cut_off(const ctl::Setting& setting) {
    return SettingRow::tr("The change to %1 was cut off on its way to the board, which may hold "
                          "part of it.")
        .arg(title_of(setting));
}

} // namespace

void SettingRow::_read_again() {
    QPointer<SettingRow> self(this);
    Host* host = &_host;
    vlink::Link* lk = &_host.link();
    const ctl::Setting setting = _setting;
    _host.call(
        [lk] { return ctl::rows_as<ctl::Setting>(lk->demand(ctl::verb::CFG_LIST).rows); },
        [self, host, setting](const QList<ctl::Setting>& all) {
            const QString path = setting.path();
            const auto it = std::find_if(all.begin(), all.end(),
                                         [&](const ctl::Setting& s) { return s.path() == path; });
            if (it == all.end()) {
                host->say(SettingRow::tr("%1 The board no longer lists it.").arg(cut_off(setting)),
                          QStringLiteral("bad"));
                return;
            }
            if (self) {
                self->_setting.value = it->value;
                self->_set_widget(it->value);
            }
            // What the board holds now and no save has written is a change like any other.
            if (it->value != setting.value)
                host->changed(setting_said(setting, it->value));
            host->say(SettingRow::tr("%1 Read again: %2.")
                          .arg(cut_off(setting), setting_said(setting, it->value)),
                      QStringLiteral("bad"));
        },
        [host, setting](const std::exception& e) {
            host->say(SettingRow::tr("%1 It could not be read again: %2")
                          .arg(cut_off(setting), first_line(QString::fromUtf8(e.what()))),
                      QStringLiteral("bad"));
        });
}

} // namespace pages
