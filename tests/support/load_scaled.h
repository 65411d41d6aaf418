// Time limits of the waits on other processes, threads and servers. A limit that holds on an idle
// machine is only a floor on a loaded one, where whatever is waited on can take many times as
// long: each limit here stretches with the load. A wait still ends as soon as what it waits for
// happens, so only a wait that fails takes longer.
#pragma once

#include <chrono>

namespace testsupport {

constexpr double kMaxLoadFactor = 20.0;

// How many times longer than on an idle machine things may take now: the tasks that want a
// processor (the last minute's load average, or those runnable at this moment if more) for each
// processor this process may run on; at least 1, at most kMaxLoadFactor.
double LoadFactor();

// `idleMs` stretched by the load as it is now.
int LoadScaledMs(int idleMs);

// A limit of `idleMs` on an idle machine. Time counts at the pace the load allows: a second at
// load factor 4 is a quarter of an idle one. A limit never passes before `idleMs` have.
class LoadScaledDeadline {
public:
    explicit LoadScaledDeadline(int idleMs);
    // Reads the load again: a wait that polls counts its time as the load changes.
    bool Passed();
    // Milliseconds since the start.
    int ElapsedMs() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_, last_;
    double idleMs_;
    double counted_ = 0;   // idle milliseconds so far
};

}  // namespace testsupport
