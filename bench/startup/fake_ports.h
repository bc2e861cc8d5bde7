#pragma once

#include "link.h"
#include "ports.h"

namespace bench {

// The one port the benchmark connects to, so the machine's own ports stay out.
struct OnePort : vport::PortSource {
    explicit OnePort(QString device) : _device(std::move(device)) {}
    QList<vport::PortInfo> ports() const override {
        if (_device.isEmpty())
            return {};
        return {{_device, QStringLiteral("VOREN One (simulated)"), true}};
    }

private:
    QString _device;
};

} // namespace bench
