// today-host [ITEM-LIBRARY ...]: a home screen of our own. Loads each item
// library named by its device path (by default the installed Chimely item),
// shows the items under the task bar, refreshes them every 2 s, moves the
// highlight with up and down and selects with the action key or a tap. With
// an input script (CHIMELY_INPUT) it ends once the script's last line is done.
#include "HomeScreen.h"

#include "plat/Paths.h"
#include "plat/Presenter.h"
#include "plat/Text.h"
#include "plat/Window.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {
constexpr wchar_t default_item[] = L"\\Program Files\\Chimely\\QevaChimelyToday.so";

// What closing the screen may take after the first SIGTERM or SIGINT before
// the host is ended anyway.
constexpr int graceful_end_ms = 3000;
// Written to the pipe when the host ends on its own: the reader stops.
constexpr char quit_byte = 0;

int g_signal_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
    const int saved = errno;
    const char byte = char(signal_number);
    (void)!::write(g_signal_pipe[1], &byte, 1);
    errno = saved;
}

// SIGTERM and SIGINT close the screen as closing its window does, so the host
// ends with 0 as Chimely does: a removal that ends both leaves no "Terminated"
// in the terminal that started them. The handler only writes to a pipe; a
// thread of its own posts WM_CLOSE to the screen. Before the screen exists, a
// second signal, or a close that takes too long (an item waiting for a lock
// that a stopped Chimely holds) end the host as the signal would.
class StopSignals {
public:
    StopSignals() {
        if (::pipe2(g_signal_pipe, O_CLOEXEC) != 0)
            return;
        set_handlers(on_stop_signal);
        reader_ = std::thread([this] { read_signals(); });
    }
    ~StopSignals() {
        if (!reader_.joinable())
            return;
        set_handlers(SIG_DFL);
        (void)!::write(g_signal_pipe[1], &quit_byte, 1);
        reader_.join();
        ::close(g_signal_pipe[0]);
        ::close(g_signal_pipe[1]);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    void deliver_to(plat::HWND screen) { screen_ = screen; }

private:
    static void set_handlers(void (*handler)(int)) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }

    void read_signals() {
        int first_signal = 0;
        for (;;) {
            pollfd entry{g_signal_pipe[0], POLLIN, 0};
            const int ready = ::poll(&entry, 1, first_signal ? graceful_end_ms : -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0)
                end_now(first_signal);
            char byte = quit_byte;
            if (ready < 0 || ::read(g_signal_pipe[0], &byte, 1) != 1 || byte == quit_byte)
                return;
            if (first_signal || !screen_)
                end_now(byte);
            first_signal = byte;
            plat::post_message(screen_, plat::WM_CLOSE, 0, 0);
        }
    }

    [[noreturn]] static void end_now(int signal_number) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(signal_number, &action, nullptr);
        ::kill(::getpid(), signal_number);
        std::_Exit(128 + signal_number);  // not reached: the signal ends the process
    }

    std::thread reader_;
    std::atomic<plat::HWND> screen_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    if (const std::string problem = plat::device_root_problem(true); !problem.empty()) {
        std::fprintf(stderr, "today-host: %s\n", problem.c_str());
        return 2;
    }
    StopSignals signals;
    plat::start_screen(L"Today");
    int rc = 0;
    {
        HomeScreen screen;
        int loaded = 0;
        if (argc < 2)
            loaded += screen.load(default_item) ? 1 : 0;
        for (int i = 1; i < argc; ++i)
            loaded += screen.load(plat::from_utf8(argv[i])) ? 1 : 0;
        if (loaded == 0)
            std::fprintf(stderr, "today-host: no item loaded\n");
        screen.start();
        const plat::HWND window = screen.window();
        if (std::getenv("CHIMELY_INPUT"))
            plat::set_input_script_end_handler([window] { plat::post_message(window, plat::WM_CLOSE, 0, 0); });
        signals.deliver_to(window);
        rc = screen.run();
    }
    plat::stop_screen();
    return rc;
}
