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
    {QStringLiteral("Off"), QStringLiteral("O")},
    {QStringLiteral("Accessory"), QStringLiteral("A")},
    {QStringLiteral("Ignition"), QStringLiteral("I")},
    {QStringLiteral("Running"), QStringLiteral("R")},
};

inline const QList<Choice> GEAR_MODES = {
    {QStringLiteral("Auto"), QStringLiteral("A")},
    {QStringLiteral("Sport"), QStringLiteral("S")},
    {QStringLiteral("Manual"), QStringLiteral("M")},
    {QStringLiteral("Emulated"), QStringLiteral("E")},
};

inline const QList<Choice> THEMES = {
    {QStringLiteral("Default"), QStringLiteral("D")},
    {QStringLiteral("Sport"), QStringLiteral("S")},
    {QStringLiteral("Comfort"), QStringLiteral("C")},
    {QStringLiteral("Eco"), QStringLiteral("E")},
};

inline const QStringList GEARS = {
    QStringLiteral("P"), QStringLiteral("R"), QStringLiteral("N"), QStringLiteral("1"),
    QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
    QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
};

inline const QList<NumberChoice> UNITS = {
    {QStringLiteral("km/h  °C"), 0},
    {QStringLiteral("mph  °F"), 1},
};

inline const QList<Bit> LIGHTS = {
    {QStringLiteral("Low beam"), 0x1},
    {QStringLiteral("High beam"), 0x2},
    {QStringLiteral("Fog"), 0x4},
    {QStringLiteral("DRL"), 0x8},
    {QStringLiteral("Auto"), 0x10},
    {QStringLiteral("Indicator left"), 0x20},
    {QStringLiteral("Indicator right"), 0x40},
};

inline const QList<Bit> WARNINGS = {
    {QStringLiteral("Handbrake"), 0x1},         {QStringLiteral("Traction / ESP"), 0x2},
    {QStringLiteral("Check engine"), 0x4},      {QStringLiteral("ESP off"), 0x8},
    {QStringLiteral("Low tyre"), 0x10},         {QStringLiteral("Seat belt"), 0x20},
    {QStringLiteral("Steering"), 0x40},         {QStringLiteral("Transmission"), 0x80},
    {QStringLiteral("Brake"), 0x100},           {QStringLiteral("ABS"), 0x200},
    {QStringLiteral("Speed warning"), 0x400},   {QStringLiteral("Damage"), 0x800},
    {QStringLiteral("Engine hot"), 0x1000},     {QStringLiteral("Oil pressure"), 0x2000},
    {QStringLiteral("Launch control"), 0x4000}, {QStringLiteral("Gearbox temp"), 0x8000},
    {QStringLiteral("Clutch"), 0x10000},
};

// The cluster's own buttons; the line carries the code of the one held down.
inline const QList<NumberChoice> CLUSTER_BUTTONS = {
    {QStringLiteral("none"), 0},  {QStringLiteral("menu / BC"), 1}, {QStringLiteral("select"), 2},
    {QStringLiteral("up"), 3},    {QStringLiteral("down"), 4},      {QStringLiteral("left"), 5},
    {QStringLiteral("right"), 6}, {QStringLiteral("back"), 7},
};

inline const QList<Gauge> GAUGES = {
    {QStringLiteral("rpm"), QStringLiteral("Revs"), 0, 9000, 800, 4.0},
    {QStringLiteral("speed"), QStringLiteral("Speed  km/h"), 0, 320, 0, 9.0},
    {QStringLiteral("fuel"), QStringLiteral("Fuel  %"), 0, 100, 60, 23.0},
    {QStringLiteral("coolant"), QStringLiteral("Coolant  °C"), 0, 140, 90, 31.0},
    {QStringLiteral("oil"), QStringLiteral("Oil  °C"), 0, 160, 105, 37.0},
    {QStringLiteral("oilp"), QStringLiteral("Oil pressure  bar/10"), 0, 50, 32, 13.0},
    {QStringLiteral("boost"), QStringLiteral("Boost  bar/100"), -100, 300, 0, 6.0},
    {QStringLiteral("cruise"), QStringLiteral("Cruise  km/h"), 0, 250, 0, 17.0},
    {QStringLiteral("limit"), QStringLiteral("Speed limit  km/h"), 0, 250, 0, 19.0},
    {QStringLiteral("bright"), QStringLiteral("Backlight"), 0, 255, 0, 11.0},
    {QStringLiteral("preprpm"), QStringLiteral("Rev bar from"), 0, 9000, 0, 29.0},
    {QStringLiteral("shiftrpm"), QStringLiteral("Rev bar to"), 0, 9000, 0, 41.0},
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
