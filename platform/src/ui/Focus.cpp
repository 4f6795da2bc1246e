/*
 * Keeps one focus window, one active window and one capture window in the shared window table.
 * Each change is announced by messages once the table's lock is released. set_focus first
 * activates the target's top-level window when it is not already active, while t_focus_target
 * tells activate and default_activate not to move the focus in between. change_focus then tells
 * the old and new holders. activate drops any focus left outside the new active window,
 * window_leaving passes activation or focus on before a window goes, and capture is a plain swap
 * announced with WM_CAPTURECHANGED.
 */
#include "plat/Errors.h"
#include "plat/Input.h"
#include "plat/Window.h"
#include "ui/Presenter.h"
#include "ui/WindowManager.h"
#include "ui/WindowTable.h"

#include <mutex>

// Focus, activation and capture: one of each per process, as the device has
// one input queue here. State changes under the table's lock; the messages
// that announce them are sent after it is released.
namespace plat {
namespace ui {
namespace {

// The window that set_focus is about to focus while it activates that
// window's top-level window, so the default activation does not take the
// focus first.
thread_local HWND t_focus_target = nullptr;

// Swaps the table's focus and returns the previous holder. Asking for the window that already has
// the focus sends nothing. Sending after the lock is released lets a handler call get_focus
// without locking the same non-recursive mutex twice.
HWND change_focus(HWND hwnd) {
    HWND old = nullptr;
    {
        std::lock_guard lock(table().mutex);
        old = table().focus;
        if (old == hwnd)
            return old;
        table().focus = hwnd;
    }
    // The loser hears WM_KILLFOCUS naming the new holder, which may be null, before the new holder
    // hears WM_SETFOCUS naming the old one.
    if (old)
        send_message(old, WM_KILLFOCUS, WPARAM(hwnd), 0);
    if (hwnd)
        send_message(hwnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

} // namespace

// A null hwnd deactivates everything. A non-null one must be a known, enabled top-level window
// that is not being destroyed; otherwise nothing changes.
void activate(HWND hwnd, WPARAM how) {
    HWND old = nullptr;
    {
        std::lock_guard lock(table().mutex);
        WindowEntry* w = find(hwnd);
        if (hwnd && (!w || w->parent || !w->enabled_flag() || w->destroying))
            return;
        old = table().active;
        if (old == hwnd)
            return;
        table().active = hwnd;
    }
    if (old)
        send_message(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(hwnd));
    if (hwnd)
        send_message(hwnd, WM_ACTIVATE, how, LPARAM(old));
    // A winner that kept the focus elsewhere leaves none in the window that lost.
    bool stray = false;
    {
        // The WM_ACTIVATE handlers may have moved the focus, so the table is read again here
        // rather than trusting the state from before the messages.
        std::lock_guard lock(table().mutex);
        WindowTable& t = table();
        stray = t.focus && !within(t.focus, t.active) && !within(t_focus_target, t.active);
    }
    if (stray)
        change_focus(nullptr);
}

// Gives an activated window the focus unless the focus is already inside it, set_focus is about to
// focus something inside it, or it does not accept input.
void default_activate(HWND hwnd, WPARAM wparam) {
    if ((wparam & 0xFFFF) == WA_INACTIVE)
        return;
    {
        std::lock_guard lock(table().mutex);
        if (within(table().focus, hwnd) || within(t_focus_target, hwnd) || !accepts_input_locked(hwnd))
            return;
    }
    change_focus(hwnd);
}

// Chooses under the lock and acts after it is released. An active window hands activation to
// next_to_activate's choice. Otherwise a focus inside the window moves to its parent when the
// parent accepts input and is visible, and to no window otherwise.
void window_leaving(HWND hwnd) {
    bool was_active = false, focus_inside = false;
    HWND next = nullptr, focus_to = nullptr;
    {
        std::lock_guard lock(table().mutex);
        WindowTable& t = table();
        WindowEntry* w = find(hwnd);
        if (!w)
            return;
        was_active = t.active == hwnd;
        focus_inside = within(t.focus, hwnd);
        if (was_active)
            next = next_to_activate(hwnd);
        else if (focus_inside && w->parent && accepts_input_locked(w->parent) && visible_locked(w->parent))
            focus_to = w->parent;
    }
    if (was_active)
        activate(next, WA_ACTIVE);
    else if (focus_inside)
        change_focus(focus_to);
}

} // namespace ui

using ui::find;
using ui::find_or_fail;
using ui::table;

// Null clears the focus. An unknown window, or one that does not accept input, yields null and
// leaves the focus unchanged. top is cleared when the top-level window is already active, so the
// activation step is skipped.
HWND set_focus(HWND hwnd) {
    if (!hwnd)
        return ui::change_focus(nullptr);
    HWND top = nullptr;
    {
        std::lock_guard lock(table().mutex);
        if (!find_or_fail(hwnd) || !ui::accepts_input_locked(hwnd))
            return nullptr;
        top = ui::top_of(hwnd);
        if (table().active == top)
            top = nullptr;
    }
    if (top) {
        // The thread-local stays set only for this one activate call, so its WM_ACTIVATE handling
        // leaves the focus for the change_focus below.
        ui::t_focus_target = hwnd;
        ui::activate(top, WA_ACTIVE);
        ui::t_focus_target = nullptr;
    }
    return ui::change_focus(hwnd);
}

HWND get_focus() {
    std::lock_guard lock(table().mutex);
    return table().focus;
}

// Activates hwnd's top-level window, not hwnd itself, and returns the window that was active
// before.
HWND set_active_window(HWND hwnd) {
    HWND old = nullptr, top = nullptr;
    {
        std::lock_guard lock(table().mutex);
        if (!find_or_fail(hwnd))
            return nullptr;
        top = ui::top_of(hwnd);
        old = table().active;
    }
    ui::activate(top, WA_ACTIVE);
    return old;
}

HWND get_active_window() {
    std::lock_guard lock(table().mutex);
    return table().active;
}

// A disabled top-level window is refused. Otherwise it is raised to the top of the stacking order
// before it is activated, and then the presenter is asked to bring it forward.
bool set_foreground_window(HWND hwnd) {
    HWND top = nullptr;
    {
        std::lock_guard lock(table().mutex);
        if (!find_or_fail(hwnd))
            return false;
        top = ui::top_of(hwnd);
        if (!find(top)->enabled_flag())
            return false;
        ui::restack_locked(top, HWND_TOP);
    }
    ui::activate(top, WA_ACTIVE);
    ui::Presenter::instance().request_bring_forward();
    return true;
}

HWND get_foreground_window() { return get_active_window(); }

// Null releases the capture and returns its previous holder. Capturing the window that already
// holds it sends no message.
HWND set_capture(HWND hwnd) {
    if (!hwnd) {
        HWND old = get_capture();
        release_capture();
        return old;
    }
    HWND old = nullptr;
    {
        std::lock_guard lock(table().mutex);
        if (!find_or_fail(hwnd))
            return nullptr;
        old = table().capture;
        table().capture = hwnd;
    }
    if (old && old != hwnd)
        send_message(old, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    return old;
}

bool release_capture() {
    HWND old = nullptr;
    {
        std::lock_guard lock(table().mutex);
        old = table().capture;
        table().capture = nullptr;
    }
    // The holder hears of its own release too.
    if (old)
        send_message(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND get_capture() {
    std::lock_guard lock(table().mutex);
    return table().capture;
}

namespace ui {

// A click activates the clicked window's top-level window with WA_CLICKACTIVE, raising it first.
// Nothing happens when that window is already active or disabled, or when the clicked window does
// not accept input.
void activate_for_pointer(HWND hwnd) {
    HWND top = nullptr;
    {
        std::lock_guard lock(table().mutex);
        top = top_of(hwnd);
        WindowEntry* w = find(top);
        if (!w || table().active == top || !w->enabled_flag() || !accepts_input_locked(hwnd))
            return;
        restack_locked(top, HWND_TOP);
    }
    activate(top, WA_CLICKACTIVE);
}

} // namespace ui
} // namespace plat
