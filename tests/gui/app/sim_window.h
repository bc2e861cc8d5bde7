#pragma once

#include "app.h"
// after app.h, which declares what the fakes implement
#include "fake_dialogs.h"
#include "sim.h"

#include <QTest>

#include <functional>
#include <memory>

// The window driven against a quiet simulated board. A test class inherits it beside QObject
// (`class TestX : public QObject, SimWindow`) and keeps the names below as its own:
//   init():    start_board();  a fresh board, the only port listed, no boxes answered yet
//   a test:    open(); connect_ok();  or  auto win = make_app(); connect_ok(*win);
//   cleanup(): stop();  the window goes before the board it talks to
struct SimWindow {
    std::unique_ptr<boardsim::Sim> sim;
    FixedPorts ports;
    FakeDialogs dialogs;
    std::unique_ptr<app::App> w;

    // `prepare` runs before the board starts, so a line hook set there sees every line.
    void start_board(const std::function<void(boardsim::Sim&)>& prepare = {}) {
        boardsim::Sim::Options o;
        o.announce = false;
        sim = std::make_unique<boardsim::Sim>(o);
        if (prepare)
            prepare(*sim);
        sim->start();
        dialogs = FakeDialogs{};
        ports.list = {{sim->device(), QStringLiteral("VOREN One (simulated)"), true}};
    }

    // A window on the fake boxes and ports, with the tool's default settings unless given.
    std::unique_ptr<app::App> make_app(const vsettings::ToolSettings& settings = {},
                                       vlink::Link::PortMaker make_port = {}) {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
        seams.make_port = std::move(make_port);
        return std::make_unique<app::App>(seams);
    }
    void open() { w = make_app(); }

    // Connects and waits until the board has said who it is.
    static void connect_ok(app::App& win) {
        win.connect_board();
        QTRY_VERIFY_WITH_TIMEOUT(win.identity().has_value(), 5000);
    }
    void connect_ok() { connect_ok(*w); }

    void stop() {
        w.reset();
        sim.reset();
    }
};
