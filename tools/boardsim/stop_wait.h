// The waits of voren-sim's helper threads between looks. Stopping one must
// not wait out a press or a look, so each wait ends early once stop() comes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace boardsim {

class StopWait {
public:
    // Waits `d`, or less if stop() comes first; true once stop() has come.
    bool wait_for(std::chrono::milliseconds d) {
        std::unique_lock lk(_m);
        return _cv.wait_for(lk, d, [this] { return _stopping; });
    }

    void stop() {
        {
            std::lock_guard g(_m);
            _stopping = true;
        }
        _cv.notify_all();
    }

private:
    std::mutex _m; // guards _stopping, and only that
    std::condition_variable _cv;
    bool _stopping = false;
};

} // namespace boardsim
