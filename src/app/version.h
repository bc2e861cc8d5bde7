#pragma once

#include <QString>

namespace version {
// The tool's own release number; moves independently of firmware versions.
inline const QString VERSION = QStringLiteral("1.0.2");
} // namespace version
