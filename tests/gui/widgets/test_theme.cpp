// The two palettes against WCAG 2 contrast, pair by pair as the style sheet and the widgets that
// paint themselves use them; a theme applied again restyling the widgets already shown; and what
// GNOME's settings say about light and dark.
#include "scheme.h"
#include "theme.h"
#include "widgets.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Relative luminance and contrast ratio as WCAG 2.x defines them.
double luminance(const QColor& c) {
    const auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast_ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double NORMAL = 4.5;
constexpr double LARGE = 3.0; // 18 pt, or 14 pt bold, and up
constexpr double MARK = 3.0;  // a state dot, a focus ring, an arrow: not text

// Where a text colour meets its background. `selector` is a rule of the style sheet as written
// (a " selection" suffix: the rule's selected text); a rule that sets the background names it,
// one with a transparent background is listed for each surface it sits on, and a state that
// changes only the background keeps its widget's text colour. "painted:" uses are drawn by the
// widgets themselves, "palette:" ones by Qt from the application palette.
struct Use {
    const char* selector;
    const char* fg; // a palette role or a literal colour
    const char* bg;
    double least;
};

const Use USES[] = {
    {"QToolTip", "text", "raised", NORMAL},
    {"QLabel", "text", "bg", NORMAL},
    {"QLabel", "text", "panel", NORMAL},
    {R"(QLabel[role="Panel"])", "text", "panel", NORMAL},
    {R"(QLabel[role="Muted"])", "muted", "bg", NORMAL},
    {R"(QLabel[role="PanelMuted"])", "muted", "panel", NORMAL},
    {R"(QLabel[role="PanelGood"])", "good", "panel", NORMAL},
    {R"(QLabel[role="PanelWarn"])", "warn", "panel", NORMAL},
    {R"(QLabel[role="PanelBad"])", "bad", "panel", NORMAL},
    {R"(QLabel[role="Title"])", "text", "bg", LARGE},
    {R"(QLabel[role="Head"])", "text", "panel", NORMAL},
    {R"(QLabel[role="Value"])", "text", "panel", NORMAL},
    {R"(QLabel[role="ValueMuted"])", "muted", "panel", NORMAL},
    {R"(QLabel[role="Good"])", "good", "panel", NORMAL},
    {R"(QLabel[role="Warn"])", "warn", "panel", NORMAL},
    {R"(QLabel[role="Bad"])", "bad", "panel", NORMAL},
    {R"(QLabel[role="Bar"])", "text", "panel", NORMAL},
    {R"(QLabel[role="BarMuted"])", "muted", "panel", NORMAL},
    {R"(QLabel[role="BarTitle"])", "text", "panel", LARGE},
    {R"(QLabel[role="Big"])", "text", "panel", LARGE},
    {R"(QLabel[role="BigGood"])", "good", "panel", LARGE},
    {R"(QLabel[role="BigWarn"])", "warn", "panel", LARGE},
    {R"(QLabel[role="BigBad"])", "bad", "panel", LARGE},
    {R"(QLabel[role="BigMuted"])", "muted", "panel", LARGE},
    {R"(QLabel[role="Unit"])", "muted", "panel", NORMAL},
    {R"(QLabel[role="Caption"])", "muted", "panel", NORMAL},
    {R"(QLabel[role="Faint"])", "muted", "panel", NORMAL},
    {"QPushButton, QToolButton", "text", "raised", NORMAL},
    {"QPushButton:hover, QToolButton:hover", "text", "border", NORMAL},
    {R"(QPushButton[role="Accent"])", "#ffffff", "accent", NORMAL},
    {R"(QPushButton[role="Accent"]:hover)", "#ffffff", "accent_dim", NORMAL},
    {R"(QPushButton[role="Danger"])", "bad", "raised", NORMAL},
    {R"(QPushButton[role="Danger"]:hover)", "panel", "bad", NORMAL},
    {R"(QPushButton[role="Seg"])", "muted", "raised", NORMAL},
    {R"(QPushButton[role="Seg"]:hover)", "muted", "border", NORMAL},
    {R"(QPushButton[role="SegOn"])", "#ffffff", "accent", NORMAL},
    {R"(QPushButton[role="SegOn"]:hover)", "#ffffff", "accent", NORMAL},
    {"QComboBox", "text", "field", NORMAL},
    {"QComboBox QAbstractItemView", "text", "field", NORMAL},
    {"QComboBox QAbstractItemView selection", "#ffffff", "accent", NORMAL},
    {"QLineEdit", "text", "field", NORMAL},
    {"QLineEdit selection", "#ffffff", "accent_dim", NORMAL},
    {"QSpinBox, QDoubleSpinBox", "text", "field", NORMAL},
    {"QSpinBox, QDoubleSpinBox selection", "#ffffff", "accent_dim", NORMAL},
    {"QCheckBox, QRadioButton", "text", "panel", NORMAL},
    {"QCheckBox:hover, QRadioButton:hover", "text", "panel", NORMAL},
    {"QTableView, QTreeView, QListView", "text", "field", NORMAL},
    {"QTableView, QTreeView, QListView selection", "#ffffff", "accent_dim", NORMAL},
    {"QHeaderView::section", "muted", "raised", NORMAL},
    {"QHeaderView::section:hover", "muted", "border", NORMAL},
    {"QPlainTextEdit, QTextEdit", "text", "field", NORMAL},
    {"QPlainTextEdit, QTextEdit selection", "#ffffff", "accent_dim", NORMAL},
    // The rail's items: title, the one under the pointer, the chosen one, and the small mark of
    // a page acting behind the scenes.
    {"painted: rail item", "muted", "panel", NORMAL},
    {"painted: rail item under the pointer", "text", "panel", NORMAL},
    {"painted: rail item chosen", "text", "raised", NORMAL},
    {"painted: rail mark", "warn", "panel", NORMAL},
    {"painted: rail mark chosen", "warn", "raised", NORMAL},
    // The Traffic table's rows: failures, console sessions, time and direction.
    {"painted: traffic failure", "bad", "field", NORMAL},
    {"painted: traffic console", "warn", "field", NORMAL},
    {"painted: traffic time", "muted", "field", NORMAL},
    {"palette: placeholder", "muted", "field", NORMAL},
    // Not text, but what tells a state or the focus: 3:1 (WCAG 1.4.11).
    {"mark: dot muted", "muted", "panel", MARK},
    {"mark: dot good", "good", "panel", MARK},
    {"mark: dot warn", "warn", "panel", MARK},
    {"mark: dot bad", "bad", "panel", MARK},
    {"mark: focus ring", "accent", "panel", MARK},
    {"mark: focus ring on a button", "accent", "raised", MARK},
    {"mark: focus ring on a field", "accent", "field", MARK},
    {"mark: arrow", "muted", "raised", MARK},
    {"mark: scroll arrow", "muted", "bg", MARK},
};

// The product word in place of the logo: a logotype, which WCAG leaves free.
const QStringList LOGOTYPES = {R"(QLabel[role="Brand"])"};

// A pseudo-state, not a sub-control ("::section").
const QRegularExpression STATE(QStringLiteral(R"((?<!:):(hover|focus|checked)\b)"));

struct Rule {
    QString selector;
    QHash<QString, QString> says;
};

QString squeezed(QString s) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return s.replace(blanks, QStringLiteral(" ")).trimmed();
}

QList<Rule> rules_of(QString sheet) {
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
    sheet.remove(comment);
    QList<Rule> rules;
    for (auto it = block.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        Rule r{squeezed(m.captured(1)), {}};
        for (const QString& d : m.captured(2).split(QLatin1Char(';'))) {
            const auto colon = d.indexOf(QLatin1Char(':'));
            if (colon > 0)
                r.says.insert(d.left(colon).trimmed(), d.mid(colon + 1).trimmed());
        }
        rules.append(r);
    }
    return rules;
}

const Rule* rule_for(const QList<Rule>& rules, const QString& selector) {
    for (const Rule& r : rules)
        if (r.selector == selector)
            return &r;
    return nullptr;
}

// A colour a rule writes down, or an invalid one for `transparent`, gradients and the like.
QColor written(const QString& value) {
    return value.startsWith(QLatin1Char('#')) ? QColor(value) : QColor();
}

QColor colour_in(const theme::Palette& p, const QString& name) {
    return name.startsWith(QLatin1Char('#')) ? QColor(name) : QColor(p.value(name));
}

bool covered(const QString& selector) {
    for (const Use& u : USES)
        if (selector == QLatin1String(u.selector))
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(const Use*)

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contrast_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<const Use*>("use");
        for (const bool dark : {true, false})
            for (const Use& u : USES)
                QTest::addRow("%s: %s %s on %s", dark ? "dark" : "light", u.selector, u.fg, u.bg)
                    << dark << &u;
    }
    // Each pair reaches its least ratio, and where the style sheet writes the pair down it is
    // the one the sheet draws.
    void contrast() {
        QFETCH(bool, dark);
        QFETCH(const Use*, use);
        const theme::Theme t(dark);
        const theme::Palette& p = t.c;
        const QColor fg = colour_in(p, use->fg);
        const QColor bg = colour_in(p, use->bg);
        QVERIFY(fg.isValid() && bg.isValid());
        QString selector = QString::fromLatin1(use->selector);
        static const QRegularExpression elsewhere(QStringLiteral("^(painted|palette|mark): "));
        if (!selector.contains(elsewhere)) {
            const bool selection = selector.endsWith(QLatin1String(" selection"));
            if (selection)
                selector.chop(int(qstrlen(" selection")));
            const QList<Rule> rules = rules_of(t.style_sheet());
            const Rule* rule = rule_for(rules, selector);
            QVERIFY2(rule, qPrintable(selector));
            const QString fg_key = selection ? "selection-color" : "color";
            const QString bg_key = selection ? "selection-background-color" : "background";
            // A state that leaves the text colour to its widget's rule.
            const Rule* text_rule = rule;
            if (!rule->says.contains(fg_key))
                text_rule = rule_for(rules, QString(selector).remove(STATE));
            QVERIFY2(text_rule && text_rule->says.contains(fg_key), qPrintable(selector));
            QCOMPARE(written(text_rule->says.value(fg_key)), fg);
            if (written(rule->says.value(bg_key)).isValid())
                QCOMPARE(written(rule->says.value(bg_key)), bg);
        }
        const double ratio = contrast_ratio(fg, bg);
        QVERIFY2(ratio >= use->least, qPrintable(QStringLiteral("%1 on %2: %3:1, wants %4:1")
                                                     .arg(fg.name(), bg.name())
                                                     .arg(ratio, 0, 'f', 2)
                                                     .arg(use->least)));
    }

    // A rule that colours text, or selected text, or a state that changes the background of a
    // widget whose text is coloured, is one the table above checks: a new role or state cannot
    // come without its pair.
    void every_text_colour_is_checked() {
        const theme::Theme t(false);
        const QList<Rule> rules = rules_of(t.style_sheet());
        QVERIFY(rules.size() > 50);
        for (const Rule& r : rules) {
            if (r.selector.contains(QLatin1String(":disabled")) || LOGOTYPES.contains(r.selector))
                continue;
            if (r.says.contains("color") && written(r.says.value("color")).isValid())
                QVERIFY2(covered(r.selector), qPrintable(r.selector));
            if (r.says.contains("selection-color"))
                QVERIFY2(covered(r.selector + " selection"), qPrintable(r.selector));
            if (r.selector.contains(STATE) && written(r.says.value("background")).isValid() &&
                !r.says.contains("color")) {
                const Rule* base = rule_for(rules, QString(r.selector).remove(STATE));
                if (base && base->says.contains("color"))
                    QVERIFY2(covered(r.selector), qPrintable(r.selector));
            }
        }
    }

    // The theme that widgets find, given the other palette and applied again, restyles what is
    // already on screen: a style-sheet label and a dot that paints itself.
    void applying_again_restyles_in_place() {
        theme::Theme t(true);
        t.apply(qApp);
        QWidget window;
        auto* col = new QVBoxLayout(&window);
        auto* card = new QFrame(&window);
        theme::set_role(card, "Panel");
        auto* row = new QVBoxLayout(card);
        auto* label = new QLabel(QStringLiteral("Connected"), card);
        theme::set_role(label, "PanelGood");
        auto* dot = new widgets::Dot(card, "bad");
        row->addWidget(label);
        row->addWidget(dot);
        col->addWidget(card);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto look = [&](const theme::Palette& p) {
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(p["good"]));
            QCOMPARE(card->grab().toImage().pixelColor(1, 1).rgb(), QColor(p["panel"]).rgb());
            const QImage d = dot->grab().toImage();
            QCOMPARE(d.pixelColor(d.width() / 2, d.height() / 2).rgb(), QColor(p["bad"]).rgb());
            QCOMPARE(d.pixelColor(0, 0).rgb(), QColor(p["panel"]).rgb());
        };
        look(theme::DARK);
        t = theme::Theme(false);
        t.apply(qApp);
        look(theme::LIGHT);
        t = theme::Theme(true);
        t.apply(qApp);
        look(theme::DARK);
    }

    // GNOME's settings as gsettings lists them: the colour scheme first, then a dark theme's name.
    void gnome_settings_data() {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<int>("scheme");
        const auto line = [](const char* key, const char* value) {
            return QStringLiteral("org.gnome.desktop.interface %1 '%2'\n").arg(key, value);
        };
        const QString font = line("font-name", "Cantarell 11");
        const int none = int(theme::Scheme::none);
        const int dark = int(theme::Scheme::dark);
        const int light = int(theme::Scheme::light);
        QTest::newRow("prefers dark")
            << font + line("color-scheme", "prefer-dark") + line("gtk-theme", "Adwaita") << dark;
        QTest::newRow("prefers light")
            << line("color-scheme", "prefer-light") + line("gtk-theme", "Adwaita-dark") << light;
        QTest::newRow("no preference, plain theme")
            << line("color-scheme", "default") + line("gtk-theme", "Adwaita") << none;
        QTest::newRow("no preference, dark theme")
            << line("color-scheme", "default") + line("gtk-theme", "Adwaita-dark") << dark;
        QTest::newRow("older GNOME, dark theme in capitals")
            << font + line("gtk-theme", "Yaru-Dark") << dark;
        QTest::newRow("dark only inside the name")
            << line("gtk-theme", "Darkish-Blue") + line("icon-theme", "x-dark") << none;
        QTest::newRow("nothing listed") << QString() << none;
    }
    void gnome_settings() {
        QFETCH(QString, listing);
        QFETCH(int, scheme);
        QCOMPARE(int(theme::gnome_scheme(listing)), scheme);
    }
};

QTEST_MAIN(TestTheme)
#include "test_theme.moc"
