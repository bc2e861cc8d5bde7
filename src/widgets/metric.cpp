/*
 * Shows live figures, each as a small caption over a large value with its unit. MetricGrid creates
 * its Metric tiles once, files them by key and passes each update to the tile of that key. The
 * state colour comes from the role of the value label, so a change of kind means setting another
 * role.
 */
#include "widgets.h"

#include "dpi.h"
#include "theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace widgets {

namespace {
QLabel* label(QWidget* parent, const QString& role, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    theme::set_role(l, role);
    return l;
}
const QString DASH = QStringLiteral("—");
} // namespace

Metric::Metric(QWidget* parent, const QString& caption, const QString& unit) : QFrame(parent) {
    theme::set_role(this, "Panel");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _caption = label(this, "Caption", caption.toUpper());
    col->addWidget(_caption, 0, Qt::AlignLeft);

    auto* line = new QHBoxLayout();
    line->setSpacing(0);
    _value = label(this, "Big", DASH);
    _unit = label(this, "Unit", unit);
    _unit->setContentsMargins(dpi::pad(5), 0, 0, dpi::pad(4));
    line->addWidget(_value, 0, Qt::AlignBottom);
    line->addWidget(_unit, 0, Qt::AlignBottom);
    line->addStretch(1);
    col->addLayout(line);
}

// Kinds without a large role of their own, "muted" among them, get the plain "Big".
QString Metric::role_for(const QString& kind) {
    if (kind == "good") {
        return "BigGood";
    }
    if (kind == "warn") {
        return "BigWarn";
    }
    if (kind == "bad") {
        return "BigBad";
    }
    return "Big";
}

// No unit leaves the present one standing, whereas an empty string blanks it.
void Metric::set(const QString& text, const QString& kind, const std::optional<QString>& unit) {
    _value->setText(text);
    theme::set_role(_value, role_for(kind));
    if (unit) {
        _unit->setText(*unit);
    }
}

void Metric::blank() {
    set(DASH, "muted");
}

MetricGrid::MetricGrid(QWidget* parent, const QList<Item>& items, int per_row) : QFrame(parent) {
    theme::set_role(this, "Panel");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Guards the division below: a row length of 0 or less counts as 1.
    const int per = std::max(1, per_row);
    const int n = static_cast<int>(items.size());
    for (int i = 0; i < n; ++i) {
        auto* m = new Metric(this, items[i].caption, items[i].unit);
        m->setContentsMargins(0, 0, dpi::pad(30), dpi::pad(14));
        grid->addWidget(m, i / per, i % per, Qt::AlignLeft | Qt::AlignTop);
        _metrics.insert(items[i].key, m);
        _order.append(m);
    }
    // Stretch goes only to columns in use: two items at four per row stretch columns 0 and 1, and
    // no width is spent on two empty ones.
    for (int col = 0; col < std::min(n, per); ++col) {
        grid->setColumnStretch(col, 1);
    }
}

void MetricGrid::set(const QString& key, const QString& text, const QString& kind,
                     const std::optional<QString>& unit) {
    // A key that was not in the constructor's list is ignored.
    if (Metric* m = _metrics.value(key)) {
        m->set(text, kind, unit);
    }
}

void MetricGrid::blank() {
    for (Metric* m : _order) {
        m->blank();
    }
}

} // namespace widgets
