#include "app.h"
#include "dpi.h"
#include "lang.h"
#include "link.h"
#include "tool_settings.h"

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
    lang::Installed languages; // outlives the window that speaks it
    std::unique_ptr<app::App> window;
    try {
        qapp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("voren-link"));
        // Read once, here: the language must be in force before the first widget exists.
        app::Seams seams;
        seams.settings = std::make_shared<const vsettings::ToolSettings>(
            vsettings::ToolSettings::load(vsettings::ToolSettings::default_path()));
        languages = lang::install(qapp.get(), lang::wanted(seams.settings->language));
        window = std::make_unique<app::App>(seams);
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
