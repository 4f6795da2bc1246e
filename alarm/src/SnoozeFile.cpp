/*
 * Reads and writes the snooze file. load() parses the "Snoozes" root and judges each "Snooze"
 * element through misfit_of. It keeps those that fit, logs each kind of misfit once, and keeps the
 * file aside when it cannot be parsed or holds damaged elements. The queue takes
 * Loaded.replaceable as its cue to stop writing a file that could not be moved. save() writes
 * every snooze that names an existing alarm, and it deletes the file when there are none.
 */
#include "SnoozeFile.h"

#include "AlarmText.h"
#include "base/Convert.h"
#include "base/File.h"
#include "base/KeepAside.h"
#include "base/Log.h"
#include "base/Path.h"
#include "base/Xml.h"
#include "plat/Errors.h"
#include "plat/Files.h"

#include <array>

using liba::XmlNode;

namespace snooze_file {
namespace {

constexpr wchar_t el_snoozes[] = L"Snoozes";
constexpr wchar_t el_snooze[] = L"Snooze";
constexpr wchar_t attr_time[] = L"time";
constexpr wchar_t attr_alarm[] = L"alarm";
constexpr wchar_t attr_subject[] = L"subject";
constexpr wchar_t attr_alarm_time[] = L"alarm_time";
constexpr wchar_t attr_occurrence[] = L"occurrence";

// Why a snooze of the file is left out. A damaged one makes the file damaged.
enum Misfit { fits, damaged, no_alarm, alarm_changed, long_past, misfit_count };
// Indexed by Misfit. Load logs only from no_alarm onward; damaged gets its own line through
// keep_aside.
constexpr std::array<const wchar_t*, misfit_count> misfit_texts{
    L"", L"", L"name no alarm", L"belong to an alarm that changed", L"are long past"};

// "8 0", as alarms.ini writes it.
std::wstring time_of_day(const Alarm& alarm) {
    // save() writes this text and the subject, and misfit_of compares both to tell whether the
    // alarm changed since.
    return liba::format_int_wtext(alarm.hour()) + L" " + liba::format_int_wtext(alarm.minute());
}

// Only the exact text that TimeStamp::to_text writes reads back.
bool read_time(const std::wstring& text, liba::TimeStamp& time) {
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    read_ints(text, {&year, &month, &day, &hour, &minute, &second});
    liba::TimeStamp read;
    // The check against to_text rejects text that merely contains six numbers, such as extra words
    // or other spacing.
    if (!read.set_date(year, month, day) || !read.set_time(hour, minute, second) || read.to_text() != text)
        return false;
    time = read;
    return true;
}

// The alarm index the text names, -1 for a number that names none; false for no number at all.
bool read_index(const std::wstring& text, int& index) {
    int32_t number = 0;
    const wchar_t* end = text.data() + text.size();
    if (liba::read_int(number, text.data(), end) != end)
        return false;
    // The reader wraps numbers too long for 32 bits: only one that writes back as it was read
    // is the number meant.
    index = number >= 0 && liba::format_int_wtext(number) == text ? number : -1;
    return true;
}

Misfit misfit_of(const XmlNode& element, const std::vector<Alarm>& alarms, const liba::TimeStamp& from,
                 liba::TimeStamp& time, AlarmQueue::Snooze& snooze) {
    std::wstring time_text, index_text, subject, alarm_time, occurrence_text;
    xml_get_attribute(element, attr_time, time_text);
    xml_get_attribute(element, attr_alarm, index_text);
    xml_get_attribute(element, attr_subject, subject);
    xml_get_attribute(element, attr_alarm_time, alarm_time);
    // The occurrence is optional. Without it, the snooze's own time stands in, set just below.
    const bool has_occurrence = xml_get_attribute(element, attr_occurrence, occurrence_text);
    int index = -1;
    // An unreadable time or index is damage, judged before any alarm is looked at.
    if (!read_time(time_text, time) || !read_index(index_text, index))
        return damaged;
    snooze.occurrence = time;
    if (has_occurrence && !read_time(occurrence_text, snooze.occurrence))
        return damaged;
    if (index < 0 || size_t(index) >= alarms.size())
        return no_alarm;
    snooze.alarm = index;
    const Alarm& alarm = alarms[size_t(index)];
    if (alarm.get_subject() != subject || time_of_day(alarm) != alarm_time)
        return alarm_changed;
    // A snooze due exactly at `from` still fits.
    if (time < from)
        return long_past;
    return fits;
}

// Keeps the file aside; false when it stays in its place.
bool keep_aside(const std::wstring& path, const std::wstring& why) {
    const os::KeptAside kept = os::keep_aside(path);
    const std::wstring name = liba::file_name_part(kept.path);
    liba::TextOStream<wchar_t>& log = liba::get_log();
    log << L"snooze file " << path << L" " << why;
    if (kept.moved)
        log << L"; kept as " << name << (kept.replaced ? L" in place of the copy kept longest ago\n" : L"\n");
    else
        log << L"; it cannot be kept as " << name << L" (error " << plat::last_error()
            << L") and stays as it is: snoozes are not saved\n";
    // False means the damaged file stays where it is, and the caller must not overwrite it.
    return kept.moved;
}

// Why the file gave no snooze list.
std::wstring cause_of_failure(const std::wstring& path) {
    std::string bytes;
    // The file is read again only to tell a file that cannot be read from one that does not parse.
    if (!plat::read_file(liba::expanded_path(path), bytes))
        return L"cannot be read (error " + std::to_wstring(plat::last_error()) + L")";
    return L"is damaged: it holds no snooze list";
}

} // namespace

Loaded load(const std::wstring& path, const std::vector<Alarm>& alarms, const liba::TimeStamp& from) {
    Loaded loaded;
    // A missing file gives no snoozes, and replaceable stays true, so the first save creates the
    // file.
    if (!os::FileInfo(path).exists())
        return loaded;
    const XmlNode root = liba::xml_find_child(liba::xml_load_document(path), el_snoozes);
    if (!root) {
        loaded.replaceable = keep_aside(path, cause_of_failure(path));
        return loaded;
    }
    // One log line for each kind of misfit, however many snoozes it has: the count and the first.
    std::array<int, misfit_count> counts{}, firsts{};
    const int count = liba::xml_child_count(root);
    int snoozes = 0;
    for (int i = 0; i < count; ++i) {
        const XmlNode element = liba::xml_child_at(root, i);
        // Elements of other names are skipped and not counted in the totals.
        if (liba::xml_node_name(element) != el_snooze)
            continue;
        ++snoozes;
        liba::TimeStamp time;
        AlarmQueue::Snooze snooze;
        const Misfit misfit = misfit_of(element, alarms, from, time, snooze);
        if (misfit == fits)
            loaded.snoozes.emplace(time, snooze);
        else if (counts[misfit]++ == 0)
            firsts[misfit] = i;
    }
    for (int misfit = no_alarm; misfit < misfit_count; ++misfit)
        if (counts[misfit] > 0)
            liba::get_log() << L"snooze file " << path << L": " << counts[misfit] << L" of " << snoozes
                            << L" snoozes " << misfit_texts[misfit] << L" (the first is element " << firsts[misfit]
                            << L"); they are ignored\n";
    // Snoozes that could be read stay in `loaded` even when the file is kept aside.
    if (counts[damaged] > 0)
        loaded.replaceable = keep_aside(path, L"is damaged: " + std::to_wstring(counts[damaged]) + L" of " +
                                                  std::to_wstring(snoozes) + L" snoozes cannot be read (the first is " +
                                                  L"element " + std::to_wstring(firsts[damaged]) + L")");
    return loaded;
}

bool save(const std::wstring& path, const Snoozes& snoozes, const std::vector<Alarm>& alarms) {
    bool saved = false;
    if (snoozes.empty()) {
        // A file that is already absent also counts as saved.
        saved = plat::delete_file(liba::expanded_path(path)) || !os::FileInfo(path).exists();
    } else {
        XmlNode document = liba::xml_create_document();
        XmlNode root = xml_add_child(document, el_snoozes);
        for (const auto& [time, snooze] : snoozes) {
            // A snooze whose alarm index is out of range is left out of the file without a log
            // line.
            if (snooze.alarm < 0 || size_t(snooze.alarm) >= alarms.size())
                continue;
            const Alarm& alarm = alarms[size_t(snooze.alarm)];
            XmlNode element = xml_add_child(root, el_snooze);
            xml_set_attribute(element, attr_time, time.to_text());
            xml_set_attribute(element, attr_alarm, liba::format_int_wtext(snooze.alarm));
            xml_set_attribute(element, attr_subject, alarm.get_subject());
            xml_set_attribute(element, attr_alarm_time, time_of_day(alarm));
            // The occurrence is always written, so a file written here always has it.
            xml_set_attribute(element, attr_occurrence, snooze.occurrence.to_text());
        }
        saved = liba::xml_save_document(document, path);
    }
    if (!saved)
        liba::get_log() << L"snooze file " << path << L" is not saved (error " << plat::last_error() << L")\n";
    return saved;
}

} // namespace snooze_file
