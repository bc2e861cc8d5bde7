// The telemetry line that drives the cluster: the tables of every choice, bit
// and gauge it carries, and the one record that knows the field order.
// Pure: no input or output.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace telem {

inline const QString TAG = QStringLiteral("V1");

// Captions stay English here, marked in the context "telem": the window shows each through
// QCoreApplication::translate("telem", caption), and tests find entries by their English.

// A choice offered to the user and the letter sent for it.
struct Choice {
    QString caption;
    QString sent;
};

// A choice whose value on the line is a number.
struct NumberChoice {
    QString caption;
    int sent;
};

// One bit of a bit-set field.
struct Bit {
    QString caption;
    int mask;
};

// A numeric field of the line, with the range and default the test bench
// offers and how long its sweep takes from one end to the other.
struct Gauge {
    QString key;
    QString caption;
    int lowest;
    int highest;
    int def;
    double sweep_s;
};

inline const QList<Choice> IGNITION = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Off")), QStringLiteral("O")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Accessory")), QStringLiteral("A")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Ignition")), QStringLiteral("I")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Running")), QStringLiteral("R")},
};

inline const QList<Choice> GEAR_MODES = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Auto")), QStringLiteral("A")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Sport")), QStringLiteral("S")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Manual")), QStringLiteral("M")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Emulated")), QStringLiteral("E")},
};

inline const QList<Choice> THEMES = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Default")), QStringLiteral("D")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Sport")), QStringLiteral("S")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Comfort")), QStringLiteral("C")},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Eco")), QStringLiteral("E")},
};

inline const QStringList GEARS = {
    QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("N"), QStringLiteral("1"),
    QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
    QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
};

inline const QList<NumberChoice> UNITS = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "km/h  °C")), 0},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "mph  °F")), 1},
};

inline const QList<Bit> LIGHTS = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Low beam")), 0x1},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "High beam")), 0x2},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Fog")), 0x4},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "DRL")), 0x8},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Auto")), 0x10},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Indicator left")), 0x20},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Indicator right")), 0x40},
};

inline const QList<Bit> WARNINGS = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Handbrake")), 0x1},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Traction / ESP")), 0x2},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Check engine")), 0x4},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "ESP off")), 0x8},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Low tyre")), 0x10},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Seat belt")), 0x20},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Steering")), 0x40},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Transmission")), 0x80},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Brake")), 0x100},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "ABS")), 0x200},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Speed warning")), 0x400},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Damage")), 0x800},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Engine hot")), 0x1000},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Oil pressure")), 0x2000},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Launch control")), 0x4000},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Gearbox temp")), 0x8000},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "Clutch")), 0x10000},
};

// The cluster's own buttons; the line carries the code of the one held down.
inline const QList<NumberChoice> CLUSTER_BUTTONS = {
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "none")), 0},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "menu / BC")), 1},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "select")), 2},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "up")), 3},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "down")), 4},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "left")), 5},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "right")), 6},
    {QStringLiteral(QT_TRANSLATE_NOOP("telem", "back")), 7},
};

inline const QList<Gauge> GAUGES = {
    {QStringLiteral("rpm"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Revs")), 0, 9000, 800, 4.0},
    {QStringLiteral("speed"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Speed  km/h")), 0, 320, 0,
     9.0},
    {QStringLiteral("fuel"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Fuel  %")), 0, 100, 60,
     23.0},
    {QStringLiteral("coolant"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Coolant  °C")), 0, 140,
     90, 31.0},
    {QStringLiteral("oil"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Oil  °C")), 0, 160, 105,
     37.0},
    {QStringLiteral("oilp"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Oil pressure  bar/10")), 0,
     50, 32, 13.0},
    {QStringLiteral("boost"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Boost  bar/100")), -100,
     300, 0, 6.0},
    {QStringLiteral("cruise"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Cruise  km/h")), 0, 250,
     0, 17.0},
    {QStringLiteral("limit"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Speed limit  km/h")), 0,
     250, 0, 19.0},
    {QStringLiteral("bright"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Backlight")), 0, 255, 0,
     11.0},
    {QStringLiteral("preprpm"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Rev bar from")), 0, 9000,
     0, 29.0},
    {QStringLiteral("shiftrpm"), QStringLiteral(QT_TRANSLATE_NOOP("telem", "Rev bar to")), 0, 9000,
     0, 41.0},
};

// Every gauge key with its default.
QMap<QString, int> default_values();

// One snapshot of everything the line carries; its owner sets the fields.
struct Telemetry {
    QString ign = QStringLiteral("R");
    QString gear = QStringLiteral("P");
    QString gearmode = QStringLiteral("A");
    QString theme = QStringLiteral("D");
    int units = 0;
    int lights = 0;
    int status = 0;
    int clbtn = 0;
    QMap<QString, int> values = default_values();

    // The whole line, CR LF included. Writes what the record holds; no range
    // is checked.
    QString line() const;
};

} // namespace telem
