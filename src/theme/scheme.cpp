/*
 * Turns a desktop's raw answers, a portal number or a settings listing, into a Scheme, and picks
 * at compile time which source the caller gets.
 */
#include "scheme.h"

#include <QRegularExpression>
#include <QStringList>

namespace theme {

// Each system's own source, in a file built for that system only.
#if defined(Q_OS_WIN)
std::unique_ptr<SchemeSource> windows_scheme();
#elif defined(VOREN_DESKTOP_PORTAL)
std::unique_ptr<SchemeSource> portal_scheme_source();
#endif

void PlainScheme::set(Scheme scheme) {
    if (scheme == _scheme)
        return;
    // Stored before the signal, so a directly connected slot that calls current() reads the new
    // value.
    _scheme = scheme;
    Q_EMIT changed();
}

Scheme portal_scheme(uint value) {
    switch (value) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return Scheme::none;
    }
}

Scheme gnome_scheme(const QString& listing) {
    QString colours;
    QString gtk;
    // Captures key and value, quotes dropped: "org.gnome.desktop.interface gtk-theme
    // 'Adwaita-dark'" gives gtk-theme and Adwaita-dark.
    static const QRegularExpression line(QStringLiteral(R"(^\S+\s+(\S+)\s+'?([^']*)'?\s*$)"));
    for (const QString& l : listing.split(QLatin1Char('\n'))) {
        const auto m = line.match(l.trimmed());
        if (!m.hasMatch())
            continue;
        if (m.captured(1) == QLatin1String("color-scheme"))
            colours = m.captured(2);
        else if (m.captured(1) == QLatin1String("gtk-theme"))
            gtk = m.captured(2);
    }
    // Decided after the loop, so the listing's order doesn't matter. Another value, such as
    // 'default', falls through to the theme's name.
    if (colours == QLatin1String("prefer-dark"))
        return Scheme::dark;
    if (colours == QLatin1String("prefer-light"))
        return Scheme::light;
    // Before GNOME had a colour scheme, a dark desktop was a theme with a dark variant's name.
    return gtk.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ? Scheme::dark : Scheme::none;
}

std::unique_ptr<SchemeSource> desktop_scheme() {
#if defined(Q_OS_WIN)
    return windows_scheme();
#elif defined(VOREN_DESKTOP_PORTAL)
    return portal_scheme_source();
#else
    // Starts at Scheme::none, which dark_for turns into the dark palette.
    return std::make_unique<PlainScheme>();
#endif
}

} // namespace theme
