/*
 * Tests the schedule form's day, week and month pages and the date helpers under them. They run
 * over the ScheduleTest fixture's skin, language and clock, which is Wednesday 8 March 2006 unless
 * set_now changes it. Most tests add alarms to the document, open a FormSchedule and drive it with
 * taps, keys, menu commands or grid cell events. They then check page models, captions, selections
 * and the recorded hints. The pages share one date on the form: a selection on the visible page
 * moves it, and each page reads it back when updated. Pixel checks sample single points painted in
 * the fixture's colours.
 */
#include "ScheduleFixture.h"

#include "app/FormSchedule.h"
#include "app/ScheduleDates.h"
#include "skinner/MenuRecord.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

using model_fixture::at;
using namespace schedule_fixture;

namespace {

// Numbers are not padded, so 8 March 2006 reads "2006-3-8".
std::string day_text(const liba::TimeStamp& date) {
    return std::to_string(date.year()) + "-" + std::to_string(date.month()) + "-" + std::to_string(date.day());
}

class ScheduleFormTest : public ScheduleTest {
protected:
    // Each call builds a new form, which reads the document as it is at that moment.
    std::unique_ptr<FormSchedule> open() { return std::make_unique<FormSchedule>(nullptr, properties); }
    // A tap on a row of a grid, through the form's pointer input.
    static void tap_row(skinner::Form& form, skinner::ControlGrid& grid, int row, int height, int x = 60) {
        // The tap point is taken from the grid painter's position: x pixels in, and at the middle
        // of the row. With height 20, row 1 lies 20 + 10 = 30 pixels below the painter's top.
        const plat::POINT at = grid.get_painter().get_position();
        const plat::POINT point{at.x + x, at.y + row * height + height / 2};
        form.pointer_down(skinner::pointer_tap, point, false);
        form.pointer_up(skinner::pointer_tap, point, false);
    }
    // startday 0 means Sunday first and 1 means Monday first, as the week-start cases below show.
    void set_first_day(uint8_t startday) { document->get_settings().set_startday(startday); }
};

// Only the column and row are set; the other fields keep their defaults.
skinner::GridCellEvent cell_event(int32_t column, int32_t row) {
    skinner::GridCellEvent cell;
    cell.column = column;
    cell.row = row;
    return cell;
}

// Lists one level of a menu, with "|" marking an entry followed by a separator. A sub-menu is read
// by calling this again on that entry.
std::vector<std::wstring> commands(const skinner::MenuRecord& menu) {
    std::vector<std::wstring> list;
    for (const skinner::MenuRecord& entry : menu.entries)
        list.push_back(entry.command + (entry.separator_after ? L"|" : L""));
    return list;
}

} // namespace

// Index 3 has an exception on 8 March, so it does not appear that day. Index 4 falls on the 9th.
// The weekly alarm counts because 8 March is a Wednesday.
TEST_F(ScheduleFormTest, TheDayListsItsAlarmsByTimeWithTheLaterIndexFirstAtTheSameTime) {
    Alarm skipped = make_alarm(1, "2006-03-08 00:00:00", 6, 30, L"skipped");
    skipped.add_exception(AlarmPeriodicity<3>(2006, 3, 8));
    document->add_alarm(make_alarm(1, "2006-03-01 00:00:00", 7, 30, L"weekly"));  // 0: Wednesdays
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 7, 30, L"daily"));   // 1
    document->add_alarm(make_alarm(3, "2006-03-08 00:00:00", 6, 0, L"once"));     // 2
    document->add_alarm(skipped);                                                 // 3
    document->add_alarm(make_alarm(3, "2006-03-09 00:00:00", 5, 0, L"tomorrow"));  // 4
    document->add_alarm(make_alarm(2, "2006-02-08 00:00:00", 7, 30, L"monthly"));  // 5: the 8th
    auto form = open();
    PanelScheduleDay& day = form->get_day();
    EXPECT_EQ(day.get_caption().get_text(), L"8/3/2006 Wednesday");
    // The 6:00 alarm comes first. The three 7:30 alarms follow with the later index first: 5, 1,
    // 0.
    EXPECT_EQ(day.get_model(), (std::vector<int>{2, 5, 1, 0}));

    // The day page is updated by hand after set_date. On Thursday the 9th only "tomorrow" at 5:00
    // and the daily alarm occur.
    form->set_date(at("2006-03-09 10:00:00"));
    day.update();
    EXPECT_EQ(day.get_model(), (std::vector<int>{4, 1}));
}

TEST_F(ScheduleFormTest, EqualTimesOverManyIndexesKeepTheLaterIndexFirstAlsoAfterTheMonthsTap) {
    // index: 0 7:30, 1 6:00, 2 7:30, 3 7:30 on the 9th only, 4 6:00, 5 7:30, 6 23:59, 7 6:00, 8 0:00, 9 7:30.
    const std::vector<std::tuple<int, int, int>> alarms{{0, 7, 30}, {0, 6, 0},  {0, 7, 30}, {3, 7, 30}, {0, 6, 0},
                                                        {0, 7, 30}, {0, 23, 59}, {0, 6, 0}, {0, 0, 0},  {0, 7, 30}};
    for (const auto& [type, hour, minute] : alarms)
        document->add_alarm(make_alarm(type, "2006-03-09 00:00:00", hour, minute));
    // The list is ordered by time: 0:00, then the three 6:00 alarms (7, 4, 1), then the 7:30
    // alarms (9, 5, 2, 0), then 23:59. Index 3 belongs to the 9th only.
    const std::vector<int> expected{8, 7, 4, 1, 9, 5, 2, 0, 6};
    EXPECT_EQ(schedule::alarms_on(document->get_alarms(), 2006, 3, 8), expected);
    auto form = open();
    EXPECT_EQ(form->get_day().get_model(), expected);

    // Back to the day by a tap on the month: 9 March (column 2, row 3 with Monday first), then 8 March.
    PanelScheduleMonth::MonthCalendar& month = form->get_month().get_list();
    // In the month grid, columns after the names column are weeks and rows are weekdays from
    // Monday. Column 2, row 3 is therefore Thursday 9 March, where index 3 joins the 7:30 group
    // between 5 and 2.
    for (const auto& [row, model] : {std::make_pair(3, std::vector<int>{8, 7, 4, 1, 9, 5, 3, 2, 0, 6}),
                                     std::make_pair(2, expected)}) {
        // The month page is shown again before each tap because the click switches to the day
        // page.
        form->show_view(L"month");
        month.select_cell(cell_event(2, row));
        month.raise_item_click(cell_event(2, row));
        EXPECT_TRUE(form->get_day().is_own_visible());
        EXPECT_EQ(form->get_day().get_model(), model);
    }
}

// The language files as the build ships them, read by the program's own reader.
TEST_F(ScheduleFormTest, TheShippedMonthTextsShowOneBlankInTheOnceDateAndInTheWeeksCaption) {
    // 1 March puts the once alarm's 5 March inside the week from Monday 27 February.
    set_now("2006-03-01 10:00:00");
    const Alarm once = make_alarm(3, "2006-03-05 00:00:00", 12, 0);
    const std::string folder = std::string(std::getenv("CHIMELY_BUILD")) + "/device/Program Files/Chimely/";
    const std::vector<std::tuple<std::string, std::wstring, std::wstring>> languages{
        {"English.lng", L"5 Mar 2006", L"27 Feb - 5 Mar"}, {"German.lng", L"5 M\u00e4r 2006", L"27 Feb - 5 M\u00e4r"}};
    for (const auto& [file, date, caption] : languages) {
        std::ifstream in(folder + file, std::ios::binary);
        ASSERT_TRUE(in) << folder + file << " is not built";
        // The shipped bytes are copied into the test's app folder, so load_language reads them
        // through %app_path%.
        write("shipped.lng", std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_TRUE(properties.load_language(L"%app_path%/shipped.lng"));
        // The once date keeps the single trailing blank of the shipped short month text, while the
        // week caption uses the trimmed name.
        EXPECT_EQ(schedule::rule_text(once, [&](const std::wstring& key) { return properties.translate(key); }), date)
            << file;
        EXPECT_EQ(open()->get_week().get_caption().get_text(), caption) << file;
    }
}

TEST_F(ScheduleFormTest, TheActionColumnKeepsEachIconInItsSlot) {
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 7, 0, L"all", {true, true, false}, L"note.wav"));
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 8, 0, L"pause", {false, false, true}, L"note.wav"));
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 9, 0, L"no note", {false, true, true}));
    auto form = open();
    PanelScheduleDay::DayCalendar& list = form->get_day().get_list();
    // The column reserves every icon's width, 6 + 8 + 10 + 10, even though no row shows all four
    // icons.
    EXPECT_EQ(list.get_column_width(2), 6 + 8 + 10 + 10);
    // attention_icon at 2, time at 6 + 4, the note's icon at 6 + 4 + 8 + 2; all 5 from the top of a 20-high cell.
    std::vector<std::vector<plat::COLORREF>> rows;
    // The rows sort by time, 7:00, 8:00 and 9:00, so each row index equals the order the alarm was
    // added in.
    for (int row = 0; row < 3; ++row) {
        // The screen starts as rgb(1, 2, 3), so any pixel the cell leaves unpainted would fail the
        // white expectations.
        skin_fixture::Screen screen(40, 20, plat::rgb(1, 2, 3));
        list.paint_cell(2, row, *screen.canvas, {0, 0}, {40, 20}, false, false);
        rows.push_back({screen.at(3, 10), screen.at(11, 10), screen.at(21, 10), screen.at(21, 4)});
    }
    // x 21 lies in the last slot, where row 0 shows the sound icon and row 1 the pause icon. y 4
    // lies above the icons and shows the white background.
    EXPECT_EQ(rows[0], (std::vector<plat::COLORREF>{attention_icon, time_icon, sound_icon, white}));
    EXPECT_EQ(rows[1], (std::vector<plat::COLORREF>{white, white, pause_icon, white}));
    EXPECT_EQ(rows[2], (std::vector<plat::COLORREF>{white, time_icon, white, white}));
}

TEST_F(ScheduleFormTest, ATapSelectsARowAndASecondTapEditsIt) {
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 7, 0, L"first"));
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 8, 0, L"second"));
    auto form = open();
    PanelScheduleDay::DayCalendar& list = form->get_day().get_list();
    // The first tap on a row only selects it. Tapping the selected row again sends one hint with
    // the alarm's index and mode 1, which is the mode mitEditAlarm also sends.
    tap_row(*form, list, 1, 20);
    EXPECT_EQ(list.get_selected_row(), 1);
    EXPECT_TRUE(recorder->hints.empty());
    tap_row(*form, list, 1, 20);
    ASSERT_EQ(recorder->hints.size(), 1u);
    EXPECT_EQ(recorder->hints[0].alarm_index, 1);
    EXPECT_EQ(recorder->hints[0].mode, 1);
    tap_row(*form, list, 0, 20);  // another row: selected only
    EXPECT_EQ(recorder->hints.size(), 1u);
    // The action key on the selected row sends the same hint as a second tap, here for alarm 0.
    EXPECT_EQ(list.on_key_down(skinner::key::action), 1);
    ASSERT_EQ(recorder->hints.size(), 2u);
    EXPECT_EQ(recorder->hints[1].alarm_index, 0);

    // Another day keeps no selection: its first tap selects only.
    form->set_date(at("2006-03-09 10:00:00"));
    form->get_day().update();
    // A new date clears the selection, so the next tap on that day only selects again.
    EXPECT_EQ(list.get_selected_row(), -1);
    tap_row(*form, list, 0, 20);
    EXPECT_EQ(recorder->hints.size(), 2u);
    EXPECT_EQ(list.get_selected_row(), 0);
}

TEST_F(ScheduleFormTest, CopyEditAndNewAlarmSendTheirHintsAndAnEmptyDaySendsNone) {
    auto form = open();
    for (const wchar_t* command : {L"mitCopyAlarm", L"mitEditAlarm", L"mitDeleteAlarm"})
        EXPECT_EQ(form->on_menu_command(nullptr, command), 0);
    EXPECT_TRUE(recorder->hints.empty());

    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 7, 0, L"daily"));
    form->refresh_views();
    form->get_day().get_list().set_selected_row(0);
    form->on_menu_command(nullptr, L"mitCopyAlarm");
    form->on_menu_command(nullptr, L"mitEditAlarm");
    // A selection on the hidden month page leaves the shared date at 8 March, while set_date moves
    // it to the 14th for the new alarm. This gives the expected hints: copy is (0, 0) and edit is
    // (0, 1), both on 8 March. mitNewAlarm has no alarm, so its index is -1.
    form->get_month().get_list().select_cell(cell_event(3, 1));  // not visible: the shared date stays
    form->set_date(at("2006-03-14 09:00:00"));
    form->on_menu_command(nullptr, L"mitNewAlarm");
    ASSERT_EQ(recorder->hints.size(), 3u);
    const std::vector<std::tuple<int, int, std::string>> expected{
        {0, 0, "2006-3-8"}, {0, 1, "2006-3-8"}, {-1, 0, "2006-3-14"}};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::make_tuple(recorder->hints[i].alarm_index, recorder->hints[i].mode,
                                  day_text(recorder->hints[i].date)),
                  expected[i]);
}

TEST_F(ScheduleFormTest, TheMenuHoldsNewAlarmAndThenTheVisiblePagesItems) {
    auto form = open();
    skinner::MenuRecord menu(L"Menu", L"");
    form->on_create_menu(nullptr, menu);
    // The day page's items follow mitNewAlarm and its separator. Copy is disabled here, as no
    // alarms exist.
    EXPECT_EQ(commands(menu), (std::vector<std::wstring>{L"mitNewAlarm|", L"mitCopyAlarm", L"mitEditAlarm",
                                                         L"mitDeleteAlarm|"}));
    EXPECT_FALSE(menu.entries[1].enabled);
    form->show_view(L"week");
    skinner::MenuRecord week(L"Menu", L"");
    form->on_create_menu(nullptr, week);
    // On the week page the only page item is the mitFirst sub-menu, which holds Sunday and Monday.
    ASSERT_EQ(commands(week), (std::vector<std::wstring>{L"mitNewAlarm|", L"mitFirst"}));
    EXPECT_EQ(commands(week.entries[1]), (std::vector<std::wstring>{L"mitSunday", L"mitMonday"}));
    EXPECT_TRUE(week.entries[1].entries[1].checked);  // Monday first unless settings.ini says otherwise
}

TEST_F(ScheduleFormTest, DeletingOneDayThenTheSeriesThroughTheQuestion) {
    document->add_alarm(make_alarm(1, "2006-03-01 00:00:00", 7, 30, L"weekly"));
    document->add_alarm(make_alarm(3, "2006-03-08 00:00:00", 9, 0, L"once"));
    auto form = open();
    PanelScheduleDay& day = form->get_day();
    day.get_list().set_selected_row(0);
    click_later(L"btnCancel");
    // Cancel leaves both alarms in place.
    form->on_menu_command(nullptr, L"mitDeleteAlarm");
    EXPECT_EQ(day.get_model(), (std::vector<int>{0, 1}));

    // "No" on the weekly alarm adds an exception for this day only, so the alarm still occurs a
    // week later on the 15th.
    click_later(L"btnNo");  // this day only
    form->on_menu_command(nullptr, L"mitDeleteAlarm");
    EXPECT_EQ(day.get_model(), (std::vector<int>{1}));
    ASSERT_EQ(document->alarm_vector_at(0).get_exceptions().size(), 1u);
    EXPECT_TRUE(document->alarm_vector_at(0).occurs_on(2006, 3, 15));

    // A once alarm has nothing but itself: "No" keeps it, "Yes" deletes it.
    day.get_list().set_selected_row(0);
    click_later(L"btnNo");
    form->on_menu_command(nullptr, L"mitDeleteAlarm");
    EXPECT_EQ(document->alarm_count(), 2);
    click_later(L"btnYes");
    form->on_menu_command(nullptr, L"mitDeleteAlarm");
    // After the once alarm is deleted, the weekly alarm remains in the document but is excepted
    // today, so the day shows nothing.
    EXPECT_EQ(document->alarm_count(), 1);
    EXPECT_TRUE(day.get_model().empty());
}

TEST(ScheduleDates, WeekStartsForBothFirstDaysAcrossMonthAndYearEnds) {
    // first 1 means Monday first and 0 means Sunday first. Sunday 12 March starts its own week
    // with Sunday first but belongs to Monday 6 March otherwise. Monday 1 January 2007 with Sunday
    // first goes back to 31 December 2006.
    const std::vector<std::tuple<const char*, uint8_t, std::string>> cases{
        {"2006-03-08 10:00:00", 1, "2006-3-6"},  {"2006-03-08 10:00:00", 0, "2006-3-5"},
        {"2006-03-12 10:00:00", 0, "2006-3-12"}, {"2006-03-12 10:00:00", 1, "2006-3-6"},
        {"2006-03-01 10:00:00", 1, "2006-2-27"}, {"2007-01-01 10:00:00", 0, "2006-12-31"},
        {"2006-12-31 10:00:00", 1, "2006-12-25"}};
    for (const auto& [date, first, start] : cases)
        EXPECT_EQ(day_text(schedule::week_start(at(date), first)), start) << date << " first " << int(first);
}

TEST_F(ScheduleFormTest, TheWeekShowsItsDaysCaptionSelectionAndLabels) {
    document->add_alarm(make_alarm(0, "2006-03-01 00:00:00", 12, 0));                // every day
    document->add_alarm(make_alarm(3, "2006-03-01 00:00:00", 6, 15));               // 1 March only
    set_now("2006-03-01 10:00:00");
    auto form = open();
    form->show_view(L"week");
    PanelScheduleWeek& week = form->get_week();
    // Wednesday 1 March with Monday first gives a week starting Monday 27 February, and rows count
    // days from that start.
    EXPECT_EQ(day_text(week.get_start()), "2006-2-27");
    EXPECT_EQ(week.get_caption().get_text(), L"27 Feb - 5 Mar");
    // Row 2 is Wednesday 1 March, the shared date.
    EXPECT_EQ(week.get_list().get_selected_row(), 2);
    using Times = std::vector<std::pair<int, int>>;
    // A day's times are listed in index order, not sorted by time.
    EXPECT_EQ(week.get_list().model[2], (Times{{12, 0}, {6, 15}}));  // in index order
    EXPECT_EQ(week.get_list().model[3], (Times{{12, 0}}));
    // The label (10 wide) at noon halfway along the usable width of a 200-wide line.
    EXPECT_EQ(week.get_list().label_x(0, 200, 720), 2 + (200 - 10 - 4) / 2);
    EXPECT_EQ(week.get_list().label_x(0, 200, 0), 2);

    // 27 February plus 5 days gives Saturday 4 March.
    week.get_list().set_selected_row(5);  // visible: the shared date follows
    EXPECT_EQ(day_text(form->get_date()), "2006-3-4");
    // The right key moves to the next week and clears the selection.
    week.on_key_down(skinner::key::right);
    EXPECT_EQ(week.get_caption().get_text(), L"6 Mar - 12 Mar");
    EXPECT_EQ(week.get_list().get_selected_row(), -1);

    // Sunday first from the menu: the setting is saved and the week starts on 26 February.
    form->on_menu_command(nullptr, L"mitSunday");
    EXPECT_EQ(document->get_settings().get_startday(), 0);
    EXPECT_NE(read("settings.ini").find("startday=\"false\""), std::string::npos);
    EXPECT_EQ(day_text(week.get_start()), "2006-2-26");
    EXPECT_EQ(week.get_list().get_selected_row(), 6);

    // The action key opens the day page for 4 March. Its caption shows the bare key dayweekfull5
    // because the test language has no Saturday text.
    week.get_list().on_key_down(skinner::key::action);
    EXPECT_TRUE(form->get_day().is_own_visible());
    EXPECT_EQ(form->get_day().get_caption().get_text(), L"4/3/2006 dayweekfull5");
}

TEST(ScheduleDates, MonthLayoutsForBothFirstDays) {
    // offset is the grid position of the 1st counted from the first weekday, and weeks is the
    // number of week columns needed. Wednesday 1 March 2006 gives offset 2 with Monday first, and
    // 2 + 31 = 33 cells need 5 weeks. December 2007 gives 5 + 31 = 36 cells, so 6 weeks.
    const std::vector<std::tuple<int, int, uint8_t, int, int>> cases{
        {2006, 3, 1, 2, 5}, {2006, 3, 0, 3, 5},  // begins on a Wednesday
        {2010, 2, 1, 0, 4}, {2010, 2, 0, 1, 5},  // 28 days from a Monday
        {2015, 2, 0, 0, 4}, {2015, 2, 1, 6, 5},  // 28 days from a Sunday
        {2006, 12, 1, 4, 5}, {2007, 12, 1, 5, 6}};
    for (const auto& [year, month, first, offset, weeks] : cases) {
        const schedule::MonthLayout layout = schedule::month_layout(year, month, first);
        EXPECT_EQ(std::make_pair(layout.offset, layout.weeks), std::make_pair(offset, weeks))
            << year << "-" << month << " first " << int(first);
    }
}

TEST_F(ScheduleFormTest, TheMonthSelectsTheSharedDateAndItsCellsSetIt) {
    auto form = open();
    form->show_view(L"month");
    PanelScheduleMonth::MonthCalendar& month = form->get_month().get_list();
    // The caption reads "March 2006" from the full month text and the year.
    EXPECT_EQ(form->get_month().get_caption().get_text(), L"March 2006");
    int32_t column = 0, row = 0;
    month.get_selected_cell(column, row);
    // 8 March is week column 2, Wednesday row 2.
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(2, 2));  // 8 March
    EXPECT_EQ(day_text(month.date_of(1, 0)), "2006-2-27");
    // Cells before the 1st and after the month's end still map to dates: 27 February and 2 April.
    EXPECT_EQ(day_text(month.date_of(5, 6)), "2006-4-2");

    // On the visible page, selecting a cell moves the shared date, here to Friday 17 March.
    month.select_cell(cell_event(3, 4));
    EXPECT_EQ(day_text(form->get_date()), "2006-3-17");
    // The names column is no day: neither a tap nor Home selects it, and its click opens nothing.
    month.select_cell(cell_event(0, 4));
    month.on_key_down(skinner::key::home);
    month.get_selected_cell(column, row);
    // Selecting column 0 was ignored. Home then moved from (3, 4) to the first day column of the
    // same row, which is Friday 3 March.
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 4));
    EXPECT_EQ(month.raise_item_click(cell_event(0, 4)), 0);
    EXPECT_TRUE(form->get_month().is_own_visible());
    EXPECT_EQ(day_text(form->get_date()), "2006-3-3");

    // A click on a day cell opens the day page for that date. Its caption shows the untranslated
    // key for Friday.
    month.raise_item_click(cell_event(1, 4));
    EXPECT_TRUE(form->get_day().is_own_visible());
    EXPECT_EQ(form->get_day().get_caption().get_text(), L"3/3/2006 dayweekfull4");
}

TEST_F(ScheduleFormTest, MonthKeysWalkOverEveryEdgeIntoTheNeighbouringMonths) {
    // December 2006 with Monday first has offset 4 and 5 weeks, so day columns run from 1 to 5 and
    // 1 December sits at (1, 4).
    set_now("2006-12-08 10:00:00");
    auto form = open();
    form->show_view(L"month");
    PanelScheduleMonth& page = form->get_month();
    PanelScheduleMonth::MonthCalendar& month = page.get_list();
    const auto press = [&](int32_t select_column, int32_t select_row, int32_t key) {
        month.set_selected_cell(select_column, select_row);
        month.on_key_down(key);
        int32_t column = 0, row = 0;
        month.get_selected_cell(column, row);
        return std::to_string(page.get_month().year()) + "-" + std::to_string(page.get_month().month()) + " " +
               std::to_string(column) + "," + std::to_string(row);
    };
    using skinner::key::down, skinner::key::left, skinner::key::right, skinner::key::up;
    // December 2006 with Monday first: offset 4, 5 weeks, so 6 columns.
    EXPECT_EQ(press(5, 3, right), "2006-12 1,4");
    EXPECT_EQ(press(1, 3, left), "2006-12 5,2");
    EXPECT_EQ(press(2, 0, up), "2006-12 1,6");
    EXPECT_EQ(press(2, 6, down), "2006-12 3,0");
    EXPECT_EQ(press(2, 3, right), "2006-12 3,3");
    // 31 December is at (5, 6). Going past it changes the shown month to January 2007, whose 1st
    // is the Monday at (1, 0). The next three steps cross the year boundary back and forth.
    EXPECT_EQ(press(5, 6, right), "2007-1 1,0");
    EXPECT_EQ(press(1, 0, left), "2006-12 5,6");
    EXPECT_EQ(press(5, 6, down), "2007-1 1,0");
    EXPECT_EQ(press(1, 0, up), "2006-12 5,6");
    // With no cell of the shown month selected, a key starts at its first day column.
    month.set_selected_cell_xy(-1, -1);
    month.on_key_down(left);
    int32_t column = 0, row = 0;
    month.get_selected_cell(column, row);
    EXPECT_EQ(std::make_pair(column, row), std::make_pair(1, 0));
    EXPECT_EQ(page.get_caption().get_text(), L"monthfull12 2006");
    EXPECT_EQ(day_text(form->get_date()), "2006-11-27");
}

TEST_F(ScheduleFormTest, TheMonthMarksDaysWithAlarmsTheSelectedOneAndToday) {
    document->add_alarm(make_alarm(1, "2006-03-10 00:00:00", 7, 0));  // Fridays
    document->add_alarm(make_alarm(1, "2006-03-10 00:00:00", 8, 0));
    auto form = open();
    form->show_view(L"month");
    PanelScheduleMonth::MonthCalendar& month = form->get_month().get_list();
    // counts is indexed by day of month minus one: the two Friday alarms give 10 March a count of
    // 2, and 9 March has none.
    EXPECT_EQ(month.counts[9], 2);
    EXPECT_EQ(month.counts[8], 0);
    month.select_cell(cell_event(3, 4));  // 17 March, selected
    const auto cell = [&](int32_t column, int32_t row) {
        skin_fixture::Screen screen(30, 30, plat::rgb(1, 2, 3));
        // The cell is painted with its real selection state. Pixel (2, 2) shows the background the
        // cell chose: normal_ex for a day with alarms, selected_ex for a selected day with alarms,
        // today's picture for 8 March, white for an empty day and the selection colour for a
        // selected empty day.
        month.paint_cell(column, row, *screen.canvas, {0, 0}, {30, 30}, month.is_cell_selected(column, row), false);
        return screen.at(2, 2);
    };
    EXPECT_EQ(cell(2, 4), normal_ex);    // 10 March
    EXPECT_EQ(cell(3, 4), selected_ex);  // 17 March
    EXPECT_EQ(cell(2, 2), attention_icon);    // 8 March, today
    EXPECT_EQ(cell(2, 3), white);        // 9 March
    month.select_cell(cell_event(2, 3));
    EXPECT_EQ(cell(2, 3), selection);
}
