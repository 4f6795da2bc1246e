#pragma once
#include "alarm/Alarm.h"
#include "base/TimeStamp.h"

#include <map>
#include <string>
#include <vector>

// The snoozes still ahead, kept in a small XML file so that a restart (a logout, a crash, "close")
// does not lose them: one "Snooze" element each, with its time, the alarm's index, and the
// alarm's subject and time of day, by which a snooze that no longer fits its alarm is known.
namespace snooze_file {

using Snoozes = std::multimap<liba::TimeStamp, int>;

// The snoozes of the file that fit the alarms and are due at from or later. Whatever else the
// file holds (damage, a snooze of an alarm that changed, one long past) is left out with a log
// line; a missing file gives none.
Snoozes load(const std::wstring& path, const std::vector<Alarm>& alarms, const liba::TimeStamp& from);
// Replaces the file (temporary file and rename); no snoozes remove it.
void save(const std::wstring& path, const Snoozes& snoozes, const std::vector<Alarm>& alarms);

} // namespace snooze_file
