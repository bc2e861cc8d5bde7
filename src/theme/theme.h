#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QApplication;
class QTemporaryDir;
class QWidget;

namespace theme {

// Palette role name ("bg", "accent_dim", ...) to colour text ("#14171c").
using Palette = QMap<QString, QString>;

extern const Palette DARK;
extern const Palette LIGHT;

// The status kinds by name, for code that hands one to a dot, a metric or the message line.
inline const QString MUTED = QStringLiteral("muted");
inline const QString GOOD = QStringLiteral("good");
inline const QString WARN = QStringLiteral("warn");
inline const QString BAD = QStringLiteral("bad");

// The status kinds; each is shown in the palette role of the same name.
inline const QStringList KINDS = {MUTED, GOOD, WARN, BAD};

// The colour of a kind that is not a palette role.
inline const QString NEUTRAL = "#888";

// Proportional and fixed-width families, in order of preference.
inline const QStringList FAMILIES = {"Segoe UI", "Inter", "Helvetica Neue", "DejaVu Sans"};
inline const QStringList MONO_FAMILIES = {"Consolas", "SF Mono", "Menlo", "DejaVu Sans Mono"};

// The first of `wanted` that `installed` holds, compared without regard to case, spelled as
// installed; empty when none is.
QString pick_family(const QStringList& installed, const QStringList& wanted);

// The window's look: palette, fonts and the style sheet generated from them.
class Theme {
public:
    // Reads the installed font families, so a QGuiApplication must exist.
    explicit Theme(bool dark = true);
    // Withdraws itself from the application it was applied to, so no widget finds a dead theme.
    ~Theme();
    Theme(const Theme&) = default;
    Theme& operator=(const Theme&) = default;

    Palette c;
    bool dark;

    QFont FONT;
    QFont FONT_BOLD;
    QFont FONT_TITLE;
    QFont FONT_SMALL;
    QFont MONO;

    // The colour of a palette role; `fallback` when the name is not a role.
    QColor colour(const QString& role, const QColor& fallback = QColor(NEUTRAL)) const;

    // The whole style sheet: widget-kind looks and every named role.
    QString style_sheet() const;

    // Installs the look on the application: Fusion, a matching QPalette, the default font and the
    // style sheet. Widgets then find this theme through `of`. The theme must outlive the
    // application's use of it: the style sheet refers to arrow images it keeps. Applied again
    // (another palette assigned to the same theme while the window runs), every widget is
    // polished anew and repainted; a widget that draws itself asks `colour_of` as it paints,
    // and one that keeps a colour takes it again on QEvent::StyleChange.
    void apply(QApplication* app);

private:
    // Arrow images in the `muted` colour: style sheets can colour an arrow only through an image.
    std::shared_ptr<QTemporaryDir> _images;
    QString _arrows() const;
};

// The theme of the window that holds `w`: the one attached to its top-level window, else the one
// applied to the application; nullptr when there is neither.
const Theme* of(const QWidget* w);

// Attaches `t` to the top-level window `window`, for windows that do not use the application's.
void attach(QWidget* window, const Theme* t);

// The colour of a palette role as `w` should draw it: its window's theme, else the dark palette;
// NEUTRAL when the name is not a role.
QColor colour_of(const QWidget* w, const QString& role);

// Gives `w` a named style role (a `role` property the style sheet selects on) and re-polishes
// it, so a role can change at any time. An empty role returns the widget to its kind's look.
void set_role(QWidget* w, const QString& role);
QString role_of(const QWidget* w);

// The role that shows a status kind in a `Panel` label ("good" -> "PanelGood"); "muted" and any
// other kind give "PanelMuted".
QString panel_role(const QString& kind);

// The rail's logo from `assets_dir` at the rendering nearest `ratio` (a device pixel ratio),
// drawn at its design size, its word in `word` (the palette's text); a null pixmap when it
// cannot be loaded.
QPixmap logo(const QString& assets_dir, double ratio, const QColor& word);

} // namespace theme
