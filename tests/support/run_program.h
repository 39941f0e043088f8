// Runs a program as a child process (no shell) and collects its exit code and its output.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace zt {

struct ProgramRun {
    int exitCode = -1;   // -1 when it could not be started or ended by a signal
    int signal = 0;      // the signal that ended it, or 0
    std::string output;  // standard output and standard error, interleaved
};

// argv[0] is the program's path. The child inherits the environment (ZELTOR_ROOT of the test's root).
ProgramRun RunProgram(const std::vector<std::string>& argv);

// Starts it without waiting (output discarded); its pid, or -1. End it with kill and WaitProgram.
pid_t StartProgram(const std::vector<std::string>& argv);
// Waits for a started program; its exit code, or -1 when a signal ended it.
int WaitProgram(pid_t pid);

}  // namespace zt
