#include "MenusFixture.h"

namespace menus_test {
namespace {

// Cut (1) with its shortcut, a separator, greyed Copy (2), Paste (3) and
// the sub-menu More holding Select All (4).
HMENU edit_menu() {
    HMENU more = create_popup_menu();
    append_menu(more, MF_STRING | MF_CHECKED, 4, L"Select All");
    HMENU menu = create_popup_menu();
    append_menu(menu, MF_STRING, 1, L"Cut\tCtrl+X");
    append_menu(menu, MF_SEPARATOR, 0, L"");
    append_menu(menu, MF_STRING | MF_GRAYED, 2, L"Copy");
    append_menu(menu, MF_STRING, 3, L"Paste");
    append_menu(menu, MF_POPUP, reinterpret_cast<std::uintptr_t>(more), L"More");
    return menu;
}

int track(HMENU menu, HWND owner, uint32_t align = TPM_LEFTALIGN, POINT at = {20, 60}) {
    return track_popup_menu(menu, align | TPM_RETURNCMD, at.x, at.y, owner);
}

TEST_F(Menus, EntriesAreAppendedAndDeletedByPositionOrCommand) {
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    ASSERT_EQ(get_menu_item_count(menu), 5);
    EXPECT_TRUE(delete_menu(menu, 3, MF_BYCOMMAND));
    EXPECT_TRUE(delete_menu(menu, 0, MF_BYPOSITION));
    EXPECT_FALSE(delete_menu(menu, 9, MF_BYPOSITION));
    EXPECT_EQ(get_menu_item_count(menu), 3);
    // A menu cannot hold itself, and a sub-menu has one owner.
    EXPECT_FALSE(append_menu(menu, MF_POPUP, reinterpret_cast<std::uintptr_t>(menu), L"Loop"));
    EXPECT_TRUE(destroy_menu(menu));
    EXPECT_EQ(get_menu_item_count(menu), -1);
    EXPECT_EQ(track(menu, form), 0);
}

TEST_F(Menus, KeysHeldWhenTheMenuOpensCountOnlyAfterTheirRelease) {
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    int chosen = -1;
    inject_key(VK_RETURN, true);  // the action key that opened the menu is still down
    run_until_idle();
    with_steps({[] { inject_key(VK_RETURN, true); },  // its repeat chooses nothing
                [] { EXPECT_EQ(ui::MenuTracker::running()->highlighted(0), 0); inject_key(VK_RETURN, false); },
                press(VK_DOWN),  // over the separator to the greyed entry, which cannot be chosen
                press(VK_RETURN), press(VK_DOWN), press(VK_RETURN)},
               [&] { chosen = track(menu, form); });
    EXPECT_EQ(chosen, 3);
    // The menu took every key: the focus window heard none of them.
    EXPECT_EQ(messages(), std::vector<uint32_t>{WM_KEYDOWN});
}

TEST_F(Menus, EscapeATapOutsideAndAnUnpressedReleaseChooseNothing) {
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    int chosen = -1;
    with_steps({press(VK_ESCAPE)}, [&] { chosen = track(menu, form); });
    EXPECT_EQ(chosen, 0);
    // Escape closes one level at a time, even when the keys come at once.
    with_steps({press(VK_UP), press(VK_RIGHT), [] { inject_key_press(VK_ESCAPE); inject_key_press(VK_ESCAPE); }},
               [&] { chosen = track(menu, form); });
    EXPECT_EQ(chosen, 0);
    with_steps({[] { tap(POINT{230, 280}); }}, [&] { chosen = track(menu, form); });
    EXPECT_EQ(chosen, 0);
    // A release over Paste without its press (the held tap that opened the menu), then a tap on Cut.
    with_steps({[] {
                    const POINT p = centre(ui::MenuTracker::running()->entry_screen_rect(0, 3));
                    inject_pointer_up(p.x, p.y);
                },
                tap_entry(0, 0)},
               [&] { chosen = track(menu, form); });
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(g_seen.empty());
}

TEST_F(Menus, SubMenusOpenByKeyAndTapAndTimersRunMeanwhile) {
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    set_timer(form, 7, 100);
    int chosen = -1;
    with_steps({[] {}, press(VK_UP), press(VK_RIGHT),
                [] { EXPECT_EQ(ui::MenuTracker::running()->level_count(), 2u); }, press(VK_LEFT),
                [] { EXPECT_EQ(ui::MenuTracker::running()->level_count(), 1u); }, tap_entry(0, 4),
                tap_entry(1, 0)},
               [&] { chosen = track(menu, form); });
    kill_timer(form, 7);
    EXPECT_EQ(chosen, 4);
    ASSERT_FALSE(g_seen.empty());
    EXPECT_EQ(g_seen[0], (Seen{form, WM_TIMER, 7, 0}));
}

TEST_F(Menus, TheMenuLiesAtThePointByItsAlignmentAndPostsWithoutReturnCommand) {
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    RECT last, first;
    auto look = [&] {
        first = ui::MenuTracker::running()->entry_screen_rect(0, 0);
        last = ui::MenuTracker::running()->entry_screen_rect(0, 4);
    };
    with_steps({look, press(VK_ESCAPE)}, [&] { track(menu, form, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {200, 250}); });
    EXPECT_EQ(last.right + 1, 200);  // inside a one-pixel frame
    EXPECT_EQ(last.bottom + 1, 250);
    with_steps({look, press(VK_ESCAPE)}, [&] { track(menu, form, TPM_LEFTALIGN, {30, 40}); });
    EXPECT_EQ(first.left - 1, 30);
    EXPECT_EQ(first.top - 1, 40);
    // Never off the screen's free part: above the bottom band.
    with_steps({look, press(VK_ESCAPE)}, [&] { track(menu, form, TPM_LEFTALIGN, {230, 310}); });
    EXPECT_LE(last.bottom + 1, ui::bottom_band_rect().top);
    EXPECT_LE(last.right + 1, 240);

    int answer = 0;
    with_steps({press(VK_RETURN)}, [&] { answer = track_popup_menu(menu, TPM_LEFTALIGN, 20, 60, form); });
    EXPECT_EQ(answer, 1);
    run_until_idle();
    EXPECT_EQ(g_seen.back(), (Seen{form, WM_COMMAND, 1, 0}));
}

TEST_F(Menus, ASubMenuOpensBesideItsParentWhereTheScreenHasRoom) {
    const RECT area{0, 26, 240, 294};
    const SIZE size{80, 60};
    // The row of the parent's entry at `top`, inside its one-pixel frame, 20 high.
    auto place = [&](RECT parent, int top) {
        const RECT row{parent.left + 1, top + 1, parent.right - 1, top + 21};
        const RECT r = ui::place_submenu(parent, row, 1, size, area);
        return std::vector<int>{r.left, r.top, r.right, r.bottom};
    };
    // On the right where it fits, else on the left: touching the parent, covering none of it.
    EXPECT_EQ(place({20, 60, 120, 200}, 100), (std::vector<int>{120, 100, 200, 160}));
    EXPECT_EQ(place({130, 60, 240, 200}, 100), (std::vector<int>{50, 100, 130, 160}));
    // Neither side has room: against the edge of the roomier side, below its entry, else above
    // it, else where the area lets it be.
    EXPECT_EQ(place({62, 60, 240, 200}, 100), (std::vector<int>{0, 121, 80, 181}));
    EXPECT_EQ(place({0, 60, 200, 290}, 240), (std::vector<int>{160, 181, 240, 241}));
    const SIZE tall{80, 250};
    const RECT r = ui::place_submenu({0, 26, 200, 294}, {1, 100, 199, 120}, 1, tall, area);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}), (std::vector<int>{160, 44, 240, 294}));

    // The real menu: the edit menu's More opens on the right at the point, on the left under the right key.
    start("240x320", "pocketpc");
    HMENU menu = edit_menu();
    RECT parent, sub;
    auto look = [&] {
        parent = ui::MenuTracker::running()->entry_screen_rect(0, 4);
        sub = ui::MenuTracker::running()->entry_screen_rect(1, 0);
    };
    with_steps({press(VK_UP), press(VK_RIGHT), look, press(VK_ESCAPE), press(VK_ESCAPE)}, [&] { track(menu, form); });
    EXPECT_EQ(sub.left - 1, parent.right + 1);  // two one-pixel frames side by side
    EXPECT_EQ(sub.top, parent.top);
    with_steps({press(VK_UP), press(VK_RIGHT), look, press(VK_ESCAPE), press(VK_ESCAPE)},
               [&] { track(menu, form, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, {240, 294}); });
    EXPECT_EQ(sub.right + 1, parent.left - 1);
}

TEST_F(Menus, AMenuTallerThanTheScreenKeepsEveryEntryWholeAndReachableByKeysAndArrows) {
    start("176x220", "pocketpc");
    HMENU menu = create_popup_menu();
    for (uint32_t id = 1; id <= 12; ++id)
        append_menu(menu, MF_STRING, id, L"Entry " + std::to_wstring(id));
    const RECT band = ui::bottom_band_rect();
    auto entry = [](size_t index) { return ui::MenuTracker::running()->entry_screen_rect(0, index); };
    // The entries in sight, each wholly on the screen above the menu bar.
    auto in_sight = [&] {
        std::vector<int> shown;
        for (size_t i = 0; i < 12; ++i)
            if (const RECT r = entry(i); !r.empty()) {
                EXPECT_TRUE(r.top >= 0 && r.bottom <= band.top) << i << ": rows " << r.top << " to " << r.bottom;
                shown.push_back(int(i));
            }
        return shown;
    };
    // The menu fills the screen above the bar, its scroll arrows at its two ends.
    const POINT up_arrow{40, 6}, down_arrow{40, band.top - 6};
    std::vector<int> first, last, up;
    int chosen = -1;
    // Up from the first entry highlights the last, scrolled into sight; a tap on the upper arrow
    // shows one entry more at the top; Return chooses the highlighted entry, in sight or not.
    with_steps({[&] { first = in_sight(); }, press(VK_UP), [&] { last = in_sight(); }, [&] { tap(up_arrow); },
                [&] { up = in_sight(); }, press(VK_RETURN)},
               [&] { chosen = track(menu, form, TPM_LEFTALIGN | TPM_BOTTOMALIGN, {0, band.top}); });
    ASSERT_TRUE(first.size() >= 3 && first.size() < 12 && !last.empty() && !up.empty());
    EXPECT_EQ(first.front(), 0);
    EXPECT_EQ(last.back(), 11);
    EXPECT_EQ(up.front(), last.front() - 1);
    EXPECT_EQ(chosen, 12);
    // By the pointer alone: taps on the lower arrow bring the last entry, and a tap chooses it;
    // taps past the end, and on the menu off its entries, do nothing.
    with_steps({[&] {
                    for (int i = 0; i < 12; ++i)
                        tap(down_arrow);
                },
                [&] {
                    last = in_sight();
                    tap(POINT{40, entry(11).bottom + 1});  // below the last entry: the frame, or the arrow
                },
                tap_entry(0, 11)},
               [&] { chosen = track(menu, form, TPM_LEFTALIGN | TPM_BOTTOMALIGN, {0, band.top}); });
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back(), 11);
    EXPECT_EQ(chosen, 12);
}

TEST_F(Menus, ThePressThatOpensASubMenuChoosesOnlyWhereThePointerGoesOnInIt) {
    start("240x320", "pocketpc");
    // A parent as wide as the screen leaves its sub-menu no room beside it, and one too tall to
    // go below or above its entry opens over the pointer that pressed that entry.
    HMENU volume = create_popup_menu();
    append_menu(volume, MF_STRING, 4, L"Low");
    append_menu(volume, MF_STRING, 5, L"Medium");
    append_menu(volume, MF_STRING, 6, L"High");
    for (uint32_t id = 7; id < 17; ++id)
        append_menu(volume, MF_STRING, id, L"More");
    HMENU menu = create_popup_menu();
    append_menu(menu, MF_STRING, 1, L"An entry that takes the whole width of the screen");
    append_menu(menu, MF_POPUP, reinterpret_cast<std::uintptr_t>(volume), L"Volume");
    auto entry = [](size_t level, size_t index) { return ui::MenuTracker::running()->entry_screen_rect(level, index); };
    POINT at;
    auto press_volume = [&] {
        at = POINT{entry(0, 1).right - 4, entry(0, 1).top + 4};
        inject_pointer_down(at.x, at.y);
    };
    int chosen = -1;
    // Released where it was pressed, or after a move within the entry it came to lie on: nothing.
    with_steps({press_volume,
                [&] {
                    ASSERT_EQ(ui::MenuTracker::running()->level_count(), 2u);
                    bool under = false;
                    for (size_t k = 0; k < 13; ++k)
                        under = under || entry(1, k).contains(at.x, at.y);
                    EXPECT_TRUE(under);
                    inject_pointer_move(at.x + 1, at.y);
                    inject_pointer_up(at.x + 1, at.y);
                },
                [] { EXPECT_EQ(ui::MenuTracker::running()->level_count(), 2u); }, press(VK_ESCAPE),
                press(VK_ESCAPE)},
               [&] { chosen = track(menu, form, TPM_RIGHTALIGN, {240, 60}); });
    EXPECT_EQ(chosen, 0);
    // A release that stays put leaves the sub-menu open for a click; a drag onto an entry chooses it.
    with_steps({press_volume, [&] { inject_pointer_up(at.x, at.y); }, tap_entry(1, 2)},
               [&] { chosen = track(menu, form, TPM_RIGHTALIGN, {240, 60}); });
    EXPECT_EQ(chosen, 6);
    with_steps({press_volume,
                [&] {
                    const POINT medium = centre(entry(1, 1));
                    inject_pointer_move(medium.x, medium.y);
                    inject_pointer_up(medium.x, medium.y);
                }},
               [&] { chosen = track(menu, form, TPM_RIGHTALIGN, {240, 60}); });
    EXPECT_EQ(chosen, 5);
}

} // namespace
} // namespace menus_test
