#pragma once
#include "alarm/Alarm.h"
#include "alarm/AlarmQueue.h"
#include "base/TimeStamp.h"

#include <string>
#include <vector>

// The snoozes still ahead, kept in a small XML file so that a restart (a logout, a crash, "close")
// does not lose them: one "Snooze" element each, with its time, the alarm's index, the alarm's
// subject and time of day, by which a snooze that no longer fits its alarm is known, and the time
// of the occurrence it snoozes (files of earlier releases lack it: the snooze's own time stands in).
namespace snooze_file {

using Snoozes = AlarmQueue::Snoozes;

struct Loaded {
    Snoozes snoozes;
    // False when the file can be neither read nor kept aside: it must not be replaced.
    bool replaceable = true;
};

// The snoozes of the file that fit the alarms and are due at from or later; a missing file gives
// none. Snoozes that no longer fit are left out with a log line for each kind of misfit. A file
// that cannot be read, or holds anything damaged, is kept aside (snooze.ini.bad) with one log line
// that says why; its readable snoozes still count.
Loaded load(const std::wstring& path, const std::vector<Alarm>& alarms, const liba::TimeStamp& from);
// Replaces the file (temporary file and rename); no snoozes remove it. False, with a log line,
// when the file still holds something else.
bool save(const std::wstring& path, const Snoozes& snoozes, const std::vector<Alarm>& alarms);

} // namespace snooze_file
