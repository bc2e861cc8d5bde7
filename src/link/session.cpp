#include "session.h"

namespace vlink {

Greeting greet(Link& link, const QString& device, double timeout,
               const std::atomic<bool>* cancelled) {
    link.open(device);
    if (cancelled && cancelled->load()) {
        link.close();
        throw LinkError("cancelled");
    }
    Greeting g;
    g.identity = ctl::Identity::parse(link.demand(ctl::verb::HELLO, {}, timeout));
    try {
        link.demand(ctl::verb::PWR_SET, {"hold", "on"}, timeout);
    } catch (const std::exception&) {
        // The rails are a courtesy; a board that refuses still connects.
    }
    try {
        const auto reply = link.demand(ctl::verb::PWR_GET, {}, timeout);
        for (const auto& row : reply.rows) {
            if (!row.isEmpty() && row.first() == QLatin1String("hold"))
                g.held = row.size() > 1 && row.at(1) == QLatin1String("1");
        }
    } catch (const std::exception&) {
        g.held.reset();
    }
    return g;
}

void leave(Link& link) noexcept {
    try {
        link.console_close();
    } catch (const std::exception&) {
        // The port may already be gone; closing is all that is left.
    }
    link.close();
}

ctl::Reply save(Link& link, bool restart, double timeout,
                const std::function<void()>& before_reset) {
    auto reply = link.request(ctl::verb::SAVE, {}, timeout);
    if (restart && reply.ok) {
        if (before_reset)
            before_reset();
        link.request(ctl::verb::RESET, {}, ctl::RESET_WAIT_S);
    }
    return reply;
}

QStringList unwritten(const ctl::Reply& reply) {
    QStringList names;
    for (const auto& row : reply.rows) {
        if (row.size() >= 2 && row.at(1) != QLatin1String("1"))
            names.append(row.first());
    }
    return names;
}

} // namespace vlink
