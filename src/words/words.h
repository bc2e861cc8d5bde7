// The tool's own words for the board's settings: a title, a paragraph and a
// line per value for the settings it knows, and the unit a number counts.
// The Settings page draws them; messages, the snapshot diff and vorenctl say
// a setting with the same words.
//
// Logic only: Qt Core and the protocol's records, no state, any thread.
#pragma once

#include "ctl.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace words {

// The tool's own words for a setting it knows, by path ("led brightness"), in the window's
// language (English where no translation is installed, as in vorenctl). The values stay the
// board's words.
struct Help {
    QString title;
    QString paragraph;
    QList<QPair<QString, QString>> lines; // (value, what it does)
};
std::optional<Help> help_for(const QString& path);

// A setting in a message, away from the card that gives its name a context:
// the tool's title for it ("Neutral delay"), else the board's whole path.
QString title_of(const QString& path);
QString title_of(const ctl::Setting& setting);

// The unit a setting's value counts ("s"); empty when the tool knows none.
QString unit_of(const QString& path);
// A value with its unit: "10 s"; the value alone when there is no unit.
QString with_unit(const QString& path, const QString& value);
QString with_unit(const ctl::Setting& setting, const QString& value);

// A setting and a value in the words the page shows them: "Neutral delay = 10 s"; a setting
// the tool has no words for goes by the board's path for it ("controls paddles = swap").
QString setting_said(const ctl::Setting& setting, const QString& value);

} // namespace words
