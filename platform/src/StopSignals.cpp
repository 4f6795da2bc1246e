/*
 * Turns SIGTERM and SIGINT into a graceful stop. The handlers only write the signal number to a
 * pipe, and the constructor's reader thread passes the first signal to request_stop. A second
 * signal, a false reply, or a stop still unfinished after graceful_end_ms_ ends the process by the
 * signal's default action.
 */
#include "plat/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace plat {
namespace {

// Written to the pipe when the program ends on its own: the reader stops.
constexpr char quit_byte = 0;

int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
    // Only write, an async-signal-safe call, is made here; errno is saved so the interrupted code
    // keeps its own value.
    const int saved = errno;
    const char byte = char(signal_number);
    (void)!::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

void set_handlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

[[noreturn]] void end_now(int signal_number) {
    struct sigaction action {};
    // The default action is restored first, so kill ends the process as the signal itself would.
    action.sa_handler = SIG_DFL;
    sigaction(signal_number, &action, nullptr);
    ::kill(::getpid(), signal_number);
    std::_Exit(128 + signal_number);  // not reached: the signal ends the process
}

} // namespace

StopSignals::StopSignals(int graceful_end_ms, std::function<bool()> request_stop)
    : graceful_end_ms_(graceful_end_ms), request_stop_(std::move(request_stop)) {
    if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0)
        return;
    set_handlers(on_stop_signal);
    reader_ = std::thread([this] { read_signals(); });
}

StopSignals::~StopSignals() {
    if (!reader_.joinable())
        return;
    // Default handlers come back before the pipe closes, so no handler writes to a closed
    // descriptor.
    set_handlers(SIG_DFL);
    (void)!::write(g_signal_pipe[1], &quit_byte, 1);
    reader_.join();
    ::close(g_signal_pipe[0]);
    ::close(g_signal_pipe[1]);
}

void StopSignals::read_signals() {
    int first_signal = 0;
    for (;;) {
        pollfd entry{g_signal_pipe[0], POLLIN, 0};
        // The wait has no limit until a first signal arrives; after that it lasts
        // graceful_end_ms_.
        const int ready = ::poll(&entry, 1, first_signal ? graceful_end_ms_ : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            end_now(first_signal);  // the graceful end takes too long
        char byte = quit_byte;
        if (ready < 0 || ::read(g_signal_pipe[0], &byte, 1) != 1 || byte == quit_byte)
            return;
        if (first_signal || !request_stop_())
            end_now(byte);
        first_signal = byte;
    }
}

} // namespace plat
