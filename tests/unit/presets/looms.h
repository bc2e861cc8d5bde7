// The looms sold ready-made, as the shipped preset files hold them. The files
// in presets/ are written from this list by make_presets (with the same save
// a user runs), and test_presets checks that they still match it.
#pragma once

#include "presets.h"

// The list stands in rising sku order, which `shipped_looms()` checks. It also compares position
// by position with the files as `builtins()` returns them, so a new loom goes at the end with the
// highest sku.
inline QList<presets::Preset> looms() {
    using presets::Preset;
    QList<Preset> out;

    Preset a;
    a.name = QStringLiteral("Aldera A4 dash");
    a.sku = QStringLiteral("VX-2301");
    a.note = QStringLiteral("The grey loom: an Aldera A4 cluster, its rotary controller and its "
                            "gear selector, all on CAN 1.");
    // Class, device id, name and bus. The name has to equal the board's own for that device, or an
    // apply reports it as renamed.
    a.parts = {{"cluster", 1, "Aldera A4 cluster", "can1"},
               {"knob", 3, "Aldera rotary controller", "can1"},
               {"shifter", 5, "Aldera gear selector", "can1"}};
    // Zero is a setting that is sent to the board; a preset that says nothing about the strip
    // holds -1.
    a.leds = 0;
    out.append(a);

    Preset k;
    k.name = QStringLiteral("Kestrel K3 dash with throttle");
    k.sku = QStringLiteral("VX-2302");
    k.note = QStringLiteral("The black loom: a Kestrel K3 cluster and its wheel buttons on CAN 2, "
                            "the sport lever on its own LIN wire, and a throttle pedal on analog "
                            "in 1. Calibrate the pedal once it is fitted.");
    // The lever's empty bus means it sits on no CAN pair, and the saved file leaves the member
    // out.
    k.parts = {{"cluster", 2, "Kestrel K3 cluster", "can2"},
               {"wheel", 8, "Kestrel wheel buttons", "can2"},
               {"shifter", 6, "Kestrel sport lever", ""}};
    // Channels count from 0, so this is analog in 1: lowest, middle and highest travel in
    // millivolts, then the dead band.
    k.axes = {{0, "pedal", 600, 2500, 4400, 0}};
    k.leds = 8;
    out.append(k);

    Preset m;
    m.name = QStringLiteral("Mixed cockpit");
    m.sku = QStringLiteral("VX-2405");
    m.note = QStringLiteral("The two-colour loom: an Aldera cluster and wheel on CAN 1, a Kestrel "
                            "touch controller on CAN 2 (two makes, so a pair each), a rev needle "
                            "and a coolant needle on signal outs 1 and 2, a handbrake stick on "
                            "analog in 2 and a 16-LED shift light.");
    m.parts = {{"cluster", 1, "Aldera A4 cluster", "can1"},
               {"wheel", 7, "Aldera multifunction wheel", "can1"},
               {"knob", 4, "Kestrel touch controller", "can2"}};
    m.groups = {{0, "servo", 20000}};
    // Channel, source, the source's range, then the pulse range in microseconds: 0 to 8000 rpm
    // spans 1000 to 2000. Both outputs rely on the 20000 microsecond servo group above.
    m.signals = {{0, "rpm", 0, 8000, 1000, 2000}, {1, "coolant", 40, 140, 1000, 2000}};
    m.axes = {{1, "stick", 700, 2500, 4300, 60}};
    m.leds = 16;
    out.append(m);
    return out;
}
