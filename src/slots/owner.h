// What a slot row needs from the page that holds it: the link, the worker, the
// message line and a way to have everything loaded again. The rows know
// nothing else about the page, so a new kind of slot is a new row class.
#pragma once

#include "ctl.h"
#include "link.h"
#include "worker.h"

#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace slots {

class Owner {
public:
    virtual ~Owner() = default;

    virtual vlink::Link& link() = 0;
    virtual vlink::Worker& worker() = 0;
    virtual void say(const QString& text, const QString& kind = QStringLiteral("muted")) = 0;
    // Ask the board for everything and redraw.
    virtual void reload() = 0;
    // The object whose life bounds the owner's: an answer that comes back once
    // it is gone is dropped.
    virtual QObject* anchor() = 0;
    // A change the board accepted that is not saved yet.
    virtual void changed(const QString& what) { (void)what; }
    // A change's line was cut off on its way, so the board may hold part of
    // it: read everything again and say so. `error` is the link's text.
    virtual void cut_off(const QString& error) {
        say(error, QStringLiteral("bad"));
        reload();
    }

    template <class F>
    void call(F job, std::function<void(std::invoke_result_t<F>)> done, vlink::Fail fail) {
        worker().submit(std::move(job), std::move(done), std::move(fail));
    }

    // Sends `verb` as a demand on the worker (a refusal is a failure). `done`
    // and `fail` run on the window's thread, unless the owner is gone by then;
    // a line cut off on its way goes to `cut_off` instead of `fail`.
    // They must not refer to the row that sent: it may have been rebuilt away.
    void demand(const QString& verb, const ctl::Args& args, std::function<void()> done,
                vlink::Fail fail);

    // A success handler: say `text` in "good", then reload.
    std::function<void()> after(const QString& text);
    // A failure handler: the failure's whole text in "bad".
    vlink::Fail bad();
    // A failure handler that says `text` in "bad", whatever went wrong.
    vlink::Fail explain(const QString& text);
};

} // namespace slots
