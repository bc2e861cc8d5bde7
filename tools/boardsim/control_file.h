// voren-sim's control file: orders appended to a file, one a line, so a test
// on another system (a Windows program under wine) can pull the board out
// and put it back: vanish, come-back, deaf, hear; and make a setting lie:
// "sticky GROUP NAME", "unsticky GROUP NAME" (or "sticky axis.set N" for
// analog input N's calibration). A file written anew is
// followed from its start.
#pragma once

#include "stop_wait.h"

#include <QString>

#include <thread>

namespace boardsim {

class Sim;

class ControlFile {
public:
    // Starts following `path`, from its beginning; the file need not exist yet.
    ControlFile(Sim& sim, QString path);
    ~ControlFile(); // stops following and joins the thread
    ControlFile(const ControlFile&) = delete;
    ControlFile& operator=(const ControlFile&) = delete;

private:
    void _run();

    Sim& _sim;
    const QString _path;
    StopWait _stop;
    std::thread _thread; // last, so it starts once everything it uses exists
};

} // namespace boardsim
