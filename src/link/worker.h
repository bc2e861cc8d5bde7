// One background thread that runs every job that may wait, in order, one at
// a time; results cross back to the window's thread by queued invocation.
#pragma once

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace vlink {

using Fail = std::function<void(const std::exception&)>;

class WorkerImpl;

class Worker {
public:
    // `window` is the object on whose thread results run; it must outlive
    // the worker or the worker must be stopped first.
    explicit Worker(QObject* window);
    ~Worker(); // stops and joins

    // Queue a job. `done` gets its result and `fail` its error, both on the
    // window's thread; either may be empty.
    template <class F>
    void submit(F job, std::function<void(std::invoke_result_t<F>)> done = {}, Fail fail = {});
    template <class F>
        requires std::is_void_v<std::invoke_result_t<F>>
    void submit(F job, std::function<void()> done = {}, Fail fail = {});

    // Run `fn` on the window's thread soon. Callable from any thread.
    void post(std::function<void()> fn);
    // Nothing queued or posted runs after this.
    void stop();
    bool stopped() const;

private:
    // The job returns the closure to run on the window's thread (or empty).
    void _submit(std::function<std::function<void()>()> job, Fail fail);
    std::unique_ptr<WorkerImpl> _d;
};

template <class F>
void Worker::submit(F job, std::function<void(std::invoke_result_t<F>)> done, Fail fail) {
    using R = std::invoke_result_t<F>;
    _submit(
        [job = std::move(job), done = std::move(done)]() mutable -> std::function<void()> {
            R r = job();
            if (!done)
                return {};
            return [done, r = std::move(r)]() { done(r); };
        },
        std::move(fail));
}

template <class F>
    requires std::is_void_v<std::invoke_result_t<F>>
void Worker::submit(F job, std::function<void()> done, Fail fail) {
    _submit(
        [job = std::move(job), done = std::move(done)]() mutable -> std::function<void()> {
            job();
            return done;
        },
        std::move(fail));
}

} // namespace vlink
