#include "SnoozeFile.h"

#include "AlarmText.h"
#include "base/Convert.h"
#include "base/File.h"
#include "base/Log.h"
#include "base/Xml.h"
#include "plat/Errors.h"

using liba::XmlNode;

namespace snooze_file {
namespace {

constexpr wchar_t el_snoozes[] = L"Snoozes";
constexpr wchar_t el_snooze[] = L"Snooze";
constexpr wchar_t attr_time[] = L"time";
constexpr wchar_t attr_alarm[] = L"alarm";
constexpr wchar_t attr_subject[] = L"subject";
constexpr wchar_t attr_alarm_time[] = L"alarm_time";

// "8 0", as alarms.ini writes it.
std::wstring time_of_day(const Alarm& alarm) {
    return liba::format_int_wtext(alarm.hour()) + L" " + liba::format_int_wtext(alarm.minute());
}

// Only the exact text that TimeStamp::to_text writes reads back.
bool read_time(const std::wstring& text, liba::TimeStamp& time) {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    read_ints(text, {&year, &month, &day, &hour, &minute, &second});
    liba::TimeStamp read;
    if (!read.set_date(year, month, day) || !read.set_time(hour, minute, second) || read.to_text() != text)
        return false;
    time = read;
    return true;
}

// Empty when the snooze fits the alarms and is not yet past from; otherwise why not.
std::wstring problem_of(const XmlNode& element, const std::vector<Alarm>& alarms, const liba::TimeStamp& from,
                        liba::TimeStamp& time, int& index) {
    std::wstring time_text, index_text, subject, alarm_time;
    xml_get_attribute(element, attr_time, time_text);
    xml_get_attribute(element, attr_alarm, index_text);
    xml_get_attribute(element, attr_subject, subject);
    xml_get_attribute(element, attr_alarm_time, alarm_time);
    int32_t number = -1;
    const wchar_t* end = index_text.data() + index_text.size();
    if (!read_time(time_text, time) || liba::read_int(number, index_text.data(), end) != end)
        return L"is damaged";
    if (number < 0 || size_t(number) >= alarms.size())
        return L"names no alarm";
    index = number;
    const Alarm& alarm = alarms[size_t(number)];
    if (alarm.get_subject() != subject || time_of_day(alarm) != alarm_time)
        return L"belongs to an alarm that changed";
    if (time < from)
        return L"is long past";
    return {};
}

} // namespace

Snoozes load(const std::wstring& path, const std::vector<Alarm>& alarms, const liba::TimeStamp& from) {
    Snoozes snoozes;
    if (!os::FileInfo(path).exists())
        return snoozes;
    const XmlNode root = liba::xml_find_child(liba::xml_load_document(path), el_snoozes);
    if (!root) {
        liba::get_log() << L"snooze file " << path << L" is damaged; its snoozes are ignored\n";
        return snoozes;
    }
    const int count = liba::xml_child_count(root);
    for (int i = 0; i < count; ++i) {
        const XmlNode element = liba::xml_child_at(root, i);
        if (liba::xml_node_name(element) != el_snooze)
            continue;
        liba::TimeStamp time;
        int index = -1;
        if (const std::wstring problem = problem_of(element, alarms, from, time, index); !problem.empty())
            liba::get_log() << L"snooze " << i << L" of " << path << L" " << problem << L"; it is ignored\n";
        else
            snoozes.emplace(time, index);
    }
    return snoozes;
}

void save(const std::wstring& path, const Snoozes& snoozes, const std::vector<Alarm>& alarms) {
    if (snoozes.empty()) {
        os::delete_file(path);
        return;
    }
    XmlNode document = liba::xml_create_document();
    XmlNode root = xml_add_child(document, el_snoozes);
    for (const auto& [time, index] : snoozes) {
        if (index < 0 || size_t(index) >= alarms.size())
            continue;
        const Alarm& alarm = alarms[size_t(index)];
        XmlNode element = xml_add_child(root, el_snooze);
        xml_set_attribute(element, attr_time, time.to_text());
        xml_set_attribute(element, attr_alarm, liba::format_int_wtext(index));
        xml_set_attribute(element, attr_subject, alarm.get_subject());
        xml_set_attribute(element, attr_alarm_time, time_of_day(alarm));
    }
    if (!liba::xml_save_document(document, path))
        liba::get_log() << L"snooze file " << path << L" is not saved (error " << plat::last_error() << L")\n";
}

} // namespace snooze_file
