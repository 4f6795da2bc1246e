// Apart from the presenter, so the X11 headers' macros stay out of the rest of the window half.
#include "ui/SdlPresenter.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

#include <algorithm>
#include <string>
#include <type_traits>

namespace plat::ui {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The few X library calls made here, taken from the copy that SDL loaded for its window (the
// program links no desktop library of its own).
struct Xlib {
    decltype(&XInternAtom) intern_atom = nullptr;
    decltype(&XSendEvent) send_event = nullptr;
    decltype(&XRaiseWindow) raise_window = nullptr;
    decltype(&XChangeProperty) change_property = nullptr;
    decltype(&XGetWindowAttributes) get_window_attributes = nullptr;
    decltype(&XFlush) flush = nullptr;
    bool loaded = false;
};

const Xlib& xlib() {
    static const Xlib lib = [] {
        Xlib x;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        const auto find = [library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        x.loaded = library && find(x.intern_atom, "XInternAtom") && find(x.send_event, "XSendEvent") &&
                   find(x.raise_window, "XRaiseWindow") && find(x.change_property, "XChangeProperty") &&
                   find(x.get_window_attributes, "XGetWindowAttributes") && find(x.flush, "XFlush");
        return x;
    }();
    return lib;
}

struct X11Window {
    Display* display = nullptr;
    Window window = 0;
    Window root = 0;
};

bool x11_window_of(SDL_Window* window, X11Window& out) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !xlib().loaded || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !info.info.x11.display)
        return false;
    out.display = info.info.x11.display;
    out.window = info.info.x11.window;
    out.root = DefaultRootWindow(out.display);
    return true;
}

// A window manager is the one client that redirects the root's children.
bool window_manager_runs(const X11Window& x) {
    XWindowAttributes root{};
    return xlib().get_window_attributes(x.display, x.root, &root) && (root.all_event_masks & SubstructureRedirectMask);
}

// A startup id ends in "_TIME" and the server time of the user's action that started the
// program; without one, the window manager takes the request as current.
Time time_of(const std::string& startup_id) {
    const size_t at = startup_id.rfind("_TIME");
    if (at == std::string::npos)
        return CurrentTime;
    Time time = 0;
    for (size_t i = at + 5; i < startup_id.size() && startup_id[i] >= '0' && startup_id[i] <= '9'; ++i)
        time = time * 10 + Time(startup_id[i] - '0');
    return time;
}

// Tells the desktop that the start of this id is done, so its launch feedback ends: a
// "remove" message in pieces of 20 bytes on the root window.
void send_startup_remove(const X11Window& x, const std::string& startup_id) {
    std::string message = "remove: ID=\"";
    for (char c : startup_id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    message += '\0';
    const Atom begin = xlib().intern_atom(x.display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = xlib().intern_atom(x.display, "_NET_STARTUP_INFO", False);
    for (size_t at = 0; at < message.size(); at += 20) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = x.window;
        event.xclient.message_type = at == 0 ? begin : more;
        event.xclient.format = 8;
        std::copy_n(message.data() + at, std::min<size_t>(20, message.size() - at), event.xclient.data.b);
        xlib().send_event(x.display, x.root, False, PropertyChangeMask, &event);
    }
}

} // namespace

bool x11_bring_forward(SDL_Window* window, const std::string& startup_id) {
    X11Window x;
    if (!x11_window_of(window, x))
        return false;
    const Xlib& lib = xlib();
    if (!startup_id.empty())
        lib.change_property(x.display, x.window, lib.intern_atom(x.display, "_NET_STARTUP_ID", False),
                            lib.intern_atom(x.display, "UTF8_STRING", False), 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(startup_id.data()), int(startup_id.size()));
    if (window_manager_runs(x)) {
        // Activation as the window manager's protocol asks: raised, focused, on its desktop.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = x.window;
        event.xclient.message_type = lib.intern_atom(x.display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // from an application
        event.xclient.data.l[1] = long(time_of(startup_id));
        lib.send_event(x.display, x.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        lib.raise_window(x.display, x.window);
    }
    if (!startup_id.empty())
        send_startup_remove(x, startup_id);
    lib.flush(x.display);
    return true;
}

void x11_end_startup(SDL_Window* window, const std::string& startup_id) {
    X11Window x;
    if (startup_id.empty() || !x11_window_of(window, x))
        return;
    send_startup_remove(x, startup_id);
    xlib().flush(x.display);
}

#else

bool x11_bring_forward(SDL_Window*, const std::string&) { return false; }
void x11_end_startup(SDL_Window*, const std::string&) {}

#endif

int sdl_connection_fd(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info))
        return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

} // namespace plat::ui
