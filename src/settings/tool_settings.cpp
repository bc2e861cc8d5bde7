/*
 * Reads the tool's INI file into a ToolSettings value, sorts a file's keys into known and unknown,
 * and finds the known keys a mistyped one resembles. load starts from the defaults and lets usable
 * values replace them. check_keys and suggest_keys both work from known_keys, so a key newly read
 * by load must be added to that list, or the checks will report it as unknown.
 */
#include "tool_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace vsettings {

namespace {

// A missing key reads as an empty string and so is off; so are "1", "yes" and "on".
bool switched_on(const QSettings& ini, const QString& key) {
    return ini.value(key).toString().trimmed().toLower() == QLatin1String("true");
}

ThemeChoice theme_choice(const QString& word, ThemeChoice otherwise) {
    const QString w = word.trimmed().toLower();
    for (const ThemeChoice c : {ThemeChoice::system, ThemeChoice::dark, ThemeChoice::light})
        if (w == theme_word(c))
            return c;
    return otherwise;
}

} // namespace

QString theme_word(ThemeChoice choice) {
    switch (choice) {
    case ThemeChoice::dark:
        return QStringLiteral("dark");
    case ThemeChoice::light:
        return QStringLiteral("light");
    case ThemeChoice::system:
        break;
    }
    // Reached for system, and for a value outside the enum as well.
    return QStringLiteral("system");
}

ToolSettings ToolSettings::load(const QString& path) {
    ToolSettings s;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return s;
    QSettings ini(path, QSettings::IniFormat);
    const auto catalogue = ini.value(key::CATALOGUE).toString().trimmed();
    if (!catalogue.isEmpty())
        s.catalogue = catalogue;
    // Needs no test for empty, unlike the catalogue: the default is empty too, so a missing key
    // changes nothing.
    s.catalogue_ca = ini.value(key::CATALOGUE_CA).toString().trimmed();
    const auto handover = ini.value(key::HANDOVER).toString().trimmed();
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9_]{11}$"));
    if (shape.match(handover).hasMatch())
        s.handover = handover;
    s.auto_connect = switched_on(ini, key::AUTO_CONNECT);
    s.check_on_connect = switched_on(ini, key::CHECK_ON_CONNECT);
    s.drive_base = ini.value(key::DRIVE_BASE).toString().trimmed();
    // s.theme still holds the default here, which is what an unusable word falls back to.
    s.theme = theme_choice(ini.value(key::THEME).toString(), s.theme);
    s.language = ini.value(key::LANGUAGE).toString().trimmed();
    return s;
}

QString ToolSettings::default_path() {
    // Not AppConfigLocation: that follows the asking program's name, and
    // vorenctl must read the window's file.
    const auto dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return dir.isEmpty() ? QString()
                         : QDir(dir).filePath(QStringLiteral("voren-link/voren-link.ini"));
}

QStringList ToolSettings::known_keys() {
    return {key::CATALOGUE,        key::CATALOGUE_CA, key::HANDOVER, key::AUTO_CONNECT,
            key::CHECK_ON_CONNECT, key::DRIVE_BASE,   key::THEME,    key::LANGUAGE};
}

KeyCheck check_keys(const QString& path) {
    KeyCheck c;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return c;
    c.exists = true;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError || !QFileInfo(path).isReadable()) {
        // Returns before the keys are listed, so both lists stay empty and readable is what tells
        // this file from one with no keys.
        c.readable = false;
        return c;
    }
    const QStringList held = ini.allKeys();
    const QStringList known = ToolSettings::known_keys();
    // Looping over the known keys gives their order, not the file's. The comparison minds case, so
    // a key spelt with other capitals is listed as unknown.
    for (const QString& k : known)
        if (held.contains(k))
            c.known.append(k);
    for (const QString& k : held)
        if (!known.contains(k))
            c.unknown.append(k);
    return c;
}

QStringList unknown_keys(const QString& path) {
    return check_keys(path).unknown;
}

namespace {

// Levenshtein's distance: the fewest letters put in, taken out or changed.
int edit_distance(const QString& a, const QString& b) {
    // One row of the table is enough: after pass i, row[j] is the distance between the first i
    // letters of a and the first j of b. It starts as 0, 1, 2 and so on, the cost of building b
    // from nothing.
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + cost});
            // Saves the previous pass's value before the next column needs it; row[j] itself has
            // just been overwritten.
            diagonal = above;
        }
    }
    return row.back();
}

QString section_of(const QString& k) {
    const auto slash = k.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : k.left(slash);
}

// Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole key.
QString name_of(const QString& k) {
    return k.mid(k.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QStringList suggest_keys(const QString& key) {
    const QString asked = key.trimmed().toLower();
    if (asked.isEmpty())
        return {};
    int best = -1;
    QStringList out;
    for (const QString& known : ToolSettings::known_keys()) {
        const QString k = known.toLower();
        int d = edit_distance(asked, k);
        // For "handover" the full distance to "console/handover" is 8, but the names match, so the
        // misplaced section costs just 0 + 1 = 1.
        if (section_of(asked) != section_of(k))
            d = std::min(d, edit_distance(name_of(asked), name_of(k)) + 1);
        if (best < 0 || d < best) {
            best = d;
            out = {known};
        } else if (d == best) {
            out.append(known);
        }
    }
    // A slip of the keyboard: a few letters, fewer for a short name, and
    // never most of the name.
    const int allowed = std::max(2, int(name_of(asked).size()) / 3);
    // "them" has four letters, so allowed is max(2, 1) = 2, and "appearance/theme" at distance 1 +
    // 1 = 2 is offered. The second test matters for very short names: with two letters a distance
    // of 2 would replace the whole name, so nothing is offered.
    return best <= allowed && best < name_of(asked).size() ? out : QStringList();
}

} // namespace vsettings
