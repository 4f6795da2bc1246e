/*
 * Tests of the menu bar and the soft keys under the Menus fixture. Each test starts a screen of a
 * given size and platform, creates a bar for the fixture's form with bar_for, then drives it with
 * taps, injected keys or a script. The results are compared against g_seen, the record of window,
 * message, wparam and lparam the form and its windows received, or against pixels read back from
 * the composed screen. g_react lets a test make the owner answer a message, for instance by
 * filling a popup. The parameterised SoftKeyCaptions suite repeats the caption-fitting checks over
 * several screen sizes and shells.
 */
#include "MenusFixture.h"
#include "../../platform/BmpBuilder.h"
#include "plat/Gdi.h"
#include "plat/MessageBox.h"
#include "plat/Paths.h"
#include "plat/Presenter.h"
#include "ui/Presenter.h"
#include "ui/TitleOk.h"

#include <filesystem>
#include <fstream>

namespace menus_test {
namespace {

// Keeps only the WM_COMMAND ids, in arrival order, so tests can ignore popup, key and hotkey
// messages in the same record.
std::vector<uint32_t> commands(const std::vector<Seen>& seen) {
    std::vector<uint32_t> out;
    for (const Seen& s : seen)
        if (s.message == WM_COMMAND)
            out.push_back(uint32_t(s.wparam));
    return out;
}

// Reads buttons by position from 0 until menu_bar_get_button fails. The first missing index ends
// the list, so the pairs come out in bar order.
std::vector<std::pair<uint32_t, std::wstring>> buttons_of(HWND bar) {
    std::vector<std::pair<uint32_t, std::wstring>> out;
    MenuBarButton b;
    for (int i = 0; menu_bar_get_button(bar, i, b); ++i)
        out.emplace_back(b.command, b.text);
    return out;
}

// The pixels of a rectangle of the screen that are not the band's colour.
int drawn_pixels(const RECT& r) {
    // The band colour is the pixel at x 0 of the rectangle's top row, so that pixel must be plain
    // band. A rectangle that matches it everywhere counts 0; the 2 by 2 patch used for the title
    // OK counts from 0 to 4.
    const COLORREF band = screen_pixel(0, r.top);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            count += screen_pixel(x, y) != band;
    return count;
}

TEST_F(Menus, BuiltInTemplatesAndTheirButtons) {
    start("240x320", "pocketpc");
    using Buttons = std::vector<std::pair<uint32_t, std::wstring>>;
    // Template 119 gives one button, and 1117 gives a plain button and a drop-down, with commands
    // counting up from 40000.
    EXPECT_EQ(buttons_of(bar_for(form, 119)), (Buttons{{40000, L"Empty"}}));
    HWND bar = bar_for(form, 1117);
    EXPECT_EQ(buttons_of(bar), (Buttons{{40000, L""}, {40001, L"Menu"}}));
    MenuBarButton drop_down;
    ASSERT_TRUE(menu_bar_get_button(bar, 1, drop_down));
    EXPECT_TRUE(drop_down.style & TBSTYLE_DROPDOWN);
    EXPECT_EQ(get_menu_item_count(drop_down.popup), 1);

    // The soft-key template comes from the instance of a library loaded only as data.
    void* library = load_library_ex(L"TapRes.dll", LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_TRUE(library);
    MenuBarInfo info;
    info.owner = form;
    info.template_id = MENU_BAR_SOFT_KEYS;
    info.instance = library;
    ASSERT_TRUE(create_menu_bar(info));
    EXPECT_TRUE(free_library(library));
    // The buttons are read after free_library, so the bar must not need the library to stay
    // loaded.
    EXPECT_EQ(buttons_of(info.bar), (Buttons{{18201, L""}, {18200, L""}}));
    EXPECT_TRUE(get_parent(info.bar) == form && !is_window_enabled(info.bar));  // never active, never focused

    // What the device lacks fails as the system expects.
    EXPECT_EQ(load_bitmap(nullptr, 115), nullptr);
    // Resources the device lacks fail as the system expects: a missing bitmap id, another data
    // library, an unknown template and the tray window.
    EXPECT_EQ(load_bitmap(nullptr, 125), nullptr);
    EXPECT_EQ(load_library_ex(L"other.dll", LOAD_LIBRARY_AS_DATAFILE), nullptr);
    info.template_id = 999;
    EXPECT_FALSE(create_menu_bar(info));
    // Template 117 exists, so with size set to 40 only that size value makes create_menu_bar fail.
    info.template_id = 117;
    info.size = 40;
    EXPECT_FALSE(create_menu_bar(info));
    EXPECT_EQ(find_window(L"tray", L"tray"), nullptr);

    // The buttons as the menu manager rebuilds them.
    ASSERT_TRUE(menu_bar_delete_button(bar, 1));
    // Deletion is by position, and index 1 went first, so index 0 still named the remaining button
    // and the bar ends empty.
    ASSERT_TRUE(menu_bar_delete_button(bar, 0));
    EXPECT_EQ(menu_bar_button_count(bar), 0);
    EXPECT_TRUE(menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 100, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"New", nullptr}));
    EXPECT_TRUE(menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 0, 0, TBSTYLE_SEP, L"", nullptr}));
    // Text and enabling go by command id, not position, so id 100 reaches the "New" button and the
    // unknown id 555 fails.
    EXPECT_TRUE(menu_bar_set_button_text(bar, 100, L"Alarm"));
    EXPECT_TRUE(menu_bar_enable_button(bar, 100, false));
    EXPECT_FALSE(menu_bar_set_button_text(bar, 555, L"None"));
    MenuBarButton b;
    ASSERT_TRUE(menu_bar_get_button(bar, 0, b));
    EXPECT_EQ(b.text, L"Alarm");
    EXPECT_EQ(b.state & TBSTATE_ENABLED, 0);
    destroy_window(form);
    // Once the owner is destroyed, the count is -1, not 0: the bar itself is gone.
    EXPECT_EQ(menu_bar_button_count(bar), -1);  // bars go with their owner
}

TEST_F(Menus, ADropDownSendsInitMenuPopupThenTheChosenCommand) {
    start("240x320", "pocketpc");
    HWND bar = bar_for(form, 1117);
    MenuBarButton drop_down;
    menu_bar_get_button(bar, 1, drop_down);
    // The owner refills the popup when it opens, as the menu manager does.
    g_react = [](HWND, uint32_t message, WPARAM wparam, LPARAM) {
        // Only the popup's opening is answered. The reaction empties whatever the template put in
        // the menu, then appends ids 100 and 101.
        if (message != WM_INITMENUPOPUP)
            return;
        auto menu = reinterpret_cast<HMENU>(wparam);
        while (get_menu_item_count(menu) > 0)
            delete_menu(menu, 0, MF_BYPOSITION);
        append_menu(menu, MF_STRING, 100, L"New alarm");
        append_menu(menu, MF_STRING, 101, L"Settings");
    };
    // A tap on the plain button gives WM_COMMAND 40000 with no popup.
    tap(centre(button_rect(bar, 0)));
    // The popup is opened inside with_steps, which carries the tap_entry step for the open popup.
    with_steps({tap_entry(0, 1)}, [&] {
        tap(centre(button_rect(bar, 1)));
        run_until_idle();
    });
    // The popup message carries the popup handle as wparam and the drop-down's command, 40001, as
    // lparam. The chosen command 101 is the second item the reaction appended.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{form, WM_COMMAND, 40000, 0},
                                         {form, WM_INITMENUPOPUP, WPARAM(drop_down.popup), 40001},
                                         {form, WM_COMMAND, 101, 0}}));
}

TEST_F(Menus, SoftKeysOnASmartphoneAreTheBarsKeyCommands) {
    start("176x220", "smartphone");
    bar_for(form, MENU_BAR_SOFT_KEYS);
    // F1 presses the bar's first button, 18201, and the next key presses the second, 18200,
    // matching the button order checked in the first test.
    inject_key_press(VK_F1);
    inject_key_press(VK_F1 + 1);
    run_until_idle();
    EXPECT_EQ(g_seen, (std::vector<Seen>{{form, WM_COMMAND, 18201, 0}, {form, WM_COMMAND, 18200, 0}}));
}

TEST_F(Menus, SoftKeysOnTheNewerShellPressTheFirstAndSecondButton) {
    start("240x320", "pocketpc");
    HWND bar = bar_for(form, 1117);
    menu_bar_delete_button(bar, 1);
    menu_bar_delete_button(bar, 0);
    menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 100, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Alarm", nullptr});
    menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 101, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Menu", nullptr});
    // Pressing the second key first shows that each key maps to a position, not to the order of
    // presses.
    inject_key_press(VK_F1 + 1);
    inject_key_press(VK_F1);
    run_until_idle();
    EXPECT_EQ(commands(g_seen), (std::vector<uint32_t>{101, 100}));
    // Both key presses were consumed by the bar, so only the two commands reach the form.
    EXPECT_EQ(messages(), (std::vector<uint32_t>{WM_COMMAND, WM_COMMAND}));  // no key reached the form
}

TEST_F(Menus, TheOlderShellHasNoSoftKeysButTheScriptPressesItsButtons) {
    start("240x320", "pocketpc-old");
    HWND bar = bar_for(form, 117);
    menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 0, 0, TBSTYLE_SEP, L"", nullptr});
    menu_bar_add_button(bar, MenuBarButton{I_IMAGENONE, 101, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Tools", nullptr});
    // The older shell has no soft keys, so F1 reaches the form as plain key messages.
    inject_key_press(VK_F1);
    run_until_idle();
    EXPECT_EQ(messages(), (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP}));
    // The script's soft number counts buttons but skips the separator, so 2 presses the button
    // after it, "Tools", with id 101.
    ui::script_menu_hooks().soft(2);  // the separator is no button
    run_until_idle();
    EXPECT_EQ(commands(g_seen), std::vector<uint32_t>{101});
}

// The program's tool-bar bitmap lies beside it, one image per 16 pixels of its width.
TEST_F(Menus, TheOlderShellsButtonsShowImagesOfTheProgramsBitmap) {
    // Tool-bar images come from a bitmap file beside the program, found by its resource id.
    start("240x320", "pocketpc-old");
    const std::string folder = testing_support::process_root() + "/Program Files/Pictured";
    std::filesystem::create_directories(folder);
    // Rows are written as three bytes a pixel in blue, green, red order, so x below 16 is red and
    // the rest green.
    testing_support::BmpBuilder strip;  // red, then green
    strip.width = 32;
    strip.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            strip.rows.insert(strip.rows.end(), {0, uint8_t(x < 16 ? 0 : 255), uint8_t(x < 16 ? 255 : 0)});
    std::ofstream(folder + "/115.bmp", std::ios::binary) << strip.build();
    // Pointing the module name into the Pictured folder lets load_bitmap find 115.bmp there. No
    // 125.bmp exists, so that id fails.
    set_module_file_name(L"\\Program Files\\Pictured\\Chimely");
    void* bitmap = load_bitmap(nullptr, 115);
    EXPECT_EQ(load_bitmap(nullptr, 125), nullptr);
    // The module name and folder are restored before the assert, so a failure leaves no folder for
    // later tests. The bitmap was already loaded.
    set_module_file_name(L"");
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(bitmap);

    HWND bar = bar_for(form, 117);
    // With 16, the 32-pixel strip holds two images, 0 and 1, and the call returns 0, the index of
    // the first one added.
    EXPECT_EQ(menu_bar_add_bitmap(bar, bitmap, 16), 0);
    EXPECT_EQ(menu_bar_add_bitmap(bar, bitmap, 64), -1);  // narrower than one image
    // The handle is deleted before the buttons are drawn, and the pixel checks below still expect
    // the images.
    delete_bitmap(static_cast<HBITMAP>(bitmap));
    menu_bar_delete_button(bar, 0);
    // Image 1 is the strip's second, green half. Image 2 lies past the two images the bar holds.
    menu_bar_add_button(bar, MenuBarButton{1, 101, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Go", nullptr});
    menu_bar_add_button(bar, MenuBarButton{2, 102, TBSTATE_ENABLED, TBSTYLE_AUTOSIZE, L"Go", nullptr});
    run_until_idle();
    const auto count = [](const RECT& r, COLORREF colour) {
        int found = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                found += screen_pixel(x, y) == colour;
        return found;
    };
    const RECT pictured = button_rect(bar, 0), past_the_list = button_rect(bar, 1);
    // A whole 16 by 16 green image, 256 pixels, and none of the red first image.
    EXPECT_EQ(count(pictured, rgb(0, 255, 0)), 16 * 16);
    EXPECT_EQ(count(pictured, rgb(255, 0, 0)), 0);
    EXPECT_GT(pictured.right - pictured.left, past_the_list.right - past_the_list.left);  // room for the image
    // A button whose image index is out of range draws no image and is narrower.
    EXPECT_EQ(count(past_the_list, rgb(0, 255, 0)) + count(past_the_list, rgb(255, 0, 0)), 0);
}

TEST_F(Menus, AScriptPressesASoftKeyAndChoosesFromItsMenu) {
    start("176x220", "smartphone");
    bar_for(form, MENU_BAR_SOFT_KEYS);
    int chosen = -1;
    // The right key opens a menu over itself, as the smartphone menu manager places it.
    g_react = [&](HWND hwnd, uint32_t message, WPARAM wparam, LPARAM) {
        // Only the right soft key opens the menu, so the left key's command passes untouched.
        if (message != WM_COMMAND || wparam != SOFT_KEY_RIGHT)
            return;
        HMENU menu = create_popup_menu();
        append_menu(menu, MF_STRING, 1, L"Snooze");
        append_menu(menu, MF_SEPARATOR, 0, L"");
        append_menu(menu, MF_STRING, 2, L"Dismiss");
        const RECT work = work_area();
        // The point is the work area's size plus one pixel in client terms, so the right- and
        // bottom-aligned menu sits over the right key.
        POINT at{work.right - work.left, work.bottom - work.top + 1};
        client_to_screen(hwnd, at);
        // With TPM_RETURNCMD the choice comes back as the result. The ids 1 and 2 therefore never
        // show in g_seen's commands.
        chosen = track_popup_menu(menu, TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD, at.x, at.y, hwnd);
        destroy_menu(menu);
    };
    const std::string script = testing_support::process_root() + "/menus.txt";
    // The script presses the right key, chooses 2 from its menu, then presses the left key.
    std::ofstream(script) << "soft 2\nchoose 2\nsoft 1\n";
    start_screen(L"Menus");
    ui::Presenter& presenter = ui::Presenter::instance();
    presenter.start_script(script);
    // Idle rounds let the presenter advance the script a step at a time. The 100-round cap stops a
    // script that never finishes from hanging the test.
    for (int round = 0; round < 100 && !presenter.script_finished(); ++round) {
        run_until_idle();
        presenter.idle();
        run_until_idle();
    }
    run_until_idle();
    stop_screen();
    EXPECT_EQ(chosen, 2);
    // Only the two soft-key commands, 18200 then 18201, reach the form.
    EXPECT_EQ(commands(g_seen), (std::vector<uint32_t>{18200, 18201}));
}

TEST_F(Menus, TheOverriddenBackKeyIsAHotKeyThatTheFocusedEditCanTake) {
    start("176x220", "smartphone");
    HWND bar = bar_for(form, MENU_BAR_SOFT_KEYS);
    // Before any override, Escape arrives as plain key messages.
    inject_key_press(VK_ESCAPE);  // not overridden yet: plain keys
    run_until_idle();
    EXPECT_EQ(messages(), (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP}));
    g_seen.clear();

    // After overriding the back key with NODEFAULT and NOTIFY, Escape becomes WM_HOTKEY with
    // HOTKEY_ID_BACK.
    ASSERT_TRUE(override_menu_bar_key(bar, VK_TBACK, SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    inject_key_press(VK_ESCAPE);
    run_until_idle();
    // The lparam's high word, 0x1B, is the Escape key code. The release adds 0x1000 to the low
    // word.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{form, WM_HOTKEY, HOTKEY_ID_BACK, 0x1B0000},
                                         {form, WM_HOTKEY, HOTKEY_ID_BACK, 0x1B1000}}));
    g_seen.clear();

    // With an edit box focused the owner hands the key on to it.
    HWND edit = create_window(0, L"Form", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 30, form, 1, nullptr, nullptr);
    // The edit box now holds the focus, so the form's reaction below forwards the hotkey.
    set_focus(edit);
    // The form forwards a hotkey only while another window has the focus, so the forwarded copy at
    // the edit box is not passed on again.
    g_react = [](HWND hwnd, uint32_t message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_HOTKEY && get_focus() != hwnd)
            send_back_to_focus_window(message, wparam, lparam);
    };
    // Only the press is injected, so one message reaches the form and one the edit box.
    inject_key(VK_ESCAPE, true);
    run_until_idle();
    // These hotkeys carry wparam 0, not HOTKEY_ID_BACK.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{form, WM_HOTKEY, 0, 0x1B0000}, {edit, WM_HOTKEY, 0, 0x1B0000}}));
    inject_key(VK_ESCAPE, false);  // the keyboard outlives the test
}

TEST_F(Menus, ATapOnTheTitleBarOkSendsIdok) {
    start("240x320", "pocketpc");
    EXPECT_TRUE(ui::TitleOk::place().empty());
    // The title OK has no place until SHDB_SHOW asks for it.
    ASSERT_TRUE(sh_done_button(form, SHDB_SHOW));
    const RECT ok = ui::TitleOk::place();
    EXPECT_EQ(ok.right, 240);
    EXPECT_EQ(ok.top, 0);
    // A 2 by 2 patch 4 pixels inside the button's corner must hold some ink, so the button is
    // drawn.
    EXPECT_GT(drawn_pixels(RECT{ok.left + 4, ok.top + 4, ok.left + 6, ok.top + 6}), 0);
    tap(centre(ok));
    run_until_idle();
    EXPECT_EQ(g_seen, (std::vector<Seen>{{form, WM_COMMAND, WPARAM(IDOK), 0}}));
    // Any other mode, such as 3, is refused.
    EXPECT_FALSE(sh_done_button(form, 3));
    ASSERT_TRUE(sh_done_button(form, SHDB_HIDE));
    EXPECT_TRUE(ui::TitleOk::place().empty());
}

TEST_F(Menus, TheBandShowsTheActiveFormsBarWhichTakesNoInputWhileItsOwnerIsDisabled) {
    start("240x320", "pocketpc");
    HWND bar = bar_for(form, 1117);
    menu_bar_set_button_text(bar, MENU_BAR_TEMPLATE_BUTTON, L"New");
    const RECT left = button_rect(bar, 0);
    EXPECT_GT(drawn_pixels(left), 0);

    // A box owned by the form, which it disables: the band keeps the owner's bar, dead.
    HWND box = create_window(0, L"Form", L"Box", WS_POPUP | WS_VISIBLE, 20, 100, 200, 80, form, 0, nullptr, nullptr);
    // Disabling the owner while its box is in front keeps the owner's bar in the band.
    enable_window(form, false);
    set_foreground_window(box);
    run_until_idle();
    g_seen.clear();
    // The band still names the disabled form's bar as current.
    EXPECT_EQ(ui::MenuBar::current(), bar);
    tap(centre(left));
    inject_key_press(VK_F1);
    run_until_idle();
    // The tap on the bar sends nothing. F1 reaches the box as plain keys: lparam 1 on press, and
    // 0xC0000001 on release, with the previous-state and transition bits set.
    EXPECT_EQ(g_seen, (std::vector<Seen>{{box, WM_KEYDOWN, VK_F1, 1}, {box, WM_KEYUP, VK_F1, LPARAM(0xC0000001)}}));

    // A hidden bar leaves the plain band.
    enable_window(form, true);
    destroy_window(box);
    // Hiding the bar clears the current bar, and the button's area reverts to plain band.
    show_window(bar, SW_HIDE);
    EXPECT_EQ(ui::MenuBar::current(), nullptr);
    EXPECT_EQ(drawn_pixels(left), 0);
}

// The screen changes size while a bar shows (the band from 26 to 52 pixels and back, on both
// shells): the fonts of the captions drawn before still measure, and each size has its captions.
// Under the address sanitizer, a font freed with the band's old size is caught here.
TEST_F(Menus, CaptionFontsOutliveAChangeOfTheScreen) {
    // Both shells run in one test, each round with its own start and form.
    for (const char* platform : {"pocketpc", "pocketpc-old"}) {
        SCOPED_TRACE(platform);
        start("240x320", platform);
        HWND bar = bar_for(form, MENU_BAR_NEW_SHELL_FIRST);
        menu_bar_set_button_text(bar, MENU_BAR_TEMPLATE_BUTTON, L"Hide");
        ui::compose_screen();
        const std::vector<ui::MenuBar::Caption> before = ui::MenuBar::captions(bar, ui::bottom_band_rect());
        ASSERT_FALSE(before.empty());
        for (const auto& [width, height] : {std::pair{480, 640}, std::pair{640, 480}, std::pair{320, 240}}) {
            ASSERT_TRUE(set_screen_size(width, height));
            ui::compose_screen();
            // At each new size the captions are measured again and still read "Hide".
            EXPECT_EQ(ui::MenuBar::captions(bar, ui::bottom_band_rect())[0].text, L"Hide") << width << "x" << height;
        }
        // A font kept from before the resizes must still select and measure.
        HDC dc = create_compatible_dc(nullptr);
        select_font(dc, before[0].font);
        SIZE extent{};
        EXPECT_TRUE(get_text_extent(dc, L"Hide", extent));
        EXPECT_GT(extent.cx, 0);
        delete_dc(dc);
        destroy_window(form);
        // The form handle is cleared after destroying it, so no stale handle remains for the next
        // round.
        form = nullptr;
    }
}

// The soft keys of a device, with German captions (the longest the program shows) and one
// longer than any key holds.
class SoftKeyCaptions : public Menus, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

// The two keys are the smartphone's soft keys, or on the pocket shells the template's button and
// drop-down.
TEST_P(SoftKeyCaptions, FitTheirKeysWithAMargin) {
    start(GetParam().first, GetParam().second);
    const bool smartphone = screen_profile().platform == PlatformType::smartphone;
    HWND bar = bar_for(form, smartphone ? MENU_BAR_SOFT_KEYS : MENU_BAR_NEW_SHELL_FIRST);
    const uint32_t keys[] = {smartphone ? SOFT_KEY_LEFT : MENU_BAR_TEMPLATE_BUTTON,
                             smartphone ? SOFT_KEY_RIGHT : MENU_BAR_TEMPLATE_DROP_DOWN};
    // The margin scales with whole multiples of 96 dpi: 4 at 96, 8 at 192. The max keeps 4 below
    // 96, where the division gives 0.
    const int margin = 4 * std::max(1, screen_profile().dpi_y / 96);
    // "Ausblenden" and "Schlummern" have exactly 10 characters, the most still shown whole.
    // "Einstellungen zurücksetzen" must be cut.
    const std::pair<std::wstring, std::wstring> pairs[] = {
        {L"Ausblenden", L"Menü"}, {L"Beenden", L"Schlummern"}, {L"Einstellungen zurücksetzen", L"OK"}};
    for (const auto& [left, right] : pairs) {
        SCOPED_TRACE(testing::Message() << "captions " << testing::PrintToString(left) << " "
                                        << testing::PrintToString(right));
        menu_bar_set_button_text(bar, keys[0], left);
        menu_bar_set_button_text(bar, keys[1], right);
        const std::vector<ui::MenuBar::Caption> shown = ui::MenuBar::captions(bar, ui::bottom_band_rect());
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].font, shown[1].font);  // one size for both keys

        ui::compose_screen();
        BitmapInfo screen;
        ASSERT_TRUE(get_bitmap_info(screen_bitmap(), screen));
        // The screen bitmap is 4 bytes a pixel in blue, green, red order, so the bytes are swapped
        // back into rgb.
        const auto pixel = [&](int x, int y) {
            const uint8_t* p = screen.bits + size_t(y) * size_t(screen.stride) + size_t(x) * 4;
            return rgb(p[2], p[1], p[0]);
        };
        for (size_t i = 0; i < 2; ++i) {
            const std::wstring& caption = i == 0 ? left : right;
            const RECT key = button_rect(bar, i);
            // Measured: the text as drawn is narrower than its key by the margin at each end,
            // whole when it has ten characters or less, else cut and ended with an ellipsis.
            HDC dc = create_compatible_dc(nullptr);
            select_font(dc, shown[i].font);
            SIZE extent{};
            EXPECT_TRUE(get_text_extent(dc, shown[i].text, extent));
            delete_dc(dc);
            // The measured width plus a margin at each end must fit the key's width.
            EXPECT_LE(extent.cx + 2 * margin, key.right - key.left) << i;
            // Longer captions keep a leading part of the text and end with the ellipsis U+2026.
            if (caption.size() <= 10) {
                EXPECT_EQ(shown[i].text, caption);
            } else {
                ASSERT_FALSE(shown[i].text.empty());
                EXPECT_EQ(shown[i].text.back(), L'\u2026');
                EXPECT_TRUE(caption.starts_with(shown[i].text.substr(0, shown[i].text.size() - 1)));
            }

            // Drawn: the caption's ink keeps the margin from both ends of its key.
            const COLORREF band = pixel(key.left, key.top), divider = pixel(key.right - 1, (key.top + key.bottom) / 2);
            // The bounds start inverted, so a key with no ink leaves first greater than last.
            int first = key.right, last = key.left - 1;
            for (int y = key.top; y < key.bottom; ++y)
                for (int x = key.left; x < key.right; ++x)
                    if (const COLORREF c = pixel(x, y); c != band && (i == 1 || c != divider)) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            // The divider colour is excluded only for the first key, whose right edge holds the
            // divider between the two keys.
            EXPECT_LE(first, last) << i << ": no caption drawn";
            EXPECT_GE(first - key.left, margin) << i;
            EXPECT_GE(key.right - 1 - last, margin) << i;
        }
    }

    // Two blank keys leave a plain band: no divider between nothing and nothing.
    menu_bar_set_button_text(bar, keys[0], L"");
    // With both captions blank, the band draws neither text nor a divider.
    menu_bar_set_button_text(bar, keys[1], L"");
    ui::compose_screen();
    EXPECT_EQ(drawn_pixels(ui::bottom_band_rect()), 0);
}

// Names join size and shell, such as 176x220_pocketpc, so each device shows as its own test.
INSTANTIATE_TEST_SUITE_P(Devices, SoftKeyCaptions,
                         testing::Values(std::pair{"176x220", "pocketpc"}, std::pair{"176x220", "smartphone"},
                                         std::pair{"240x320", "pocketpc"}, std::pair{"240x320", "smartphone"},
                                         std::pair{"320x240", "pocketpc"}, std::pair{"480x640", "pocketpc"},
                                         std::pair{"480x640", "smartphone"}),
                         [](const auto& info) { return std::string(info.param.first) + "_" + info.param.second; });

} // namespace
} // namespace menus_test
