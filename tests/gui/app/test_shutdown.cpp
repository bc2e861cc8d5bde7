// Closing the window while a job is still running on the worker: the job is
// told to give up and waited for, so nothing runs on a freed object. Meant to
// be run under the address sanitizer as well.
#include "app.h"
#include "fake_dialogs.h"
#include "update_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

class TestShutdown : public QObject {
    Q_OBJECT

    FakeDialogs dialogs;
    FixedPorts ports;

    std::unique_ptr<app::App> make_app() {
        app::Seams seams;
        seams.dialogs = &dialogs;
        seams.ports = &ports;
        seams.settings = std::make_shared<const vsettings::ToolSettings>();
        return std::make_unique<app::App>(seams);
    }

private Q_SLOTS:
    void closing_waits_for_a_job_slow_to_notice() {
        auto w = make_app();
        auto started = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        auto told = std::make_shared<std::atomic<bool>>(false);
        vlink::Worker* worker = &w->worker();
        // Like the last flush of a copy onto a slow drive: it looks at the
        // worker only once it is done, well after the window began closing.
        w->call([worker, started, ended, told] {
            started->store(true);
            std::this_thread::sleep_for(6s);
            told->store(worker->stopped());
            ended->store(true);
        });
        QTRY_VERIFY_WITH_TIMEOUT(started->load(), 3000);
        w->close();
        w.reset();
        QVERIFY(ended->load());
        QVERIFY(told->load());
    }

    void closing_during_a_copy_leaves_no_half_package() {
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString drive = tmp.filePath(QStringLiteral("media/VOREN"));
        QVERIFY(QDir().mkpath(drive));
        const QString package = tmp.filePath(QStringLiteral("big.rfu"));
        QFile f(package);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray block(1024 * 1024, 'p');
        for (int i = 0; i < 48; ++i)
            QVERIFY(f.write(block) == block.size());
        f.close();

        auto w = make_app();
        auto* p = static_cast<pages::UpdatePage*>(w->page(QStringLiteral("Update")));
        pages::UpdateSeams s;
        s.home = tmp.path();
        s.drive_bases = QStringList{tmp.filePath(QStringLiteral("media"))};
        p->set_seams(s);
        dialogs.file = package;
        p->choose();
        p->copy_now();
        QCOMPARE(p->state_text(), QStringLiteral("copying"));
        const QString copy = QDir(drive).filePath(QStringLiteral("big.rfu"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy), 5000);
        w->close();
        w.reset();
        // Given up and taken away, or finished whole: never half a package.
        const QFileInfo left(copy);
        QVERIFY2(!left.exists() || left.size() == QFileInfo(package).size(),
                 qPrintable(QString::number(left.size())));
    }
};

QTEST_MAIN(TestShutdown)
#include "test_shutdown.moc"
