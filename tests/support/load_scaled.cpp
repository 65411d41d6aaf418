/*
 * Reads the machine's load from /proc/loadavg and the processors this process may run on, and
 * turns them into the factor by which idle-machine time limits are stretched. LoadScaledMs
 * multiplies a limit once, at the moment it is asked. LoadScaledDeadline instead divides each
 * stretch of real time between two calls to Passed by the factor read at that call, so a polling
 * wait follows a load that changes while it waits.
 */
#include "support/load_scaled.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

namespace {

// Pinned to a few cores (taskset, a container's cpuset), only those count.
int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
}

}  // namespace

double LoadFactor() {
    // "1.52 0.98 0.61 3/412 12345": the averages, then runnable now (this reader among them) over
    // all tasks.
    std::ifstream in("/proc/loadavg");
    double average = 0, skip = 0;
    std::string tasks;
    // An unreadable file counts as an idle machine.
    if (!(in >> average >> skip >> skip >> tasks)) return 1.0;
    // The fourth field reads as "runnable/total", and atoi stops at the slash: "3/412" gives 3,
    // and minus this reader 2.
    const double runnable = std::max(0, std::atoi(tasks.c_str()) - 1);
    return std::clamp(std::max(average, runnable) / UsableProcessors(), 1.0, kMaxLoadFactor);
}

int LoadScaledMs(int idleMs) { return int(idleMs * LoadFactor()); }

LoadScaledDeadline::LoadScaledDeadline(int idleMs) : start_(Clock::now()), last_(start_), idleMs_(idleMs) {}

bool LoadScaledDeadline::Passed() {
    const Clock::time_point now = Clock::now();
    counted_ += std::chrono::duration<double, std::milli>(now - last_).count() / LoadFactor();
    last_ = now;
    return counted_ >= idleMs_;
}

int LoadScaledDeadline::ElapsedMs() const {
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

}  // namespace testsupport
