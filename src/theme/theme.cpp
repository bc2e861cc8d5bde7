/*
 * Turns a palette of named colours and five fonts into the application's look, and lets widgets
 * find that look again. Building a Theme picks the font families and draws the arrow images; apply
 * then hands the application a style, a QPalette, a font and the sheet that style_sheet fills in
 * from a template. The way back from a widget is a dynamic property holding the theme's address,
 * looked up on the widget's window first and on the application second. The sheet's named looks
 * hang on another property, the role, which is matched when a widget is polished. A theme must
 * therefore stay at its address for as long as a property refers to it.
 */
#include "theme.h"

#include "dpi.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QWidget>

namespace theme {

// Every text colour reaches 4.5:1 (WCAG AA) on each background the style sheet and the painted
// widgets put it on, in both palettes; tests/gui/widgets/test_theme.cpp holds the pairs.
const Palette DARK = {
    {"bg", "#14171c"},   {"panel", "#1b1f26"}, {"raised", "#232833"}, {"border", "#2e3540"},
    {"text", "#dfe4ec"}, {"muted", "#989fab"}, {"accent", "#3f6fd0"}, {"accent_dim", "#2f4c86"},
    {"good", "#48b585"}, {"warn", "#d9a441"},  {"bad", "#da7272"},    {"field", "#11141a"},
};

// Needs the same role names as DARK: a placeholder in the template that is no key of the palette
// stops the program in style_sheet. Here `field` and `panel` are both white, so an input on a
// panel is set off by its border alone.
const Palette LIGHT = {
    {"bg", "#f2f4f7"},   {"panel", "#ffffff"}, {"raised", "#e8ebf0"}, {"border", "#cdd3dc"},
    {"text", "#1a1f27"}, {"muted", "#525a64"}, {"accent", "#35529b"}, {"accent_dim", "#5472b5"},
    {"good", "#1c8259"}, {"warn", "#8a5e14"},  {"bad", "#b03d3d"},    {"field", "#ffffff"},
};

namespace {

// The selectors in the template spell this name out as [role="..."], so the two have to change
// together.
constexpr const char* ROLE = "role";
// Holds a Theme's address as a plain number, which owns nothing and does not notice the theme's
// end. The destructor clears it from the application; a theme attached to a window has to outlive
// that window's use of it.
constexpr const char* THEME_PROPERTY = "voren_theme";
// Set on the application and not kept in a Theme, so that a second Theme object applied later
// finds the style already in place.
constexpr const char* FUSION_PROPERTY = "voren_fusion";

// Gives declarations such as font-family: "Segoe UI"; font-size: 10pt; font-weight: normal; with
// the family quoted because names may hold spaces. The closing semicolon lets another declaration
// follow the placeholder directly, as the Mono text box does with its border.
QString font_rule(const QString& family, int points, bool bold) {
    return QStringLiteral("font-family: \"%1\"; font-size: %2pt; font-weight: %3;")
        .arg(family)
        .arg(points)
        .arg(bold ? "bold" : "normal");
}

// The catalogue, written with placeholders: {role} is a palette colour, {px:N} a length in design
// pixels, {font:NAME} one of the five fonts, {fam:NAME:SIZE[:bold]} a font's family at a size.
const char* const TEMPLATE = R"QSS(
QMainWindow, QDialog { background: {bg}; }
QToolTip { background: {raised}; color: {text}; border: {px:1} solid {border}; }

QWidget[role="Panel"], QWidget[role="Rail"], QWidget[role="Bar"] { background: {panel}; border: none; }
QWidget[role="Card"] { background: {panel}; border: {px:1} solid {border}; }

QLabel { background: transparent; color: {text}; }
QLabel[role="Panel"] { background: {panel}; color: {text}; {font:FONT} }
QLabel[role="Muted"] { background: {bg}; color: {muted}; {font:FONT_SMALL} }
QLabel[role="PanelMuted"] { background: {panel}; color: {muted}; {font:FONT_SMALL} }
QLabel[role="PanelGood"] { background: {panel}; color: {good}; {font:FONT} }
QLabel[role="PanelWarn"] { background: {panel}; color: {warn}; {font:FONT} }
QLabel[role="PanelBad"] { background: {panel}; color: {bad}; {font:FONT} }
QLabel[role="Title"] { background: {bg}; color: {text}; {font:FONT_TITLE} }
QLabel[role="Head"] { background: {panel}; color: {text}; {font:FONT_BOLD} }
QLabel[role="Value"] { background: {panel}; color: {text}; {font:MONO} }
QLabel[role="ValueMuted"] { background: {panel}; color: {muted}; {font:MONO} }
QLabel[role="Good"] { background: {panel}; color: {good}; {font:MONO} }
QLabel[role="Warn"] { background: {panel}; color: {warn}; {font:MONO} }
QLabel[role="Bad"] { background: {panel}; color: {bad}; {font:MONO} }
QLabel[role="Bar"] { background: {panel}; color: {text}; {font:FONT} }
QLabel[role="BarMuted"] { background: {panel}; color: {muted}; {font:FONT_SMALL} }
QLabel[role="BarTitle"] { background: {panel}; color: {text}; {font:FONT_TITLE} }
QLabel[role="Brand"] { background: {panel}; color: {accent}; {fam:FONT:13:bold} }
QLabel[role="Big"] { background: {panel}; color: {text}; {fam:MONO:19:bold} }
QLabel[role="BigGood"] { background: {panel}; color: {good}; {fam:MONO:19:bold} }
QLabel[role="BigWarn"] { background: {panel}; color: {warn}; {fam:MONO:19:bold} }
QLabel[role="BigBad"] { background: {panel}; color: {bad}; {fam:MONO:19:bold} }
QLabel[role="BigMuted"] { background: {panel}; color: {muted}; {fam:MONO:19:bold} }
QLabel[role="Unit"] { background: {panel}; color: {muted}; {font:FONT_SMALL} }
QLabel[role="Caption"] { background: {panel}; color: {muted}; {fam:FONT:8} }
QLabel[role="Faint"] { background: {panel}; color: {muted}; {font:FONT_SMALL} }

QPushButton, QToolButton {
    background: {raised}; color: {text}; border: {px:1} solid {raised};
    padding: {px:6} {px:12}; {font:FONT}
}
QPushButton:hover, QToolButton:hover { background: {border}; border-color: {border}; }
QPushButton:focus, QToolButton:focus { border-color: {accent}; }
QPushButton:disabled, QToolButton:disabled { background: {panel}; color: {muted}; border-color: {panel}; }
QToolButton::menu-indicator { image: none; width: 0px; }

QPushButton[role="Accent"] { background: {accent}; color: #ffffff; border-color: {accent}; }
QPushButton[role="Accent"]:hover { background: {accent_dim}; border-color: {accent_dim}; }
QPushButton[role="Accent"]:focus { border-color: {text}; }
QPushButton[role="Accent"]:disabled { background: {raised}; color: {muted}; border-color: {raised}; }

QPushButton[role="Danger"] { background: {raised}; color: {bad}; border-color: {raised}; }
QPushButton[role="Danger"]:hover { background: {bad}; color: {panel}; border-color: {bad}; }
QPushButton[role="Danger"]:focus { border-color: {accent}; }
QPushButton[role="Danger"]:disabled { background: {raised}; color: {bad}; border-color: {raised}; }

QPushButton[role="Seg"] { background: {raised}; color: {muted}; border: none; padding: {px:6} {px:14}; }
QPushButton[role="Seg"]:hover { background: {border}; color: {muted}; }
QPushButton[role="Seg"]:disabled { background: {raised}; color: {muted}; }
QPushButton[role="SegOn"] { background: {accent}; color: #ffffff; border: none; padding: {px:6} {px:14}; }
QPushButton[role="SegOn"]:hover { background: {accent}; color: #ffffff; }
QPushButton[role="SegOn"]:disabled { background: {accent}; color: {muted}; }
/* A ring a keyboard user sees on either fill; the padding gives back its width. */
QPushButton[role="Seg"]:focus, QPushButton[role="SegOn"]:focus {
    border: {px:2} solid {text}; padding: {px:4} {px:12};
}

QComboBox {
    background: {field}; color: {text}; border: {px:1} solid {border};
    padding: {px:5}; {font:FONT}
}
QComboBox:focus { border-color: {accent}; }
QComboBox:disabled { color: {muted}; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: {px:14}; background: {raised}; border: none; }
QComboBox::down-arrow { image: {arrow:down}; width: {px:10}; height: {px:10}; }
QComboBox QAbstractItemView {
    background: {field}; color: {text}; border: {px:1} solid {border}; outline: 0;
    selection-background-color: {accent}; selection-color: #ffffff;
}

QLineEdit {
    background: {field}; color: {text}; border: {px:1} solid {border}; padding: {px:5};
    selection-background-color: {accent_dim}; selection-color: #ffffff;
}
QLineEdit:focus { border-color: {accent}; }
QLineEdit:disabled { color: {muted}; }

QSpinBox, QDoubleSpinBox {
    background: {field}; color: {text}; border: {px:1} solid {border}; padding: {px:4};
    selection-background-color: {accent_dim}; selection-color: #ffffff;
}
QSpinBox:focus, QDoubleSpinBox:focus { border-color: {accent}; }
QSpinBox:disabled, QDoubleSpinBox:disabled { color: {muted}; }
QSpinBox::up-button, QDoubleSpinBox::up-button,
QSpinBox::down-button, QDoubleSpinBox::down-button { width: {px:10}; background: {raised}; border: none; }
QSpinBox::up-button, QDoubleSpinBox::up-button { subcontrol-position: top right; }
QSpinBox::down-button, QDoubleSpinBox::down-button { subcontrol-position: bottom right; }
QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: {arrow:up}; width: {px:8}; height: {px:8}; }
QSpinBox::down-arrow, QDoubleSpinBox::down-arrow { image: {arrow:down}; width: {px:8}; height: {px:8}; }
QSpinBox::up-button:hover, QDoubleSpinBox::up-button:hover,
QSpinBox::down-button:hover, QDoubleSpinBox::down-button:hover { background: {border}; }

QCheckBox, QRadioButton { background: {panel}; color: {text}; spacing: {px:4}; }
QCheckBox:hover, QRadioButton:hover { background: {panel}; }
QCheckBox:disabled, QRadioButton:disabled { color: {muted}; }
QCheckBox::indicator, QRadioButton::indicator {
    width: {px:10}; height: {px:10}; margin: {px:1} {px:4} {px:1} {px:1};
    background: {field}; border: {px:1} solid {muted};
}
QRadioButton::indicator { border-radius: {px:6}; }
QCheckBox::indicator:checked { background: {accent}; border-color: {accent}; image: {arrow:check}; }
QRadioButton::indicator:checked {
    border-color: {accent};
    background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                                stop: 0 #ffffff, stop: 0.4 #ffffff, stop: 0.5 {accent}, stop: 1 {accent});
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: {border}; }

QFrame[frameShape="4"], QFrame[frameShape="5"] { background: {border}; border: none; }

QTableView, QTreeView, QListView {
    background: {field}; alternate-background-color: {field}; color: {text}; border: none;
    selection-background-color: {accent_dim}; selection-color: #ffffff; outline: 0;
}
QHeaderView { background: {raised}; border: none; }
QHeaderView::section {
    background: {raised}; color: {muted}; border: none; padding: {px:5} {px:6}; {font:FONT_SMALL}
}
QHeaderView::section:hover { background: {border}; }
QTableCornerButton::section { background: {raised}; border: none; }

QProgressBar {
    background: {field}; border: none; min-height: {px:6}; max-height: {px:6}; color: transparent;
}
QProgressBar::chunk { background: {accent}; }

QSlider:horizontal { min-height: {px:20}; }
QSlider::groove:horizontal { background: {field}; height: {px:6}; border: {px:1} solid {border}; }
QSlider::handle:horizontal {
    background: {panel}; border: {px:1} solid {muted}; width: {px:30}; margin: -{px:7} 0;
}
QSlider::handle:horizontal:hover { border-color: {text}; }
QSlider::handle:horizontal:focus { border-color: {accent}; }
QSlider::handle:horizontal:disabled { border-color: {border}; }

QScrollArea { background: {bg}; border: none; }
QScrollArea > QWidget#qt_scrollarea_viewport { background: {bg}; }
QScrollBar:vertical { background: {bg}; width: {px:14}; border: none; margin: {px:14} 0 {px:14} 0; }
/* The thumb in `border`: `raised` is all but the trough's own colour in the light palette. */
QScrollBar::handle:vertical { background: {border}; min-height: {px:24}; }
QScrollBar::handle:vertical:hover { background: {muted}; }
QScrollBar::add-line:vertical { background: {bg}; height: {px:14}; subcontrol-position: bottom; subcontrol-origin: margin; border: none; }
QScrollBar::sub-line:vertical { background: {bg}; height: {px:14}; subcontrol-position: top; subcontrol-origin: margin; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: {bg}; }
QScrollBar::up-arrow:vertical { image: {arrow:up}; width: {px:10}; height: {px:10}; }
QScrollBar::down-arrow:vertical { image: {arrow:down}; width: {px:10}; height: {px:10}; }
QScrollBar:horizontal { background: {bg}; height: {px:14}; border: none; margin: 0 {px:14} 0 {px:14}; }
QScrollBar::handle:horizontal { background: {border}; min-width: {px:24}; }
QScrollBar::handle:horizontal:hover { background: {muted}; }
QScrollBar::add-line:horizontal { background: {bg}; width: {px:14}; subcontrol-position: right; subcontrol-origin: margin; border: none; }
QScrollBar::sub-line:horizontal { background: {bg}; width: {px:14}; subcontrol-position: left; subcontrol-origin: margin; border: none; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: {bg}; }
QScrollBar::left-arrow:horizontal { image: {arrow:left}; width: {px:10}; height: {px:10}; }
QScrollBar::right-arrow:horizontal { image: {arrow:right}; width: {px:10}; height: {px:10}; }

QPlainTextEdit, QTextEdit {
    background: {field}; color: {text}; border: {px:1} solid {border};
    selection-background-color: {accent_dim}; selection-color: #ffffff;
}
QPlainTextEdit[role="Mono"] {
    {font:MONO} border: 1px solid {border}; padding: {px:8} {px:10};
}
QPlainTextEdit[role="Mono"]:focus { border-color: {border}; }
)QSS";

// Arrow images in one colour (and the white tick of a check box), in a folder that lives as long as
// the returned object.
std::shared_ptr<QTemporaryDir> make_arrows(const QColor& colour) {
    // Written uncompressed: they are read back once, and compressing them cost more of the
    // window's start than drawing them.
    constexpr int STORED = 100;
    // QTemporaryDir removes its folder when it is destroyed. Copies of a Theme share this pointer,
    // so the files stay until the last copy is gone.
    auto dir = std::make_shared<QTemporaryDir>();
    // Drawn large; a style sheet scales an image down to its box, never up.
    constexpr int S = 32;
    // The triangle's bounds, 4 to 28 across and 10 to 22 down, are centred on (16, 16), the middle
    // of the image. Turning it about that point keeps it centred in all four directions.
    const QPolygonF down({QPointF(4, 10), QPointF(28, 10), QPointF(16, 22)});
    // QPainter turns clockwise on screen because y grows downwards: the tip at (16, 22) goes to
    // (10, 16) at 90 degrees, which points left, to (16, 10) at 180 and to (22, 16) at 270.
    const struct {
        const char* name;
        int degrees;
    } turns[] = {{"down", 0}, {"left", 90}, {"up", 180}, {"right", 270}};
    for (const auto& t : turns) {
        QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised pixels, which would show around the triangle.
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // These act on a point in reverse order: the centre moves to the origin, the shape turns,
        // and the centre moves back. Rotating alone would turn it about the top left corner and
        // carry it out of the image.
        p.translate(S / 2.0, S / 2.0);
        p.rotate(t.degrees);
        p.translate(-S / 2.0, -S / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(down);
        p.end();
        // For PNG the last argument governs compression and not fidelity, so the picture is the
        // same at any value. The file name has to agree with the url that style_sheet builds for
        // {arrow:NAME}.
        img.save(dir->filePath(QStringLiteral("arrow-%1.png").arg(t.name)), "PNG", STORED);
    }
    // The tick of a checked box, white on the accent.
    QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A width of 5 in 32 comes to about 1.6 in the indicator's 10 design pixels, so the tick
    // survives the scaling down. The round caps reach 2.5 past the end points, which still leaves
    // them inside the image.
    p.setPen(QPen(QColor("#ffffff"), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 9)}));
    p.end();
    img.save(dir->filePath("arrow-check.png"), "PNG", STORED);
    return dir;
}

// Looks at `o` alone and not at its parents. A missing property and a stored address of zero both
// give nullptr, so callers have a single case to handle.
const Theme* theme_in(const QObject* o) {
    if (o == nullptr) {
        return nullptr;
    }
    const QVariant v = o->property(THEME_PROPERTY);
    return v.isValid() ? reinterpret_cast<const Theme*>(v.value<quintptr>()) : nullptr;
}

} // namespace

// The outer loop runs over `wanted`, so preference decides and not the order of installation: with
// "DejaVu Sans" and "INTER" installed and "Inter" wanted before "DejaVu Sans", the result is
// "INTER".
QString pick_family(const QStringList& installed, const QStringList& wanted) {
    for (const QString& w : wanted) {
        for (const QString& have : installed) {
            if (have.compare(w, Qt::CaseInsensitive) == 0) {
                return have;
            }
        }
    }
    return {};
}

// `c` is a copy of the palette and is filled before the body runs, which the arrows at the end
// rely on for their colour. They are drawn only here: assigning a whole Theme brings its arrows
// along, while changing `c` alone leaves them in the former `muted`.
Theme::Theme(bool dark_) : c(dark_ ? DARK : LIGHT), dark(dark_) {
    const QStringList installed = QFontDatabase::families();
    QString sans = pick_family(installed, FAMILIES);
    if (sans.isEmpty()) {
        sans = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    QString mono = pick_family(installed, MONO_FAMILIES);
    if (mono.isEmpty()) {
        mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }
    auto make = [](const QString& family, int points, bool bold) {
        QFont f(family, points, bold ? QFont::Bold : QFont::Normal);
        return f;
    };
    FONT = make(sans, 10, false);
    FONT_BOLD = make(sans, 10, true);
    FONT_TITLE = make(sans, 15, true);
    FONT_SMALL = make(sans, 9, false);
    MONO = make(mono, 10, false);
    // Guides Qt to a fixed-width substitute if the family cannot be matched. The hint belongs to
    // the QFont only; the style sheet passes on family, size and weight.
    MONO.setStyleHint(QFont::Monospace);
    _images = make_arrows(colour("muted"));
}

// The address is compared because another theme may have been applied since: with A applied and
// then B, the end of A leaves B in place. Likewise a temporary assigned to the applied theme
// clears nothing when it goes. Setting an invalid QVariant removes a dynamic property. The palette
// and style sheet already installed stay as they are.
Theme::~Theme() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app != nullptr && theme_in(app) == this) {
        app->setProperty(THEME_PROPERTY, QVariant());
    }
}

// The pointer is never null: the constructor fills it, and copying a Theme shares it.
QString Theme::_arrows() const {
    return _images->path();
}

// The fallback covers an unknown name only. A role whose text QColor cannot parse gives an invalid
// colour instead.
QColor Theme::colour(const QString& role, const QColor& fallback) const {
    auto it = c.constFind(role);
    return it == c.constEnd() ? fallback : QColor(*it);
}

// Builds the sheet in one pass over the template, so text put in for a placeholder is not searched
// for further ones. Lengths are asked of dpi::px on each call; the sheet keeps the values of that
// moment until the theme is applied again.
QString Theme::style_sheet() const {
    // Maps the names the template uses to this theme's fonts. An unknown name gives nullptr, which
    // fails the conditions below and ends in qFatal.
    auto font_of = [this](const QString& name) -> const QFont* {
        if (name == "FONT") {
            return &FONT;
        }
        if (name == "FONT_BOLD") {
            return &FONT_BOLD;
        }
        if (name == "FONT_TITLE") {
            return &FONT_TITLE;
        }
        if (name == "FONT_SMALL") {
            return &FONT_SMALL;
        }
        if (name == "MONO") {
            return &MONO;
        }
        return nullptr;
    };
    // Matches a word in braces with an optional part after a colon and no spaces: {bg}, {px:6},
    // {fam:MONO:19:bold}. The braces of a style rule pass through because a space or line break
    // follows them; a rule written tightly as {color:red} would be taken for a placeholder.
    static const QRegularExpression placeholder(R"(\{(\w+)(?::([\w.:]+))?\})");
    const QString in = QString::fromUtf8(TEMPLATE);
    QString out;
    out.reserve(in.size() * 2);
    // Everything in the template before this position is already in `out`. The stretch up to the
    // next match is copied unchanged, and the remainder after the last match follows the loop.
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(in); it.hasNext();) {
        const auto m = it.next();
        out += in.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString key = m.captured(1);
        // {fam:FONT:13:bold} gives the key `fam` and the three parts FONT, 13 and bold. For {bg}
        // the second group is empty and SkipEmptyParts makes that an empty list, which the palette
        // branch tests for.
        const QStringList args = m.captured(2).split(':', Qt::SkipEmptyParts);
        QString value;
        if (key == "px" && args.size() == 1) {
            // The unit is added here, so the template writes only the number. A sign stays outside
            // the placeholder: in margin: -{px:7} a result of 7 becomes -7px.
            value = QString::number(dpi::px(args[0].toDouble())) + "px";
        } else if (key == "font" && args.size() == 1 && font_of(args[0]) != nullptr) {
            // The fonts have to be set in points: pointSize returns -1 for a font whose size was
            // given in pixels, and that would end up in the rule.
            const QFont* f = font_of(args[0]);
            value = font_rule(f->family(), f->pointSize(), f->bold());
        } else if (key == "fam" && args.size() >= 2 && font_of(args[0]) != nullptr) {
            // Only the family is taken from the named font. The weight is normal unless the third
            // part is "bold", even if the named font is itself bold.
            value = font_rule(font_of(args[0])->family(), args[1].toInt(),
                              args.size() > 2 && args[2] == "bold");
        } else if (key == "arrow" && args.size() == 1) {
            // The part is not checked against the images drawn, so a misspelt arrow name passes
            // here and shows only as a missing picture. The names are down, left, up, right and
            // check.
            value = QStringLiteral("url(%1/arrow-%2.png)").arg(_arrows(), args[0]);
        } else if (args.isEmpty() && c.contains(key)) {
            value = c.value(key);
        } else {
            // A typo in the catalogue must not go unnoticed as a silently dropped rule.
            qFatal("theme: unknown placeholder %s", qPrintable(m.captured(0)));
        }
        out += value;
    }
    out += in.mid(at);
    return out;
}

void Theme::apply(QApplication* app) {
    // Once: a new style polishes every widget again, and a change of palette already does.
    if (!app->property(FUSION_PROPERTY).toBool()) {
        // The application takes ownership of the style.
        app->setStyle(QStyleFactory::create("Fusion"));
        app->setProperty(FUSION_PROPERTY, true);
    }

    QPalette pal;
    auto set = [&pal](QPalette::ColorRole r, const QColor& col) {
        // QPalette::All writes the active, inactive and disabled groups alike, so an exception for
        // one group has to be made after these calls.
        pal.setColor(QPalette::All, r, col);
    };
    set(QPalette::Window, colour("bg"));
    set(QPalette::WindowText, colour("text"));
    set(QPalette::Base, colour("field"));
    set(QPalette::AlternateBase, colour("panel"));
    set(QPalette::Text, colour("text"));
    set(QPalette::Button, colour("raised"));
    set(QPalette::ButtonText, colour("text"));
    set(QPalette::BrightText, QColor("#ffffff"));
    set(QPalette::Highlight, colour("accent"));
    set(QPalette::HighlightedText, QColor("#ffffff"));
    set(QPalette::ToolTipBase, colour("raised"));
    set(QPalette::ToolTipText, colour("text"));
    set(QPalette::PlaceholderText, colour("muted"));
    set(QPalette::Link, colour("accent"));
    set(QPalette::Light, colour("border"));
    set(QPalette::Midlight, colour("raised"));
    set(QPalette::Mid, colour("border"));
    set(QPalette::Dark, colour("bg"));
    set(QPalette::Shadow, colour("bg"));
    // Has to follow the calls above, which gave the disabled group the normal text colour too; in
    // the other order `muted` would be overwritten.
    for (auto r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        pal.setColor(QPalette::Disabled, r, colour("muted"));
    }
    app->setPalette(pal);
    app->setFont(FONT);
    // Set before the style sheet, because installing the sheet sends widgets a style change, and
    // one that then asks `colour_of` must already find this theme.
    app->setProperty(THEME_PROPERTY, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    app->setStyleSheet(style_sheet());
}

// A dialog is its own window even when it has a parent, so a theme attached to the parent's window
// does not reach it; it falls through to the application's.
const Theme* of(const QWidget* w) {
    if (w != nullptr) {
        if (const Theme* t = theme_in(w->window())) {
            return t;
        }
    }
    return theme_in(QCoreApplication::instance());
}

// `window` has to be top-level, since `of` asks only w->window(). This changes what `of` and
// `colour_of` answer and sets no style sheet. Attaching nullptr sends the window back to the
// application's theme.
void attach(QWidget* window, const Theme* t) {
    window->setProperty(THEME_PROPERTY, QVariant::fromValue(reinterpret_cast<quintptr>(t)));
}

// Looks the theme up on each call and keeps nothing, so a widget that asks while painting follows
// a change of theme at its next repaint. Without any theme it still gets usable colours from DARK.
QColor colour_of(const QWidget* w, const QString& role) {
    const QColor neutral(NEUTRAL);
    if (const Theme* t = of(w)) {
        return t->colour(role, neutral);
    }
    auto it = DARK.constFind(role);
    return it == DARK.constEnd() ? neutral : QColor(*it);
}

void set_role(QWidget* w, const QString& role) {
    // An unchanged role ends here without the cost of polishing, so a caller may set it on every
    // status update.
    if (w->property(ROLE).toString() == role && w->property(ROLE).isValid()) {
        return;
    }
    // An invalid QVariant removes the property, so no role selector matches and the rules for the
    // widget's kind are what is left.
    w->setProperty(ROLE, role.isEmpty() ? QVariant() : QVariant(role));
    // Style sheets resolve property selectors at polish time only. A widget
    // not yet polished is polished when first shown, so it reads its role
    // then; polishing it now would only do the same work twice.
    if (!w->testAttribute(Qt::WA_WState_Polished))
        return;
    // Polishing matches the selectors against the new value, so it must come after the property is
    // set. Only `w` is refreshed: a rule that styled a child through its parent's role would not
    // be, and the template has none.
    QStyle* s = w->style();
    s->unpolish(w);
    s->polish(w);
    w->update();
}

// Empty for a widget without a role.
QString role_of(const QWidget* w) {
    return w->property(ROLE).toString();
}

// Each result must have a QLabel rule in the template; a name without one would quietly fall back
// to the plain label. The comparison is case-sensitive, so "Good" gives "PanelMuted".
QString panel_role(const QString& kind) {
    if (kind == "good") {
        return "PanelGood";
    }
    if (kind == "warn") {
        return "PanelWarn";
    }
    if (kind == "bad") {
        return "PanelBad";
    }
    return "PanelMuted";
}

// The percentage picks the file and also sets the pixmap's device pixel ratio, which keeps the
// size on screen constant: at 150 the file is logo-150.png, and an image 174 pixels wide is shown
// 174 / 1.5 = 116 wide.
QPixmap logo(const QString& assets_dir, double ratio, const QColor& word) {
    const int pct = dpi::logo_percent(ratio);
    QImage img(QStringLiteral("%1/logo-%2.png").arg(assets_dir).arg(pct));
    if (img.isNull()) {
        return {};
    }
    // The drawing has the mark in its left 23 of 116 design pixels and the word, in one colour,
    // from 32 on; the word takes the palette's text colour, its edges keeping their coverage.
    img = img.convertToFormat(QImage::Format_ARGB32);
    // RGB_MASK keeps the low 24 bits, so `ink` has no alpha of its own and each pixel's alpha can
    // be joined to it: ink 0x1a1f27 on a pixel 0x80ffffff gives 0x801a1f27. This needs the
    // unpremultiplied ARGB32 format; in a premultiplied one the colour would have to be scaled by
    // the alpha.
    const QRgb ink = word.rgb() & RGB_MASK;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // Starts in the gap between mark and word, so the mark keeps its colours. At a width of
        // 174 the mark ends at 34.5 and the word begins at 48, and 174 * 27 / 116 gives 40.
        // Multiplying first matters, as 27 / 116 in integers is 0.
        for (int x = img.width() * 27 / 116; x < img.width(); ++x) {
            line[x] = ink | (line[x] & ~RGB_MASK);
        }
    }
    QPixmap pm = QPixmap::fromImage(img);
    pm.setDevicePixelRatio(pct / 100.0);
    return pm;
}

} // namespace theme
