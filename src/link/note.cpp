/*
 * Writes the link's diagnostics to the standard streams and words exceptions for them. `note` lets
 * no exception out, so it can be called from a catch block on the I/O thread.
 */
#include "link.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#define VOREN_HAVE_CXXABI 1
#endif

namespace vlink {

void note(const QString& text) noexcept {
    try {
        const QByteArray line =
            (QStringLiteral("voren-link: ") + text + QLatin1Char('\n')).toUtf8();
        // stdout is tried only when stderr is absent or did not take the whole line.
        for (FILE* stream : {stderr, stdout}) {
            if (!stream)
                continue;
            const bool written = std::fwrite(line.constData(), 1, size_t(line.size()), stream) ==
                                 size_t(line.size());
            std::fflush(stream);
            if (written)
                return;
        }
    } catch (...) {
        // A diagnostic that cannot be written is dropped: the callers are the
        // loops that must not stop.
    }
}

QString describe(const std::exception& e) {
    // typeid on the reference names the exception's actual class, not std::exception.
    const char* name = typeid(e).name();
    QString kind = QString::fromUtf8(name);
#ifdef VOREN_HAVE_CXXABI
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (readable && status == 0)
        kind = QString::fromUtf8(readable);
    // The demangled name is malloc'ed and ours to free; null is fine here.
    std::free(readable);
#endif
    return kind + QStringLiteral(": ") + QString::fromUtf8(e.what());
}

} // namespace vlink
