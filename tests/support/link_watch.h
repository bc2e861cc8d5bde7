// Small helpers the link's tests share, on every system: an exception as
// text, and a record of the link's lost-board reports.
#pragma once

#include "link.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <mutex>

// What `f` threw, as text; empty when it did not throw.
inline QString error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// Counts the link's on_closed calls and keeps their reasons.
struct Lost {
    std::mutex m;
    QStringList reasons;
    void watch(vlink::Link& link) {
        link.on_closed = [this](const QString& why) {
            std::lock_guard g(m);
            reasons << why;
        };
    }
    int count() {
        std::lock_guard g(m);
        return int(reasons.size());
    }
    QString first() {
        std::lock_guard g(m);
        return reasons.value(0);
    }
};
