#include "app.h"
#include "dpi.h"
#include "link.h"

#include <QApplication>

#include <cstdlib>
#include <exception>

namespace {

// Qt reports a window system it cannot reach (no display, say) as a fatal
// message and aborts; during start-up that becomes our one-line report and
// exit status 1 instead of a crash.
void startup_messages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    if (type == QtFatalMsg) {
        vlink::note(QStringLiteral("cannot open a window: %1").arg(msg.trimmed()));
        std::_Exit(1);
    }
    if (type != QtDebugMsg)
        fprintf(stderr, "%s\n", qPrintable(msg));
}

} // namespace

int main(int argc, char** argv) {
    dpi::aware();
    const auto previous = qInstallMessageHandler(startup_messages);
    std::unique_ptr<QApplication> qapp;
    std::unique_ptr<app::App> window;
    try {
        qapp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("voren-link"));
        window = std::make_unique<app::App>();
        window->show();
    } catch (const std::exception& e) {
        vlink::note(QStringLiteral("cannot open a window: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
    qInstallMessageHandler(previous);
    QApplication::exec();
    window.reset();
    return 0;
}
