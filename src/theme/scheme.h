// What the desktop says about light and dark, and when it changes its mind while the tool runs.
// Qt Core only (Qt DBus on Linux): the window decides its palette from a `SchemeSource`, and a
// test hands it one it drives.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace theme {

// The desktop's preference; `none` when it states none or cannot be asked.
enum class Scheme { none, dark, light };

class SchemeSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual Scheme current() const = 0;

Q_SIGNALS:
    // The preference changed; `current()` holds the new one.
    void changed();
};

// A source that says what it was last told: for systems that cannot be asked, and for tests
// that play the desktop.
class PlainScheme : public SchemeSource {
    Q_OBJECT
public:
    explicit PlainScheme(Scheme scheme = Scheme::none, QObject* parent = nullptr)
        : SchemeSource(parent), _scheme(scheme) {}
    Scheme current() const override { return _scheme; }
    // Announces `changed` when it differs from what was said before.
    void set(Scheme scheme);

private:
    Scheme _scheme;
};

// The XDG desktop portal's appearance setting `color-scheme`: 1 is dark, 2 light, anything
// else (0 is "no preference") none.
Scheme portal_scheme(uint value);

// GNOME's interface settings as `gsettings list-recursively org.gnome.desktop.interface`
// prints them: `color-scheme` 'prefer-dark' or 'prefer-light' decides; failing that a
// `gtk-theme` whose name ends in "-dark" (in any case) is dark; none otherwise.
Scheme gnome_scheme(const QString& listing);

// Whether the palette the desktop asks for is the dark one: dark unless it says light.
inline bool dark_for(Scheme scheme) {
    return scheme != Scheme::light;
}

// The desktop's own source. On Linux: the portal's appearance setting over the session bus,
// followed as it changes, with GNOME's settings read once where the portal states nothing. On
// Windows: the apps' light or dark setting, followed through the system's change message.
// Elsewhere a source that states nothing. Made on the window's thread.
std::unique_ptr<SchemeSource> desktop_scheme();

} // namespace theme
