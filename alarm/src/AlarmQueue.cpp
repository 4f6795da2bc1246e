#include "alarm/AlarmQueue.h"

#include "SnoozeFile.h"
#include "alarm/RunEventAt.h"
#include "alarm/TodayState.h"
#include "base/Log.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The alarm of an entry's value, or of a snooze.
template <class Value>
auto& alarm_of(Value& value) {
    if constexpr (std::is_integral_v<std::remove_const_t<Value>>)
        return value;
    else
        return value.alarm;
}

// The entry (or snooze) of that alarm at that time, or end.
template <class Map>
typename Map::iterator find_entry(Map& entries, const liba::TimeStamp& time, int index) {
    auto [first, last] = entries.equal_range(time);
    auto found = std::find_if(first, last, [index](const auto& entry) { return alarm_of(entry.second) == index; });
    return found == last ? entries.end() : found;
}

} // namespace

AlarmQueue::AlarmQueue(const std::vector<Alarm>& alarms, Clock clock, std::wstring snooze_file)
    : alarms_(alarms), clock_(std::move(clock)), snooze_file_(std::move(snooze_file)) {}

void AlarmQueue::reset() {
    clear_keeping_snoozes();
    calculate_new_queue();
}

void AlarmQueue::fill_from(const liba::TimeStamp& from) {
    clear_keeping_snoozes();
    if (!snooze_file_.empty()) {
        snooze_file::Loaded loaded = snooze_file::load(snooze_file_, alarms_, from.without_milliseconds());
        for (const auto& [time, snooze] : loaded.snoozes)
            if (find_entry(snoozes_, time, snooze.alarm) == snoozes_.end()) {
                entries_.emplace(time, snooze.alarm);
                snoozes_.emplace(time, snooze);
            }
        if (!loaded.replaceable)
            snooze_file_.clear();
    }
    add_occurrences(from.without_milliseconds());
    calculate_new_queue();
}

void AlarmQueue::clear_keeping_snoozes() {
    const liba::TimeStamp now = current_second();
    std::erase_if(snoozes_, [&](const auto& snooze) { return snooze.first <= now; });
    entries_.clear();
    for (const auto& [time, snooze] : snoozes_)
        entries_.emplace_hint(entries_.end(), time, snooze.alarm);
}

liba::TimeStamp AlarmQueue::take_snooze(Entries::const_iterator entry) {
    auto snooze = find_entry(snoozes_, entry->first, entry->second);
    if (snooze == snoozes_.end())
        return entry->first;
    const liba::TimeStamp occurrence = snooze->second.occurrence;
    snoozes_.erase(snooze);
    return occurrence;
}

void AlarmQueue::keep_snoozes() {
    if (snooze_file_.empty() || kept_snoozes_ == snoozes_)
        return;
    // Only what reached the disk counts as kept: a failed write is tried again.
    snooze_write_failed_ = !snooze_file::save(snooze_file_, snoozes_, alarms_);
    if (!snooze_write_failed_)
        kept_snoozes_ = snoozes_;
}

void AlarmQueue::save_unsaved_snoozes() {
    if (snooze_write_failed_)
        keep_snoozes();
}

liba::TimeStamp AlarmQueue::current_second() const { return clock_().without_milliseconds(); }

const Alarm* AlarmQueue::alarm_at(int index) const {
    return index >= 0 && size_t(index) < alarms_.size() ? &alarms_[size_t(index)] : nullptr;
}

void AlarmQueue::add_occurrences(const liba::TimeStamp& from) {
    liba::TimeStamp base;
    base.set_date(from.year(), from.month(), from.day());
    // What was queued before, by alarm and time, looked up instead of scanned: a pass gives each
    // alarm one time, so only an entry from before can repeat it.
    std::vector<std::pair<int, liba::TimeStamp>> known;
    known.reserve(entries_.size());
    for (const auto& [time, index] : entries_)
        known.emplace_back(index, time.without_milliseconds());
    std::sort(known.begin(), known.end());
    // One look at the log's switch for the whole list, not one per alarm.
    liba::TextOStream<wchar_t>& log = liba::get_log();
    for (size_t i = 0; i < alarms_.size(); ++i) {
        const int index = int(i);
        liba::TimeStamp next = alarms_[i].next_time(from);
        log << L"next = " << index << L":" << alarms_[i].get_subject() << L"  - " << next << L"\n";
        // next_time gives only real dates, at a whole minute.
        if (Alarm::is_never(next) || next < base)
            continue;
        if (!std::binary_search(known.begin(), known.end(), std::pair(index, next)))
            entries_.emplace(next, index);
    }
}

void AlarmQueue::calculate_new_queue() {
    liba::get_log() << L"\ncalculate_new_queue\n";
    const liba::TimeStamp now = current_second();
    add_occurrences(now);

    // One look at the log's switch for the whole walk, not one per entry.
    liba::TextOStream<wchar_t>& log = liba::get_log();
    log << L"\n";
    for (const auto& [time, index] : entries_) {
        const Alarm* alarm = alarm_at(index);
        log << L" QUEUE :" << (alarm ? alarm->get_subject() : std::wstring()) << L"  - " << time << L"\n";
    }
    log << L"reserved alarm = '" << reserved_ << L"'\n";

    // Entries passed over before the scheduled one are the unviewed count:
    // passed entries, and future ones of the alarm that is ringing.
    int passed_over = 0;
    const Alarm* scheduled = nullptr;
    liba::TimeStamp scheduled_time;
    for (const auto& [time, index] : entries_) {
        int64_t seconds = time.seconds_since(now);
        log << L"*** alarm sec_from = '" << static_cast<long long>(seconds) << L"' alarm = '" << index << L"'\n";
        if (!Alarm::is_never(time) && seconds >= 1 && index != reserved_ && alarm_at(index)) {
            log << L"next alarm !!! \n";
            scheduled = alarm_at(index);
            scheduled_time = time;
            run_event_at(time);
            break;
        }
        ++passed_over;
    }
    TodayState::of(scheduled, scheduled_time, passed_over).save();
    keep_snoozes();
}

int AlarmQueue::has_missed_alarm() const {
    liba::get_log() << L"AlarmQueue::has_missed_alarm 0\n";
    const liba::TimeStamp now = current_second();
    // The latest entry that is not in the future; one due this very second
    // counts as passed.
    int latest_passed = -1;
    for (const auto& [time, index] : entries_) {
        int64_t seconds = time.seconds_since(now);
        liba::get_log() << L"AlarmQueue::has_missed_alarm seconds = " << static_cast<long long>(seconds) << L"\n";
        if (seconds > 0)
            break;
        latest_passed = index;
    }
    return latest_passed;
}

int AlarmQueue::next_missed() {
    reserved_ = has_missed_alarm();
    calculate_new_queue();
    return reserved_;
}

int AlarmQueue::dismiss() {
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const auto& e) { return e.second == reserved_; });
    if (entry != entries_.end()) {
        take_snooze(entry);
        entries_.erase(entry);
        reserved_ = -1;
    }
    calculate_new_queue();
    return 1;
}

int AlarmQueue::hide_to_repeat(int minutes) {
    liba::get_log() << L"AlarmQueue::hide_to_repeat() << " << reserved_ << L"\n";
    auto entry = std::find_if(entries_.begin(), entries_.end(),
                              [&](const auto& e) { return e.second == reserved_; });
    if (entry == entries_.end())
        return 1;
    liba::get_log() << L"AlarmQueue::hide_to_repeat() found\n";
    // A snooze snoozed again still snoozes the same occurrence.
    const liba::TimeStamp occurrence = take_snooze(entry);
    entries_.erase(entry);
    liba::TimeStamp again = current_second();
    again.add_minutes(minutes);
    entries_.emplace(again, reserved_);
    snoozes_.emplace(again, Snooze{reserved_, occurrence});
    reserved_ = -1;
    calculate_new_queue();
    return 1;
}

void AlarmQueue::alarm_removed(int index) {
    if (reserved_ == index)
        reserved_ = -1;
    else if (reserved_ > index)
        --reserved_;
    // Entries and snoozes of the alarm go; those of later alarms move down one index.
    auto follow = [index](auto& entries) {
        std::erase_if(entries, [index](const auto& entry) { return alarm_of(entry.second) == index; });
        for (auto& [time, value] : entries)
            if (alarm_of(value) > index)
                --alarm_of(value);
    };
    follow(entries_);
    follow(snoozes_);
}

void AlarmQueue::forget_snoozes(int index, const AlarmPeriodicity<3>* day) {
    for (auto snooze = snoozes_.begin(); snooze != snoozes_.end();) {
        const liba::TimeStamp& occurrence = snooze->second.occurrence;
        if (snooze->second.alarm != index ||
            (day && !day->matches(occurrence.year(), occurrence.month(), occurrence.day()))) {
            ++snooze;
            continue;
        }
        if (auto entry = find_entry(entries_, snooze->first, index); entry != entries_.end())
            entries_.erase(entry);
        snooze = snoozes_.erase(snooze);
    }
}
