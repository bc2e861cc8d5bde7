// Writes the shipped preset files: make_presets <folder>.
#include "looms.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Exit code 2 means wrong usage, 1 a failed write. Files written before a failure stay in the
// folder.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_presets <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    try {
        for (const presets::Preset& p : looms()) {
            // VX-2301 becomes vx-2301.json, the name `shipped_looms()` looks for.
            const QString path = dir.filePath(p.sku.toLower() + QStringLiteral(".json"));
            presets::save(p, path);
            std::printf("%s\n", qPrintable(path));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_presets: %s\n", e.what());
        return 1;
    }
    return 0;
}
