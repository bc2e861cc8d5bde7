#include "drive.h"

#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

#include <unistd.h>

namespace {

// The reader takes a path, so every input goes through one scratch file, in
// memory where the system offers it, removed when the run ends.
struct Scratch {
    QString path;
    Scratch() {
        const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                      : QDir::tempPath();
        path = QStringLiteral("%1/voren-fuzz-preset-%2.json").arg(dir).arg(::getpid());
    }
    ~Scratch() { QFile::remove(path); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    fuzz::preset(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
                 scratch.path);
    return 0;
}
