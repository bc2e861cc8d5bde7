// The tool's own settings, read once at start from an INI file in the
// platform's configuration folder and never written.
#pragma once

#include "link.h"

#include <QString>

namespace app {

inline const QString DEFAULT_CATALOGUE =
    QStringLiteral("https://firmware.voren.invalid/api/firmware?product=voren-one");

struct ToolSettings {
    QString catalogue = DEFAULT_CATALOGUE;
    QString handover = vlink::DEFAULT_HANDOVER;
    // Connect by itself to a board of ours that appears while not connected.
    bool auto_connect = false;

    // Missing file or keys give the defaults; a handover line that is not
    // eleven upper-case letters, digits or underscores is ignored, and
    // auto_connect is on only when it reads "true" (in any case).
    static ToolSettings load(const QString& path);
    static QString default_path();
};

} // namespace app
