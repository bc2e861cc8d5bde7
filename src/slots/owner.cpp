/*
 * Runs board commands on the worker, routes each outcome back to the page, and builds the stock
 * handlers that rows pass to demand().
 */
#include "owner.h"

#include <QPointer>

namespace slots {

void Owner::demand(const QString& verb, const ctl::Args& args, std::function<void()> done,
                   vlink::Fail fail) {
    auto* lk = &link();
    // Owner is not a QObject, so its anchor is watched instead. Both handlers test it before they
    // touch `this` or a callback.
    QPointer<QObject> alive(anchor());
    worker().submit([lk, verb, args] { lk->demand(verb, args); },
                    std::function<void()>([alive, done = std::move(done)] {
                        if (alive && done)
                            done();
                    }),
                    [this, alive, fail = std::move(fail)](const std::exception& e) {
                        if (!alive)
                            return;
                        if (dynamic_cast<const vlink::Torn*>(&e))
                            cut_off(QString::fromUtf8(e.what()));
                        else if (fail)
                            fail(e);
                    });
}

// This handler, like those from bad() and explain(), holds a bare pointer to the owner and relies
// on demand() to drop it once the anchor is gone.
std::function<void()> Owner::after(const QString& text) {
    return [this, text] {
        changed(text);
        say(text, QStringLiteral("good"));
        reload();
    };
}

vlink::Fail Owner::bad() {
    return [this](const std::exception& e) {
        say(QString::fromUtf8(e.what()), QStringLiteral("bad"));
    };
}

vlink::Fail Owner::explain(const QString& text) {
    return [this, text](const std::exception&) { say(text, QStringLiteral("bad")); };
}

} // namespace slots
