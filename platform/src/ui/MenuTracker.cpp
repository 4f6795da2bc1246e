/*
 * Shows a popup menu and the sub-menus opened from it as disabled popup windows, and runs a
 * private message loop until an entry is chosen, the menu is dismissed, its owner is destroyed or
 * WM_QUIT arrives. run() records the keys already held, links itself into the thread's chain of
 * running trackers and opens the first level. The loop then sends key messages to on_key_down,
 * pointer messages addressed to a level window to on_pointer, and the choose message to
 * choose_nth, and dispatches everything else. Each Level keeps its entries, its rows in client
 * coordinates and its frame in screen coordinates: lay_out sizes a level, place_rows fills its
 * rows from `first`, and hit, set_hot, scroll and paint all read those rows. finish only records
 * the result, and close_all later destroys the windows and restores the outer tracker.
 */
#include "ui/MenuTracker.h"

#include "plat/Input.h"
#include "plat/Paint.h"
#include "plat/Screen.h"
#include "plat/System.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace plat::ui {
namespace {

// Sizes at 96 dots per inch; high-resolution screens double them.
constexpr int font_pixels = 12;
constexpr int row_padding = 4;
constexpr int separator_height = 7;
constexpr int check_column = 16;
constexpr int shortcut_gap = 16;
constexpr int arrow_column = 12;
constexpr int right_margin = 8;
constexpr int min_width = 80;
constexpr int scroll_arrow_height = 12;

constexpr COLORREF background_colour = rgb(255, 255, 255);
constexpr COLORREF frame_colour = band_colour;
constexpr COLORREF text_colour = rgb(0, 0, 0);
constexpr COLORREF greyed_colour = rgb(0x9C, 0x9C, 0x9C);
constexpr COLORREF hot_colour = rgb(0x1F, 0x4E, 0x8C);
constexpr COLORREF hot_text_colour = rgb(255, 255, 255);
constexpr COLORREF hot_greyed_colour = rgb(0xE4, 0xE4, 0xE4);
constexpr COLORREF separator_colour = rgb(0xC8, 0xC8, 0xC8);

constexpr wchar_t check_mark[] = L"\u2713";
constexpr wchar_t submenu_arrow[] = L"\u25B8";
constexpr wchar_t scroll_up_arrow[] = L"\u25B4";
constexpr wchar_t scroll_down_arrow[] = L"\u25BE";

// The tracker whose loop runs on this thread. run saves the previous value in outer_ and close_all
// puts it back, so a menu opened from inside another menu's loop stacks on top of it.
thread_local MenuTracker* t_running = nullptr;
// Set by show_level when a first level is shown, and cleared by close_all. It is atomic so that
// window() can read it from any thread.
std::atomic<HWND> g_window{nullptr};

// The loop swallows every message in this range and acts only on key-downs and key-ups, so no
// character message reaches a window while the menu is open.
bool is_key_message(uint32_t message) { return message >= WM_KEYDOWN && message <= WM_IME_COMPOSITION; }
bool is_pointer_message(uint32_t message) { return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL; }

// Gives 0 for empty text and also when the extent cannot be measured.
int text_width(HDC dc, std::wstring_view text) {
    SIZE size;
    return !text.empty() && get_text_extent(dc, text, size) ? size.cx : 0;
}

// The part of the screen a menu may cover: all of it above the menu bar, so that a menu taller
// than the work area goes over the title band, as the device's own menus do.
RECT menu_area() {
    const ScreenProfile& p = screen_profile();
    // In full-screen mode nothing is kept back for the band. For example, a 480×640 screen with a
    // 26-pixel band gives {0, 0, 480, 614}.
    const int bottom = full_screen_mode() ? 0 : bottom_band_height();
    return RECT{0, 0, p.width, std::max(0, p.height - bottom)};
}

} // namespace

RECT place_submenu(const RECT& parent, const RECT& row, int border, SIZE size, const RECT& area) {
    int left = parent.right;
    // Rows start `border` below the frame's top, so this lines the sub-menu's first row up with
    // the parent's row.
    int top = row.top - border;
    if (parent.right + size.cx > area.right) {
        const bool left_fits = parent.left - size.cx >= area.left;
        const bool left_roomier = parent.left - area.left > area.right - parent.right;
        // Worked case: parent {100,50,220,200}, size {150,60}, area right 320. Then 220+150 > 320,
        // the left side does not fit (100-150 < 0), and it is not roomier (100 is not > 100), so
        // left becomes 320-150 = 170, over the parent.
        left = left_fits ? parent.left - size.cx : left_roomier ? area.left : area.right - size.cx;
        // Over the parent, it keeps clear of the entry that opened it where it can.
        if (!left_fits) {
            if (row.bottom + size.cy <= area.bottom)
                top = row.bottom;
            else if (row.top - size.cy >= area.top)
                top = row.top - size.cy;
        }
    }
    // The final clamp also covers a menu wider or taller than the area: max is applied last, so it
    // pins to the area's left and top edge.
    left = std::max(area.left, std::min(left, area.right - size.cx));
    top = std::max(area.top, std::min(top, area.bottom - size.cy));
    return RECT{left, top, left + size.cx, top + size.cy};
}

MenuTracker::MenuTracker(HMENU menu, uint32_t flags, POINT at, HWND owner)
    : owner_(owner), menu_(menu), flags_(flags), at_(at) {
    // The scale is a whole-number factor of 96 dpi and never less than 1, so 144 dpi still gives
    // 1.
    scale_ = std::max(1, screen_profile().dpi_y / 96);
    LogFont log_font;
    // A negative height asks for a character height rather than a cell height.
    log_font.height = -font_pixels * scale_;
    log_font.face_name = L"Tahoma";
    font_ = create_font(log_font);
    HDC dc = create_compatible_dc(nullptr);
    select_font(dc, font_);
    SIZE line;
    get_text_extent(dc, L"Ag", line);
    delete_dc(dc);
    // One row is the measured line height plus the padding above and below. For example, a line of
    // 15 at scale 1 gives 15 + 8 = 23.
    row_height_ = line.cy + 2 * row_padding * scale_;
}

MenuTracker::~MenuTracker() {
    // When levels_ is empty and t_running is another tracker, this does nothing. After run fails
    // to open its first level, though, t_running still points here, and this call is what puts the
    // outer tracker back.
    close_all();
    delete_font(font_);
}

void MenuTracker::close_all() {
    // Deeper levels go first. Level 0 is checked again because its WM_DESTROY may already have
    // cleared its window.
    close_levels_after(0);
    if (!levels_.empty() && levels_[0].window && is_window(levels_[0].window))
        destroy_window(levels_[0].window);
    levels_.clear();
    if (t_running == this) {
        t_running = outer_;
        g_window = nullptr;
    }
}

MenuTracker* MenuTracker::running() { return t_running; }
HWND MenuTracker::window() { return g_window.load(); }

RECT MenuTracker::entry_screen_rect(size_t level, size_t entry) const {
    if (level >= levels_.size() || entry >= levels_[level].rows.size())
        return {};
    const Level& l = levels_[level];
    const RECT& r = l.rows[entry];
    if (r.empty())
        return {};
    // Offsets the client-coordinate row by the frame's origin.
    return {l.frame.left + r.left, l.frame.top + r.top, l.frame.left + r.right, l.frame.top + r.bottom};
}

std::uintptr_t MenuTracker::run() {
    register_class(WindowClass{0, &MenuTracker::procedure, nullptr, 0, 0, 0, popup_menu_class});
    // Key 0 is skipped. Keys down at this moment are ignored by on_key_down until they are
    // released, so a key still held from opening the menu does not act on it.
    for (uint32_t key = 1; key < held_at_open_.size(); ++key)
        held_at_open_[key] = get_async_key_state(key) < 0;
    outer_ = t_running;
    t_running = this;
    // The loop is not entered; t_running stays set until the destructor's close_all.
    if (!open_level(menu_, at_, flags_))
        return 0;

    bool quit = false;
    WPARAM exit_code = 0;
    MSG msg;
    while (!done_) {
        // get_message gives 0 for WM_QUIT and a negative value on failure; both end the loop.
        const int got = get_message(msg, nullptr, 0, 0);
        if (got == 0) {
            quit = true;
            exit_code = msg.wparam;
            break;
        }
        if (got < 0)
            break;
        // The owner is gone, so the menu ends without a choice.
        if (!is_window(owner_)) {
            finish(0);
            break;
        }
        const bool ours = std::any_of(levels_.begin(), levels_.end(), [&](const Level& l) { return l.window == msg.hwnd; });
        if (is_key_message(msg.message)) {
            // Only the low byte is used, so the index stays within held_at_open_'s 256 entries.
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
                on_key_down(uint32_t(msg.wparam & 0xFF));
            else if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
                held_at_open_[msg.wparam & 0xFF] = false;
        } else if (is_pointer_message(msg.message)) {
            // Only the shell's hook addresses our windows, in screen coordinates;
            // input queued for others before the menu opened is dropped.
            if (ours)
                on_pointer(msg.message, lparam_point(msg.lparam));
        } else if (ours && msg.message == menu_choose_message) {
            // The choose message is acted on only when it is addressed to one of the level
            // windows.
            choose_nth(int(msg.wparam));
        } else {
            // Messages for other windows, and non-input messages such as the levels' own WM_PAINT,
            // go through normal dispatch and reach procedure.
            dispatch_message(msg);
        }
    }
    // The choice is read before close_all, because destroying the first level's window runs
    // finish(0) through WM_DESTROY.
    const std::uintptr_t chosen = quit ? 0 : chosen_;
    close_all();
    if (quit)
        post_quit_message(int(exit_code));
    return chosen;
}

LRESULT MenuTracker::procedure(HWND window, uint32_t message, WPARAM wparam, LPARAM lparam) {
    // Looks the window up among the running tracker's levels; any window not found there gets
    // default handling.
    MenuTracker* tracker = t_running;
    size_t level = 0;
    if (tracker)
        while (level < tracker->levels_.size() && tracker->levels_[level].window != window)
            ++level;
    if (!tracker || level == tracker->levels_.size())
        return def_window_proc(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT:
        tracker->paint(level);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, since paint fills the whole client area itself.
        return 1;
    case WM_DESTROY:
        // Gone with its owner: the menu ends without a choice.
        tracker->levels_[level].window = nullptr;
        tracker->finish(0);
        return 0;
    default:
        return def_window_proc(window, message, wparam, lparam);
    }
}

void MenuTracker::lay_out(Level& level) const {
    const int s = scale_;
    HDC dc = create_compatible_dc(nullptr);
    select_font(dc, font_);
    int text = 0, shortcut = 0;
    for (const MenuEntry& e : level.entries) {
        text = std::max(text, text_width(dc, e.text));
        shortcut = std::max(shortcut, text_width(dc, e.shortcut));
    }
    delete_dc(dc);
    const RECT area = menu_area();
    // For example, at scale 1 with text 90 and shortcut 40: 16+90+16+40+12+8 = 182, which is at
    // least min_width. The width is then capped to the area's width.
    const int width = std::min<int>(area.right - area.left, std::max(min_width * s, check_column * s + text + (shortcut ? shortcut_gap * s + shortcut : 0) +
                                                  arrow_column * s + right_margin * s));
    int height = 2 * s;  // the frame
    for (const MenuEntry& e : level.entries)
        height += entry_height(e);
    // A level taller than the area scrolls, and its frame is cut to the area's full height. The
    // frame is placed at the origin here and moved by the caller.
    level.scrolls = height > area.bottom - area.top;
    level.frame = RECT{0, 0, width, level.scrolls ? area.bottom - area.top : height};
    level.first = 0;
    place_rows(level);
}

int MenuTracker::entry_height(const MenuEntry& entry) const {
    return entry.separator() ? separator_height * scale_ : row_height_;
}

void MenuTracker::place_rows(Level& level) const {
    const int s = scale_;
    const int width = level.frame.right - level.frame.left;
    // Rows fill the space between the two arrows, or inside the one-unit frame when there are
    // none. For example, height 300 at scale 1 with rows of 23 gives 13..287, which is 11 whole
    // rows.
    const int end = level.scrolls ? arrow_rect(level, 1).top : level.frame.bottom - level.frame.top - s;
    int y = level.scrolls ? arrow_rect(level, -1).bottom : s;  // inside the frame
    // Every row starts out empty, so entries before `first` and those after the first one that
    // fails to fit stay empty. Shown rows are therefore always one contiguous run.
    level.rows.assign(level.entries.size(), RECT{});
    for (size_t i = level.first; i < level.entries.size(); ++i) {
        const int height = entry_height(level.entries[i]);
        if (y + height > end)
            break;
        level.rows[i] = RECT{s, y, width - s, y + height};
        y += height;
    }
}

RECT MenuTracker::arrow_rect(const Level& level, int direction) const {
    const int s = scale_, height = scroll_arrow_height * s;
    const int width = level.frame.right - level.frame.left, bottom = level.frame.bottom - level.frame.top;
    // Both arrows sit inside the frame's border, level.frame's size being taken in client terms.
    return direction < 0 ? RECT{s, s, width - s, s + height} : RECT{s, bottom - s - height, width - s, bottom - s};
}

void MenuTracker::scroll(size_t index, int direction) {
    Level& level = levels_[index];
    // Scrolling down is allowed only while the last entry's row is still empty, that is, while the
    // end of the menu is not yet shown.
    if (direction < 0 && level.first > 0)
        --level.first;
    else if (direction > 0 && !level.rows.empty() && level.rows.back().empty())
        ++level.first;
    else
        return;
    place_rows(level);
    close_levels_after(index);  // a sub-menu opened beside an entry that moved
    if (level.window)
        invalidate_rect(level.window, nullptr, false);
}

bool MenuTracker::press_off_entries(POINT screen) {
    // Levels are searched innermost first, since a sub-menu may lie over its parent. Any press
    // inside a frame counts as handled, even when it is not on an arrow.
    for (size_t l = levels_.size(); l-- > 0;) {
        const Level& level = levels_[l];
        if (!level.frame.contains(screen.x, screen.y))
            continue;
        for (int direction : {-1, 1})
            if (level.scrolls &&
                arrow_rect(level, direction).contains(screen.x - level.frame.left, screen.y - level.frame.top))
                scroll(l, direction);
        return true;
    }
    return false;
}

bool MenuTracker::take_entries(HMENU menu, Level& level) const {
    level.menu = menu;
    // Fails when the entries cannot be read and also when the menu has none, so every level holds
    // at least one entry.
    if (!menu_entries(menu, level.entries) || level.entries.empty())
        return false;
    lay_out(level);
    return true;
}

bool MenuTracker::open_level(HMENU menu, POINT at, uint32_t flags) {
    Level level;
    if (!take_entries(menu, level))
        return false;
    // lay_out left the frame at the origin, so its right and bottom are the width and height.
    const int width = level.frame.right, height = level.frame.bottom;
    const RECT area = menu_area();
    // TPM_RIGHTALIGN makes `at` the right edge. For example, at.x 300 with width 182 and area
    // right 320 gives left 300, which is clamped to 138.
    int left = (flags & TPM_RIGHTALIGN) ? at.x - width : at.x;
    int top = (flags & TPM_BOTTOMALIGN) ? at.y - height : at.y;
    left = std::max(area.left, std::min(left, area.right - width));
    top = std::max(area.top, std::min(top, area.bottom - height));
    level.frame = RECT{left, top, left + width, top + height};
    return show_level(std::move(level));
}

bool MenuTracker::open_submenu(HMENU menu, const RECT& row) {
    Level level;
    if (!take_entries(menu, level))
        return false;
    const int width = level.frame.right, height = level.frame.bottom;
    // The new level is placed beside levels_.back(). activate_entry closes deeper levels first, so
    // that back level is the one holding `row`.
    level.frame = place_submenu(levels_.back().frame, row, scale_, SIZE{width, height}, menu_area());
    return show_level(std::move(level));
}

bool MenuTracker::show_level(Level level) {
    // The first entry that is not a separator starts out highlighted.
    for (size_t i = 0; i < level.entries.size() && level.hot < 0; ++i)
        if (!level.entries[i].separator())
            level.hot = int(i);
    const RECT f = level.frame;
    levels_.push_back(std::move(level));
    // WS_DISABLED keeps the popup from taking activation. Being owned by the owner's top-level
    // window keeps it above that window.
    HWND window = create_window(0, popup_menu_class, L"", WS_POPUP | WS_DISABLED, f.left, f.top, f.right - f.left,
                                f.bottom - f.top, top_level_of(owner_), 0, nullptr, nullptr);
    levels_.back().window = window;
    if (!window) {
        levels_.pop_back();
        return false;
    }
    set_window_pos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    invalidate_rect(window, nullptr, false);
    // Only the first level's window is published through window().
    if (levels_.size() == 1)
        g_window = window;
    return true;
}

void MenuTracker::close_levels_after(size_t level) {
    while (levels_.size() > level + 1) {
        HWND window = levels_.back().window;
        // The level is popped before its window is destroyed, so procedure no longer finds it and
        // its WM_DESTROY does not end the menu.
        levels_.pop_back();
        if (window && is_window(window))
            destroy_window(window);
    }
}

void MenuTracker::set_hot(size_t index, int entry) {
    if (index >= levels_.size())
        return;
    Level& level = levels_[index];
    const size_t first = level.first;
    // On a scrolling level, an entry above the shown rows becomes `first`. For an entry below
    // them, `first` steps forward until the entry's row is no longer empty. An entry of -1 clears
    // the highlight without scrolling.
    if (level.scrolls && entry >= 0) {
        const size_t e = size_t(entry);
        level.first = std::min(level.first, e);
        for (place_rows(level); level.rows[e].empty() && level.first < e; place_rows(level))
            ++level.first;
    }
    // The window is repainted only when the highlight or the scroll position changed.
    if (level.hot == entry && level.first == first)
        return;
    level.hot = entry;
    if (level.window)
        invalidate_rect(level.window, nullptr, false);
}

void MenuTracker::on_key_down(uint32_t key) {
    // Keys act on the innermost level only.
    if (held_at_open_[key] || levels_.empty())
        return;
    const size_t inner = levels_.size() - 1;
    const Level& level = levels_[inner];
    const int count = int(level.entries.size());
    switch (key) {
    case VK_UP:
    case VK_DOWN: {
        // Stepping by count-1 is the same as stepping by -1 modulo count, without a negative
        // remainder. For example, count 5, hot 0, Up gives (0+4)%5 = 4.
        const int step = key == VK_DOWN ? 1 : count - 1;
        // With nothing highlighted, Down starts from the last entry so its first step lands on
        // entry 0, and Up starts from 0 so it lands on the last entry.
        int at = level.hot < 0 ? (key == VK_DOWN ? count - 1 : 0) : level.hot;
        // The search is limited to count steps, so it ends even when it meets only separators.
        for (int tries = 0; tries < count; ++tries) {
            at = (at + step) % count;
            if (!level.entries[size_t(at)].separator())
                break;
        }
        set_hot(inner, at);
        break;
    }
    case VK_RIGHT:
        if (level.hot >= 0 && level.entries[size_t(level.hot)].submenu())
            activate_entry(inner, level.hot);
        break;
    case VK_LEFT:
        if (inner > 0)
            close_levels_after(inner - 1);
        break;
    case VK_RETURN:
        if (level.hot >= 0)
            activate_entry(inner, level.hot);
        break;
    case VK_ESCAPE:
        // Escape closes only the innermost sub-menu; on the first level it ends the menu without a
        // choice.
        if (inner > 0)
            close_levels_after(inner - 1);
        else
            finish(0);
        break;
    default:
        break;
    }
}

void MenuTracker::on_pointer(uint32_t message, POINT screen) {
    size_t level = 0;
    int entry = -1;
    // Gives true only over an entry. Inside a frame but off every entry, `level` still names the
    // frame's level.
    const bool over = hit(screen, level, entry);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (!over) {
            if (!press_off_entries(screen))
                finish(0);  // a tap outside
            return;
        }
        pressed_ = true;
        press_opened_submenu_ = false;
        // A press on a level closes any sub-menus deeper than it.
        close_levels_after(level);
        set_hot(level, entry);
        if (levels_[level].entries[size_t(entry)].submenu()) {
            activate_entry(level, entry);
            // Where the sub-menu came to lie over the pointer, the button's release lands on it.
            press_opened_submenu_ = levels_.size() > level + 1;
            opened_level_ = level + 1;
            under_level_ = level;
            under_entry_ = -1;
            // Notes what lies under the pointer now, so the coming release is judged against it.
            hit(screen, under_level_, under_entry_);
        }
        break;
    case WM_MOUSEMOVE:
        if (!pressed_ || !over)
            break;
        set_hot(level, entry);
        // Moving onto a different entry of the new sub-menu, or of a level deeper than it, lets
        // the release choose. Moves over the parent level do not.
        if (level >= opened_level_ && (level != under_level_ || entry != under_entry_))
            press_opened_submenu_ = false;
        break;
    case WM_LBUTTONUP:
        // The release of a press that opened the menu chooses nothing, and neither does that of
        // a press that opened a sub-menu, unless the pointer went on to an entry of it.
        if (!pressed_ || press_opened_submenu_) {
            pressed_ = press_opened_submenu_ = false;
            return;
        }
        pressed_ = false;
        // Releasing over a sub-menu entry does nothing, because the press already opened that
        // sub-menu.
        if (over && !levels_[level].entries[size_t(entry)].submenu())
            activate_entry(level, entry);
        break;
    default:
        break;
    }
}

void MenuTracker::choose_nth(int n) {
    if (levels_.empty())
        return;
    const size_t inner = levels_.size() - 1;
    const std::vector<MenuEntry>& entries = levels_[inner].entries;
    int seen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // Numbering counts only non-separator entries, from 1. For example, with [A, separator,
        // B], n = 2 picks B at index 2.
        if (entries[i].separator() || ++seen != n)
            continue;
        // A greyed entry is only reported; activate_entry then ignores it.
        if (entries[i].greyed())
            std::fprintf(stderr, "choose %d: the entry is greyed; skipped\n", n);
        set_hot(inner, int(i));
        activate_entry(inner, int(i));
        return;
    }
    // Here `seen` is the number of entries that are not separators.
    std::fprintf(stderr, "choose %d: the menu has %d entries; skipped\n", n, seen);
}

void MenuTracker::activate_entry(size_t level, int entry) {
    // Levels deeper than this one are closed first, so open_submenu places the sub-menu beside
    // this level's frame.
    close_levels_after(level);
    set_hot(level, entry);  // in sight, where a sub-menu opens beside it
    const MenuEntry e = levels_[level].entries[size_t(entry)];
    if (e.separator() || e.greyed())
        return;
    if (HMENU submenu = e.submenu()) {
        open_submenu(submenu, entry_screen_rect(level, size_t(entry)));
        return;
    }
    finish(e.id);
}

bool MenuTracker::hit(POINT screen, size_t& level, int& entry) const {
    for (size_t l = levels_.size(); l-- > 0;) {
        if (!levels_[l].frame.contains(screen.x, screen.y))
            continue;
        for (size_t e = 0; e < levels_[l].rows.size(); ++e) {
            const RECT r = entry_screen_rect(l, e);
            if (r.contains(screen.x, screen.y) && !levels_[l].entries[e].separator()) {
                level = l;
                entry = int(e);
                return true;
            }
        }
        // On the frame or a separator: inside the menu, but no entry.
        level = l;
        entry = -1;
        return false;
    }
    return false;
}

void MenuTracker::finish(std::uintptr_t chosen) {
    // Only records the result. The loop stops after the current message, and run's close_all
    // destroys the windows.
    chosen_ = chosen;
    done_ = true;
}

void MenuTracker::paint(size_t index) {
    Level& level = levels_[index];
    PAINTSTRUCT ps;
    HDC dc = begin_paint(level.window, ps);
    if (!dc) {
        // Validates the window so that a failed paint does not leave WM_PAINT coming back.
        validate_rect(level.window, nullptr);
        return;
    }
    const int s = scale_;
    const RECT client{0, 0, level.frame.right - level.frame.left, level.frame.bottom - level.frame.top};
    fill_rect(dc, client, background_colour);
    // The frame is four strips, each scale_ wide, along the client area's edges.
    fill_rect(dc, {0, 0, client.right, s}, frame_colour);
    fill_rect(dc, {0, client.bottom - s, client.right, client.bottom}, frame_colour);
    fill_rect(dc, {0, 0, s, client.bottom}, frame_colour);
    fill_rect(dc, {client.right - s, 0, client.right, client.bottom}, frame_colour);
    set_bk_mode(dc, TRANSPARENT);
    select_font(dc, font_);
    for (size_t i = 0; i < level.entries.size(); ++i) {
        const MenuEntry& e = level.entries[i];
        const RECT row = level.rows[i];
        if (row.empty())
            continue;
        if (e.separator()) {
            const int middle = (row.top + row.bottom) / 2;
            fill_rect(dc, {row.left + 2 * s, middle, row.right - 2 * s, middle + s}, separator_colour);
            continue;
        }
        const bool hot = int(i) == level.hot;
        if (hot)
            fill_rect(dc, row, e.greyed() ? hot_greyed_colour : hot_colour);
        set_text_color(dc, e.greyed() ? greyed_colour : hot ? hot_text_colour : text_colour);
        RECT check{row.left, row.top, row.left + check_column * s, row.bottom};
        if (e.checked())
            draw_text(dc, check_mark, check, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        RECT text{check.right, row.top, row.right - arrow_column * s, row.bottom};
        // The room the shortcut needs is kept back, so fit_text cuts the label before it reaches
        // the right-aligned shortcut in the same rectangle.
        const int shortcut_room = e.shortcut.empty() ? 0 : text_width(dc, e.shortcut) + shortcut_gap * s;
        draw_text(dc, fit_text(dc, e.text, text.right - text.left - shortcut_room), text,
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        RECT shortcut{check.right, row.top, row.right - arrow_column * s, row.bottom};
        if (!e.shortcut.empty())
            draw_text(dc, e.shortcut, shortcut, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        RECT arrow{row.right - arrow_column * s, row.top, row.right, row.bottom};
        if (e.submenu())
            draw_text(dc, submenu_arrow, arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    if (level.scrolls)
        for (int direction : {-1, 1}) {
            RECT arrow = arrow_rect(level, direction);
            // An arrow is drawn greyed when there is nothing further to scroll in its direction,
            // by the same tests scroll uses.
            const bool more = direction < 0 ? level.first > 0 : level.rows.back().empty();
            set_text_color(dc, more ? text_colour : greyed_colour);
            draw_text(dc, direction < 0 ? scroll_up_arrow : scroll_down_arrow, arrow,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    end_paint(level.window, ps);
}

} // namespace plat::ui
