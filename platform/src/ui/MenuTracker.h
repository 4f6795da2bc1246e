#pragma once
#include "plat/Font.h"
#include "plat/Menu.h"
#include "plat/Window.h"
#include "ui/PopupMenu.h"

#include <array>
#include <cstdint>
#include <vector>

namespace plat::ui {

// Posted to the menu's window: pick entry wparam of the innermost level (from 1, separators not counted).
constexpr uint32_t menu_choose_message = WM_USER + 1;

// Where a sub-menu of `size` opens beside its parent's frame, its first row level with the
// parent's `row` (the entry that opens it; `border` is the frame's width), within `area`: on the
// parent's right, else on its left, so that it covers none of the parent. Where neither side has
// room, on the roomier side against the area's edge, below the row or else above it, so that the
// entry stays in sight.
RECT place_submenu(const RECT& parent, const RECT& row, int border, SIZE size, const RECT& area);

// One popup menu on the screen and its loop. Each open level (the menu and
// the sub-menus opened from it) is a window above its owner that never takes
// activation; the shell's input hook sends it every key and pointer event,
// the pointer's in screen coordinates, while the loop runs.
class MenuTracker {
public:
    MenuTracker(HMENU menu, uint32_t flags, POINT at, HWND owner);
    ~MenuTracker();
    MenuTracker(const MenuTracker&) = delete;
    MenuTracker& operator=(const MenuTracker&) = delete;

    // Shows the menu and runs its loop; the chosen id, 0 for none. WM_QUIT
    // ends it without a choice and is posted again for the outer loop.
    std::uintptr_t run();

    // The tracker running on the calling thread, and the window of the first
    // level of the one running in the process (null when none): input and
    // the script's choices are queued there, since it lives as long as the menu.
    static MenuTracker* running();
    static HWND window();

    // Test seams: the open levels and their entries' rectangles on the screen (empty for an
    // entry scrolled out of sight).
    size_t level_count() const { return levels_.size(); }
    RECT entry_screen_rect(size_t level, size_t entry) const;
    int highlighted(size_t level) const { return level < levels_.size() ? levels_[level].hot : -1; }

private:
    struct Level {
        HMENU menu = nullptr;
        std::vector<MenuEntry> entries;
        std::vector<RECT> rows;  // client coordinates; empty for an entry scrolled out of sight
        HWND window = nullptr;
        RECT frame;              // screen coordinates
        int hot = -1;
        // A level taller than the screen's free part shows the entries from `first` that fit
        // whole between a scroll arrow above and one below.
        bool scrolls = false;
        size_t first = 0;
    };

    static LRESULT procedure(HWND window, uint32_t message, WPARAM wparam, LPARAM lparam);
    // The first level at `at` by the alignment flags; a sub-menu beside the last level, placed
    // by its entry's `row` (place_submenu).
    bool open_level(HMENU menu, POINT at, uint32_t flags);
    bool open_submenu(HMENU menu, const RECT& row);
    bool show_level(Level level);
    void close_levels_after(size_t level);
    void close_all();
    // The menu's entries into the level, laid out; false for a menu with none.
    bool take_entries(HMENU menu, Level& level) const;
    // The level's frame's size at the origin, and its rows.
    void lay_out(Level& level) const;
    void place_rows(Level& level) const;
    int entry_height(const MenuEntry& entry) const;
    // A scrolling level's arrows in client coordinates: above (-1) and below (1) its rows.
    RECT arrow_rect(const Level& level, int direction) const;
    // Scrolls the level by one entry up (-1) or down (1), as far as its ends allow.
    void scroll(size_t level, int direction);
    // A press on a menu but on none of its entries: on a scroll arrow it scrolls that level, on
    // the frame, a separator or the room beside the arrows it does nothing. False off the menu.
    bool press_off_entries(POINT screen);
    void paint(size_t level);
    // Highlights the entry, scrolling it into sight.
    void set_hot(size_t level, int entry);
    void on_key_down(uint32_t key);
    void on_pointer(uint32_t message, POINT screen);
    void choose_nth(int n);
    // Opens the entry's sub-menu or chooses it; greyed entries do nothing.
    void activate_entry(size_t level, int entry);
    bool hit(POINT screen, size_t& level, int& entry) const;
    void finish(std::uintptr_t chosen);

    HWND owner_ = nullptr;
    HMENU menu_ = nullptr;
    uint32_t flags_ = 0;
    POINT at_;
    int scale_ = 1;
    HFONT font_ = nullptr;
    int row_height_ = 0;
    std::vector<Level> levels_;
    std::array<bool, 256> held_at_open_{};  // keys down when the menu opened, until released
    bool pressed_ = false;                  // a press went down while the menu was open
    // The press that is down opened a sub-menu: its release chooses nothing until the pointer
    // moves onto an entry of that sub-menu other than the one under it when the sub-menu opened.
    bool press_opened_submenu_ = false;
    size_t opened_level_ = 0;
    size_t under_level_ = 0;
    int under_entry_ = -1;
    bool done_ = false;
    std::uintptr_t chosen_ = 0;
    MenuTracker* outer_ = nullptr;
};

} // namespace plat::ui
