#pragma once
#include "alarm/Alarm.h"
#include "base/TimeStamp.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The coming and the passed occurrences of the alarms, in time order. After
// every recalculation it registers the wake-up for the next alarm and writes
// the shared state file. Alarms are addressed by their index in the list.
class AlarmQueue {
public:
    using Clock = std::function<liba::TimeStamp()>;
    using Entries = std::multimap<liba::TimeStamp, int>;
    // What a snooze moved: the alarm, and the time of the occurrence it snoozes, which keeps
    // its day when the snooze rings after midnight.
    struct Snooze {
        int alarm = -1;
        liba::TimeStamp occurrence;
        bool operator==(const Snooze&) const = default;
    };
    using Snoozes = std::multimap<liba::TimeStamp, Snooze>;

    // The list is the owner's and must outlive the queue; the clock gives the
    // current local time. With a snooze file, the snoozes still ahead are kept
    // there after every recalculation and the start-up fill brings them back.
    explicit AlarmQueue(const std::vector<Alarm>& alarms, Clock clock = &liba::TimeStamp::now,
                        std::wstring snooze_file = {});

    // Empties the queue and recalculates; the reserved alarm stays, and so do
    // snoozes still ahead (a change of another alarm must not lose them).
    void reset();
    // The start-up fill: like reset, but occurrences are counted from an
    // earlier moment, so an alarm due shortly before the start is missed, and
    // the snooze file's snoozes due since then come back.
    void fill_from(const liba::TimeStamp& from);
    // Adds the coming occurrences (never removes), registers the wake-up and
    // writes the state file.
    void calculate_new_queue();

    // The latest passed entry's alarm, or -1.
    int has_missed_alarm() const;
    // Reserves the missed alarm (or -1) for the ringing form and recalculates.
    int next_missed();
    // Removes the reserved alarm's earliest entry and recalculates; 1.
    int dismiss();
    // Moves the reserved alarm's earliest entry to now + minutes; 1.
    int hide_to_repeat(int minutes);
    // The alarm at index left the list: its entries and snoozes go, and the
    // reserved index and later entries follow it.
    void alarm_removed(int index);
    // The alarm at index was changed by the user: its snoozes go (only those
    // of occurrences on day, when the change was that day's), the change says
    // when it rings.
    void forget_snoozes(int index, const AlarmPeriodicity<3>* day = nullptr);
    // The program's end: snoozes whose last write failed are written now, so
    // that a restart finds them (every recalculation tries too).
    void save_unsaved_snoozes();

    int reserved() const { return reserved_; }
    const Entries& entries() const { return entries_; }
    // The entries that hide_to_repeat made and that are still pending.
    const Snoozes& snoozes() const { return snoozes_; }

private:
    void add_occurrences(const liba::TimeStamp& from);
    // Empties the queue but for the snoozes still ahead.
    void clear_keeping_snoozes();
    // Takes the snooze behind this entry out of the snoozes, if it is one; the
    // time of the occurrence it snoozed, or the entry's own.
    liba::TimeStamp take_snooze(Entries::const_iterator entry);
    // Writes the snooze file when the snoozes differ from what it holds.
    void keep_snoozes();
    liba::TimeStamp current_second() const;
    const Alarm* alarm_at(int index) const;

    const std::vector<Alarm>& alarms_;
    Clock clock_;
    Entries entries_;
    // Each snoozed entry of entries_: the only ones that a reset keeps.
    Snoozes snoozes_;
    // Empty when the queue keeps no file, or the file may not be replaced.
    std::wstring snooze_file_;
    // What the snooze file holds; unknown until the queue first writes it.
    std::optional<Snoozes> kept_snoozes_;
    bool snooze_write_failed_ = false;
    int reserved_ = -1;
};
