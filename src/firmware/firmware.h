// Firmware for the board without any window: the maker's catalogue, the
// integrity of a download, the updater drive, the copy onto it and the update
// sequence around them. The Update page is one view over this module; a
// command line drives the same code with a QCoreApplication and no display.
//
// Driving it from a command line:
//
//   QCoreApplication app(argc, argv);
//   QObject owner;                      // results of worker jobs run on its thread
//   vlink::Worker worker(&owner);
//   vlink::Link link;                   // link.open(port) when a board is there
//
//   // The catalogue and a download (blocking; run them on the worker from a window):
//   auto settings = vsettings::ToolSettings::load(vsettings::ToolSettings::default_path());
//   auto source = firmware::open_source(settings.catalogue, settings.catalogue_ca);
//   auto releases = source->releases({});
//   auto pick = firmware::offer(releases, board_image);      // .pick, .blocked
//   QString path = source->fetch(source->wanted(releases[pick.pick], {}), {}, on_progress);
//                                                              // throws when not intact
//
//   // The sequence (asynchronous; everything reports through hooks):
//   firmware::Hooks hooks;
//   hooks.say = [](const QString& text, const QString& kind) { print(text); };
//   hooks.confirm = [] { return true; };                         // or ask on the terminal
//   hooks.disconnect = [&] { link.close(); };
//   hooks.board_back = [&](const vport::PortInfo& p) { link.open(p.device); ...hello...;
//                                                      seq.connected(identity.image); };
//   firmware::Sequence seq(link, worker, hooks);
//   seq.connected(image, serial);     // when a board is connected, so the end can compare
//   hooks.go_on_without_backup = [](const QString& why) { return false; }; // the rig first
//   seq.use(path);
//   seq.run_update();                 // or seq.copy_now() onto a drive mounted by hand
//   // Run the event loop until seq.busy() is false: the board came back (board_back),
//   // or a step failed or timed out (say with "warn"/"bad").
//
// Seams (`firmware::Seams`): the home folder, the drive search bases, extra
// trusted certificates and the monotonic clock; `Hooks::scan_ports` replaces
// the port scan.
#pragma once

#include "backup.h"
#include "catalogue.h"
#include "sequence.h"
#include "source.h"
#include "transfer.h"
