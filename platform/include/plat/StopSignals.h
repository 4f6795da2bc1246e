#pragma once
#include <functional>
#include <thread>

namespace plat {

// SIGTERM and SIGINT end a program as its own close does, so that a desktop
// or a package removal that ends it leaves no "Terminated" behind. The handler
// only writes to a pipe; a thread of its own reads it and calls request_stop,
// which hands the request to the GUI thread and answers false when there is
// nothing yet to hand it to. Whatever the program waits for, it then ends
// within graceful_end_ms all the same: at once when request_stop answers false,
// and when the graceful end takes longer or a second signal comes, as the
// signal ends a program that does not handle it.
class StopSignals {
public:
    StopSignals(int graceful_end_ms, std::function<bool()> request_stop);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    void read_signals();

    int graceful_end_ms_ = 0;
    std::function<bool()> request_stop_;
    std::thread reader_;
};

} // namespace plat
