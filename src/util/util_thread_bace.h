#pragma once

// The task a util_thread runs: each callback() does one slice of work and returns; the
// worker calls it over and over until the thread is told to stop.
class util_thread_bace {
public:
    virtual ~util_thread_bace() = default;
    virtual void callback() = 0;
};
