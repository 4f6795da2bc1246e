/*
 * Date and text helpers for the schedule views: time and rule captions, template expansion,
 * trimmed month names, day arithmetic on liba::TimeStamp, month-grid layout, the sorted alarms of
 * a day and the first-day-of-week menu. Translation comes in as a Translate callback, so the
 * helpers keep no properties of their own. day_of_week counts from 0, with Sunday as 6, and a
 * Sunday start shifts rows and offsets by one.
 */
#include "app/ScheduleDates.h"

#include "plat/Text.h"

#include <algorithm>
#include <cstdio>

namespace schedule {

namespace {

std::wstring two_digits(int value) {
    wchar_t text[8];
    // Pads to two digits, so 9 gives "09"; larger values keep all their digits.
    std::swprintf(text, 8, L"%02d", value);
    return text;
}

} // namespace

std::wstring time_text(int hour, int minute) { return two_digits(hour) + L" : " + two_digits(minute); }

std::wstring expand_template(const std::wstring& text, const liba::TimeStamp& date, const Translate& translate) {
    static constexpr std::wstring_view month_marker = L"%month%";
    static constexpr std::wstring_view day_marker = L"%day%";
    const std::wstring month = translate(L"monthfull" + std::to_wstring(date.month()));
    const std::wstring day = std::to_wstring(date.day());
    // One pass over the template: what was inserted is never searched again.
    std::wstring result;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next_month = text.find(month_marker, at);
        const size_t next_day = text.find(day_marker, at);
        // npos is the largest size_t, so the minimum is whichever marker comes first. It is npos
        // only when neither marker is left.
        const size_t next = std::min(next_month, next_day);
        if (next == std::wstring::npos)
            break;
        // For example, "%day% %month%" with day 5 becomes "5 " followed by the translated month
        // name. A marker inside that translation is not expanded.
        result.append(text, at, next - at);
        const bool is_month = next == next_month;
        result += is_month ? month : day;
        at = next + (is_month ? month_marker : day_marker).size();
    }
    // Copies the tail after the last marker, or the whole text when there is no marker.
    result.append(text, std::min(at, text.size()), std::wstring::npos);
    return result;
}

std::wstring rule_text(const Alarm& alarm, const Translate& translate) {
    const AlarmPeriodicityInterface* rule = alarm.get_periodicity();
    if (!rule)
        return {};
    // The rule type picks the template to cast to. If the cast fails, the switch breaks and an
    // empty string is returned.
    switch (rule->type()) {
    case periodicity_everyday: return translate(L"periodEveryDay");
    case periodicity_dayofweek:
        if (auto* weekly = dynamic_cast<const AlarmPeriodicity<1>*>(rule))
            return translate(L"everydayweek" + std::to_wstring(weekly->weekday));
        break;
    case periodicity_dayofmonth:
        if (auto* monthly = dynamic_cast<const AlarmPeriodicity<2>*>(rule))
            return translate(L"everydaymonth" + std::to_wstring(monthly->day));
        break;
    case periodicity_once:
        // A one-time rule reads as its day, the translated month name and its year.
        if (auto* once = dynamic_cast<const AlarmPeriodicity<3>*>(rule))
            return std::to_wstring(once->day) + L" " + translate(L"month" + std::to_wstring(once->month)) +
                   std::to_wstring(once->year);
        break;
    default: break;
    }
    return {};
}

std::wstring month_name(int month, const Translate& translate) {
    const std::wstring text = translate(L"month" + std::to_wstring(month));
    // Leading and trailing spaces are trimmed; a translation made only of spaces gives an empty
    // string.
    const auto first = std::find_if_not(text.begin(), text.end(), plat::is_space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), plat::is_space).base();
    return first < last ? std::wstring(first, last) : std::wstring();
}

liba::TimeStamp day_start(const liba::TimeStamp& date) {
    liba::TimeStamp start = date.without_milliseconds();
    start.set_time(0, 0, 0);
    return start;
}

int32_t days_between(const liba::TimeStamp& a, const liba::TimeStamp& b) {
    // Counts midnight to midnight, so the times of day do not matter: Monday 23:00 to Tuesday
    // 01:00 gives 1. The result is negative when b comes before a.
    const int64_t seconds = day_start(b).seconds_since(day_start(a));
    return int32_t(seconds / (int64_t(liba::TimeStamp::ticks_per_day / liba::TimeStamp::ticks_per_second)));
}

liba::TimeStamp week_start(const liba::TimeStamp& date, uint8_t startday) {
    const int weekday = date.day_of_week();
    // With Sunday first a Sunday (weekday 6) starts its own week.
    const int back = startday == startday_sunday ? (weekday + 1) % days_per_week : weekday;
    liba::TimeStamp start = date.without_milliseconds();
    start.add_days(-back);
    return start;
}

int weekday_of_row(int row, uint8_t startday) {
    // With Sunday first, row 0 shows weekday 6 (Sunday) and row 1 shows weekday 0.
    return startday == startday_sunday ? (row + days_per_week - 1) % days_per_week : row;
}

MonthLayout month_layout(int year, int month, uint8_t startday) {
    liba::TimeStamp first;
    first.set_date(year, month, 1);
    MonthLayout layout;
    // offset is the number of empty cells before day 1. For a 31-day month starting on a Wednesday
    // (2), Monday first gives offset 2 and weeks (31 + 2 + 6) / 7 = 5. Sunday first gives offset 3
    // and also 5 weeks.
    layout.offset = (first.day_of_week() + (startday == startday_sunday ? 1 : 0)) % days_per_week;
    layout.days = liba::TimeStamp::days_in_month(year, month);
    layout.weeks = (layout.days + layout.offset + days_per_week - 1) / days_per_week;
    return layout;
}

// Returns indices into alarms, not copies, ordered by minute of the day.
std::vector<int> alarms_on(const std::vector<Alarm>& alarms, int year, int month, int day) {
    std::vector<int> model;
    for (int i = 0; i < int(alarms.size()); ++i)
        if (alarms[size_t(i)].occurs_on(year, month, day))
            model.push_back(i);
    const auto minutes = [&](int index) { return alarms[size_t(index)].hour() * 60 + alarms[size_t(index)].minute(); };
    // Sorted once (n log n), so that a day of many thousands of alarms opens at once. At the same
    // time the later index comes first.
    std::sort(model.begin(), model.end(), [&](int a, int b) {
        const int time_a = minutes(a), time_b = minutes(b);
        return time_a != time_b ? time_a < time_b : a > b;
    });
    return model;
}

} // namespace schedule

namespace schedule {

skinner::MenuRecord first_day_menu(const Translate& translate, uint8_t startday) {
    skinner::MenuRecord menu(L"mitFirst", translate(L"mitFirst"));
    skinner::MenuRecord sunday(L"mitSunday", translate(L"Sunday"));
    // Exactly one of the two entries is checked, since any start day other than Sunday counts as
    // Monday.
    sunday.checked = startday == startday_sunday;
    skinner::MenuRecord monday(L"mitMonday", translate(L"Monday"));
    monday.checked = startday != startday_sunday;
    menu.entries.append(sunday);
    menu.entries.append(monday);
    return menu;
}

int first_day_of_command(const std::wstring& command) {
    if (command == L"mitSunday")
        return startday_sunday;
    if (command == L"mitMonday")
        return startday_monday;
    // Any other command gives -1, which is not a valid start day.
    return -1;
}

} // namespace schedule
