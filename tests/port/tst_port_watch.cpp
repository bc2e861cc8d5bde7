// The system's watch on the ports, driven through what a test machine can
// change: simulated boards announcing themselves, withdrawing and restarting.
#include "port_watch.h"
#include "sim.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

bool listed(const QString& device) {
    for (const auto& p : vport::announced_ports())
        if (p.device == device)
            return true;
    return false;
}

boardsim::Sim::Options announcing(const char* name) {
    boardsim::Sim::Options o;
    o.name = QString::fromLatin1(name);
    return o;
}

// Whether `want` occurs in `seen` in order, not necessarily side by side.
bool saw_in_order(const QList<bool>& seen, const QList<bool>& want) {
    qsizetype at = 0;
    for (const bool s : seen)
        if (at < want.size() && s == want.at(at))
            ++at;
    return at == want.size();
}

} // namespace

class TestPortWatch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Every case starts before any board has made the folder.
        QDir(vport::announce_dir()).removeRecursively();
    }

    void follows_an_announced_board() {
        auto watch = vport::system_port_watch();
        boardsim::Sim sim(announcing("a"));
        QString device;
        // What a scan finds each time the watch speaks.
        QList<bool> seen;
        connect(watch.get(), &vport::PortWatch::changed, this,
                [&] { seen.append(!device.isEmpty() && listed(device)); });
        watch->start();
        QVERIFY(watch->watching());

        const struct {
            const char* what;
            std::function<void()> act;
            QList<bool> told; // what the scans after the watch's reports find, in order
        } steps[] = {
            {"announced",
             [&] {
                 sim.start();
                 device = sim.device();
             },
             {true}},
            {"withdrawn", [&] { sim.set_announced(false); }, {false}},
            {"announced again", [&] { sim.set_announced(true); }, {true}},
            {"restarted", [&] { sim.restart(300); }, {false, true}},
            {"stopped", [&] { sim.stop(); }, {false}},
        };
        for (const auto& s : steps) {
            seen.clear();
            s.act();
            QTRY_VERIFY2_WITH_TIMEOUT(saw_in_order(seen, s.told), s.what, 3000);
        }
    }

    void stopped_watch_says_nothing() {
        auto watch = vport::system_port_watch();
        QSignalSpy changed(watch.get(), &vport::PortWatch::changed);
        watch->start();
        watch->stop();
        QVERIFY(!watch->watching());
        boardsim::Sim sim(announcing("c"));
        sim.start();
        QTest::qWait(vport::WATCH_SETTLE_MS * 4);
        QVERIFY(changed.isEmpty());
        // Started again, it hears the next change.
        watch->start();
        sim.set_announced(false);
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 3000);
    }
};

QTEST_GUILESS_MAIN(TestPortWatch)
#include "tst_port_watch.moc"
