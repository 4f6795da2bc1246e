/*
 * Tests ControlCalendar on a skin form that holds a month calendar, a date picker, a time picker
 * and one entry whose appearance is unknown. The fixture loads the skin at the screen profile's
 * size, builds the form and the three controls, then shows and activates the form and pumps
 * messages until idle, so every native window exists before a test body runs. The tests check
 * where the native windows land, dates surviving a skin reload, skin colours reaching the native
 * month calendar, the fallback for an unknown appearance, tab focus movement, and where Return and
 * Escape are delivered.
 */
#include "skinner/controls/ControlCalendar.h"

#include "FormFixture.h"
#include "LogCapture.h"
#include "plat/CommonControls.h"
#include "plat/UiTest.h"

#include <gtest/gtest.h>

using namespace skinner;

namespace {

// calMonth names no Appearance and carries four colours. calDate and calTime choose picker
// appearances, and calDate gives only text and title background colours. calOdd names an
// appearance the control does not know.
const char* const calendar_skin = R"(<skin id="cal" devices=""><design width="240" height="320"/>
  <form name="Dates">
    <point name="Size" x="240" y="260"/>
    <control name="calMonth"><point name="Position" x="0" y="0"/><point name="Size" x="240" y="180"/>
      <color name="Text" value="#102030"/><color name="TitleText" value="#405060"/>
      <color name="Background" value="#708090"/><color name="TitleBackground" value="#A0B0C0"/></control>
    <control name="calDate"><string name="Appearance" value="DatePicker"/>
      <point name="Position" x="10" y="190"/><point name="Size" x="100" y="24"/>
      <color name="Text" value="#010203"/><color name="TitleBackground" value="#040506"/></control>
    <control name="calTime"><string name="Appearance" value="TimePicker"/>
      <point name="Position" x="120" y="190"/><point name="Size" x="100" y="24"/></control>
    <control name="calOdd"><string name="Appearance" value="Moon"/>
      <point name="Position" x="0" y="220"/><point name="Size" x="240" y="30"/></control>
  </form></skin>)";

struct CalendarTest : testing::Test {
    // The controls need the form as their parent, so they are built after it. Showing and
    // activating come before the first idle pump so focus and layout are settled when a test
    // starts.
    CalendarTest() {
        const plat::ScreenProfile& profile = plat::screen_profile();
        properties.load_skin(skin_fixture::write_skin(calendar_skin), {profile.width, profile.height});
        form = std::make_unique<form_fixture::TestForm>(&properties, L"Dates");
        month = std::make_unique<ControlCalendar>(form.get(), L"calMonth");
        date = std::make_unique<ControlCalendar>(form.get(), L"calDate");
        time = std::make_unique<ControlCalendar>(form.get(), L"calTime");
        form->show(true);
        form->activate(true);  // as the modal loop's activation does
        // Drains the queue so creation, sizing and activation messages are handled before any
        // window is inspected.
        plat::run_until_idle();
    }
    // Releases the time picker, date picker and month calendar, last made first, while the form
    // member is still alive.
    ~CalendarTest() override {
        time.reset();
        date.reset();
        month.reset();
    }
    // Turns the control's screen rectangle into form client coordinates by subtracting the screen
    // position of the client origin. A window at screen (10, 216) in a form whose client origin is
    // at (0, 26) gives left 10 and top 190.
    static plat::RECT client_rect(const ControlCalendar& control, plat::HWND form_window) {
        plat::RECT rect;
        plat::get_window_rect(control.get_native_window(), rect);
        plat::POINT origin{0, 0};
        plat::client_to_screen(form_window, origin);
        return {rect.left - origin.x, rect.top - origin.y, rect.right - origin.x, rect.bottom - origin.y};
    }
    // The device reads modifiers as held when each key is handled.
    static void tab_with(uint32_t modifier) {
        // The modifier is pressed and handled before Tab and is released only after Tab was
        // handled, so the Tab handler sees it held.
        plat::inject_key(modifier, true);
        plat::run_until_idle();
        plat::inject_key_press(plat::VK_TAB);
        plat::run_until_idle();
        plat::inject_key(modifier, false);
        plat::run_until_idle();
    }
    // Sets the date first and then the time on a default timestamp.
    static liba::TimeStamp stamp(int y, int mo, int d, int h, int mi, int s) {
        liba::TimeStamp t;
        t.set_date(y, mo, d);
        t.set_time(h, mi, s);
        return t;
    }

    // Declared first, so it is constructed before the skin, form and controls and destroyed after
    // them.
    os::Application application{nullptr};
    Properties properties;
    std::unique_ptr<form_fixture::TestForm> form;
    std::unique_ptr<ControlCalendar> month, date, time;
};

} // namespace

// MCM_GETMINREQRECT gives the smallest size the month calendar needs. The native window keeps that
// size and is centred in the 240 x 180 skin rectangle: a need 220 wide gives left (240 - 220) / 2
// = 10. get_position and get_size still report the skin rectangle.
TEST_F(CalendarTest, MonthCalendarIsCentredAtItsMinimumSizeAndAPickerFillsItsRectangle) {
    plat::RECT need{};
    plat::send_message(month->get_native_window(), plat::MCM_GETMINREQRECT, 0, reinterpret_cast<plat::LPARAM>(&need));
    ASSERT_GT(need.right, 0);
    ASSERT_LT(need.right, 240);
    const plat::RECT placed = client_rect(*month, form->get_window());
    EXPECT_EQ(placed.left, (240 - need.right) / 2);
    EXPECT_EQ(placed.top, (180 - need.bottom) / 2);
    EXPECT_EQ(placed.right - placed.left, need.right);
    EXPECT_EQ(month->get_position().x, 0);
    EXPECT_EQ(month->get_size().x, 240);

    // The picker instead fills its skin rectangle exactly: (10, 190) sized 100 x 24 ends at 110,
    // 214.
    const plat::RECT picker = client_rect(*date, form->get_window());
    EXPECT_EQ(picker.left, 10);
    EXPECT_EQ(picker.top, 190);
    EXPECT_EQ(picker.right, 110);
    EXPECT_EQ(picker.bottom, 214);
    // The picker keeps the new rectangle as its own too.
    date->set_rect({20, 100}, {150, 30});
    const plat::RECT moved = client_rect(*date, form->get_window());
    EXPECT_EQ(moved.left, 20);
    EXPECT_EQ(moved.right, 170);
    EXPECT_EQ(date->get_position().y, 100);
    EXPECT_EQ(date->get_size().x, 150);
    // (160, 110) lies inside the new rectangle, which spans x 20 to 170 and y 100 to 130.
    EXPECT_TRUE(date->hit_test({160, 110}));
}

TEST_F(CalendarTest, DatesRoundTripAndSurviveASkinReload) {
    // With creation_none no native window is made, and get_date answers a default timestamp.
    EXPECT_EQ(ControlCalendar(form.get(), L"calOdd", creation_none).get_date(), liba::TimeStamp());
    month->set_date(stamp(2026, 3, 7, 6, 5, 4));
    date->set_date(stamp(2027, 12, 31, 0, 0, 0));
    time->set_date(stamp(2026, 1, 2, 23, 59, 58));
    EXPECT_EQ(month->get_date(), stamp(2026, 3, 7, 0, 0, 0));  // the month calendar holds no time
    EXPECT_EQ(date->get_date().day(), 31);
    EXPECT_EQ(time->get_date(), stamp(2026, 1, 2, 23, 59, 58));

    // The old handle is kept to show that the reload destroys the native window and makes a new
    // one, and that the dates set earlier are put back into it.
    const plat::HWND old_window = month->get_native_window();
    form->reload_skin();
    EXPECT_NE(month->get_native_window(), old_window);
    EXPECT_FALSE(plat::is_window(old_window));
    EXPECT_EQ(month->get_date(), stamp(2026, 3, 7, 0, 0, 0));
    EXPECT_EQ(time->get_date(), stamp(2026, 1, 2, 23, 59, 58));
    EXPECT_TRUE(plat::is_window_visible(month->get_native_window()));
    month->set_visible(false);
    EXPECT_FALSE(plat::is_window_visible(month->get_native_window()));
}

TEST_F(CalendarTest, SkinColoursReachTheMonthCalendarAlsoThroughAPicker) {
    // Setting a colour answers the one before it.
    const auto previous = [](plat::HWND window, plat::WPARAM index) {
        return plat::COLORREF(plat::send_message(window, plat::MCM_SETCOLOR, index, 0));
    };
    const plat::HWND own = month->get_native_window();
    EXPECT_EQ(previous(own, plat::MCSC_TEXT), plat::rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(previous(own, plat::MCSC_TITLETEXT), plat::rgb(0x40, 0x50, 0x60));
    EXPECT_EQ(previous(own, plat::MCSC_MONTHBK), plat::rgb(0x70, 0x80, 0x90));
    EXPECT_EQ(previous(own, plat::MCSC_TITLEBK), plat::rgb(0xA0, 0xB0, 0xC0));
    // DTM_GETMONTHCAL returns the month calendar belonging to the date picker, which takes
    // calDate's colours.
    const auto dropped =
        reinterpret_cast<plat::HWND>(plat::send_message(date->get_native_window(), plat::DTM_GETMONTHCAL, 0, 0));
    EXPECT_EQ(previous(dropped, plat::MCSC_TEXT), plat::rgb(1, 2, 3));
    EXPECT_EQ(previous(dropped, plat::MCSC_TITLEBK), plat::rgb(4, 5, 6));
    // calDate gives no Background colour, and the month background read back is black.
    EXPECT_EQ(previous(dropped, plat::MCSC_MONTHBK), plat::rgb(0, 0, 0));
}

TEST_F(CalendarTest, UnknownAppearanceIsTakenAsCalendarAndLogged) {
    // Captures log output for as long as it lives, so the fallback message can be searched for.
    testing_support::LogCapture log;
    ControlCalendar odd(form.get(), L"calOdd");
    EXPECT_EQ(odd.get_appearance(), L"Calendar");
    EXPECT_EQ(plat::get_class_name(odd.get_native_window()), plat::MONTHCAL_CLASS);
    EXPECT_NE(log.text().find(L"Appearance {Moon} taken as Calendar"), std::wstring::npos);
}

// Focus starts on the date picker. Tab moves it to the time picker, Shift+Tab moves it back, and
// Ctrl+Tab leaves it there. Both the form's focused child and the native focus are checked each
// time.
TEST_F(CalendarTest, TabMovesOnShiftTabMovesBackCtrlTabStaysWithTheWindow) {
    plat::set_focus(date->get_native_window());
    plat::run_until_idle();
    EXPECT_EQ(form->get_focused_child(), date.get());

    plat::inject_key_press(plat::VK_TAB);
    plat::run_until_idle();
    EXPECT_EQ(form->get_focused_child(), time.get());
    EXPECT_EQ(plat::get_focus(), time->get_native_window());

    tab_with(plat::VK_SHIFT);
    EXPECT_EQ(form->get_focused_child(), date.get());
    EXPECT_EQ(plat::get_focus(), date->get_native_window());

    tab_with(plat::VK_CONTROL);
    EXPECT_EQ(form->get_focused_child(), date.get());
    EXPECT_EQ(plat::get_focus(), date->get_native_window());
}

// Below the minimum size the window is not centred but fills the rectangle. A need of 220 x 160
// placed at (10, 20) with size 214 x 138 gives right 224 and bottom 158.
TEST_F(CalendarTest, MonthCalendarInARectangleBelowItsMinimumSizeFillsIt) {
    plat::RECT need{};
    plat::send_message(month->get_native_window(), plat::MCM_GETMINREQRECT, 0, reinterpret_cast<plat::LPARAM>(&need));
    month->set_rect({10, 20}, {need.right - 6, need.bottom - 22});
    const plat::RECT placed = client_rect(*month, form->get_window());
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right, 10 + need.right - 6);
    EXPECT_EQ(placed.bottom, 20 + need.bottom - 22);
}

TEST_F(CalendarTest, ReturnAndEscapeInAMonthCalendarReachTheFormAPickerKeepsReturn) {
    plat::set_focus(month->get_native_window());
    plat::run_until_idle();
    // Clears the events recorded while focusing, so only the two key presses are compared.
    form->events.clear();
    plat::inject_key_press(plat::VK_RETURN);
    plat::inject_key_press(plat::VK_ESCAPE);
    plat::run_until_idle();
    // Return was injected first, so the first down/up pair is Return's and the second is Escape's.
    // Each key reaches the form as a down followed by an up.
    const std::vector<std::wstring> keys = {L"down 9", L"up 9", L"down 8", L"up 8"};
    EXPECT_EQ(form->events, keys);

    // Return opens the date picker's drop-down, and nothing else.
    plat::set_focus(date->get_native_window());
    plat::run_until_idle();
    form->events.clear();
    plat::inject_key_press(plat::VK_RETURN);
    plat::run_until_idle();
    // The form records no event at all for Return while the date picker has focus.
    EXPECT_TRUE(form->events.empty());
    const auto drop_down =
        reinterpret_cast<plat::HWND>(plat::send_message(date->get_native_window(), plat::DTM_GETMONTHCAL, 0, 0));
    EXPECT_TRUE(plat::is_window_visible(drop_down));
}
