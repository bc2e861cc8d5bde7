// Tries the Update page by hand without a board or the internet: a simulated
// board that plays its updater drive in a temporary folder, a local HTTPS
// catalogue with three releases, and the real window wired to both. With
// --auto it connects, downloads the first release the board takes and runs
// the update by itself (answering the question with OK).
#include "app.h"
#include "dialogs.h"
#include "https_standin.h"
#include "sim.h"
#include "update_page.h"
#include "updater.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

// Lists the simulated board as the one port while its device path exists, and nothing otherwise.
// The path is checked afresh on each call, so a device that goes away or comes back shows in the
// next listing. A null sim also gives an empty list.
struct SimPorts : vport::PortSource {
    boardsim::Sim* sim = nullptr;
    QList<vport::PortInfo> ports() const override {
        QList<vport::PortInfo> out;
        if (sim && QFileInfo::exists(sim->device()))
            out.append({sim->device(), QStringLiteral("VOREN One (simulated)"), true});
        return out;
    }
};

struct Dialogs : pages::QtDialogs {
    bool yes = false;
    bool ok_cancel(QWidget* parent, const QString& title, const QString& text) override {
        // When yes is set the short circuit returns true before the base class is called, so no
        // question box opens and the run goes on unattended.
        return yes || pages::QtDialogs::ok_cancel(parent, title, text);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    const bool automatic = qapp.arguments().contains(QStringLiteral("--auto"));
    // Declared ahead of the simulator, server and window, so it is destroyed after them and the
    // folder is removed only once they are gone.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return 1;

    boardsim::Sim::Options o;
    o.announce = false;
    o.link_dir = tmp.filePath(QStringLiteral("dev"));
    o.drive_base = tmp.filePath(QStringLiteral("media"));
    o.updater_step_ms = 1500;
    // Made before the simulator starts; the page is later given this same path as its drive base,
    // so both work on one folder.
    QDir().mkpath(o.drive_base);
    boardsim::Sim sim(o);
    sim.start();
    SimPorts ports;
    ports.sim = &sim;

    // Held by pointer so that construction can fail inside the try while the server itself lives
    // until main returns.
    std::unique_ptr<HttpsStandIn> server;
    try {
        server = std::make_unique<HttpsStandIn>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "voren-update-demo: %s\n", e.what());
        return 1;
    }
    nlohmann::ordered_json releases = nlohmann::ordered_json::array();
    struct Offer {
        const char *version, *channel, *summary, *added, *fixed, *date;
    };
    for (const Offer& r : {Offer{"1.5.0", "stable", "Faster start-up and steadier gauges.",
                                 "LED strip brightness setting\nSecond knob profile",
                                 "Fuel gauge jitter at low levels", "2024-06-02T09:30:00Z"},
                           Offer{"1.5.1-rc1", "beta", "Release candidate for 1.5.1.",
                                 "Knob acceleration curve", "", "2024-06-20T08:00:00Z"},
                           Offer{"1.3.2", "stable", "Maintenance release.", "",
                                 "CAN2 bus-off recovery", "2024-03-11T12:00:00Z"}}) {
        const QString name = QStringLiteral("voren-one-%1.rfu").arg(QLatin1String(r.version));
        const QByteArray body =
            boardsim::make_package(QLatin1String(r.version), QByteArray(1536 * 1024, 'f'));
        // The route and the entry's url must name the same path, here /files/voren-one-1.5.0.rfu
        // for the first release. The url carries no host.
        server->routes[QStringLiteral("/files/") + name] = {200, body};
        nlohmann::ordered_json j;
        j["version"] = r.version;
        j["channel"] = r.channel;
        j["fileName"] = name.toStdString();
        j["summary"] = r.summary;
        j["added"] = r.added;
        j["fixed"] = r.fixed;
        // Size and hash are taken from the finished package, not from the 1,572,864 byte payload
        // put into it, so they describe the bytes the route serves.
        j["sizeBytes"] = body.size();
        j["releasedAt"] = r.date;
        j["url"] = ("/files/" + name).toStdString();
        j["sha256"] =
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().toStdString();
        releases.push_back(j);
    }
    nlohmann::ordered_json doc;
    doc["releases"] = releases;
    // This key includes the query string, which the catalogue address set below leaves out.
    server->routes[QStringLiteral("/api/firmware?product=voren-one")] = {
        200, QByteArray::fromStdString(doc.dump(2))};

    Dialogs dialogs;
    dialogs.yes = automatic;
    app::Seams seams;
    seams.dialogs = &dialogs;
    seams.ports = &ports;
    vsettings::ToolSettings settings;
    settings.catalogue = server->origin() + QStringLiteral("/api/firmware");
    // Copies the settings, so the catalogue address has to be filled in before this line.
    seams.settings = std::make_shared<const vsettings::ToolSettings>(settings);
    app::App w(seams);
    auto* page = static_cast<pages::UpdatePage*>(w.page(QStringLiteral("Update")));
    pages::UpdateSeams ps;
    ps.home = tmp.filePath(QStringLiteral("home"));
    ps.drive_bases = QStringList{o.drive_base};
    ps.extra_cas = {server->certificate()};
    page->set_seams(ps);
    w.move(0, 0);
    w.show();
    std::printf("voren-update-demo: board %s, drive under %s, catalogue %s\n",
                qPrintable(sim.device()), qPrintable(o.drive_base), qPrintable(settings.catalogue));
    // Output to a pipe is buffered, and exec blocks until the application quits, so without the
    // flush the paths could stay unseen.
    std::fflush(stdout);

    if (automatic) {
        w.connect_board();
        // The three delays all count from here, not from one another: the page is selected at 1.5
        // s, the download starts 2.5 s later and has 5 s before the update.
        QTimer::singleShot(1500, &w, [&w] { w.select(QStringLiteral("Update")); });
        QTimer::singleShot(4000, page, [page] { page->download(); });
        QTimer::singleShot(9000, page, [page] { page->run_update(); });
    }
    return qapp.exec();
}
