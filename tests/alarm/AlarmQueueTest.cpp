#include "AlarmTestSupport.h"
#include "../skinner/LogCapture.h"

#include "alarm/AlarmQueue.h"
#include "alarm/RunEventAt.h"
#include "alarm/TodayState.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

using alarm_test::at;
using alarm_test::make_alarm;
using alarm_test::text;

namespace {

class AlarmQueueTest : public testing::Test {
protected:
    void SetUp() override {
        plat::set_waker_program("");
        remove_snooze_files();
    }
    void TearDown() override { remove_snooze_files(); }
    // snooze.ini and the copies kept aside.
    static void remove_snooze_files() {
        for (const auto& entry : std::filesystem::directory_iterator(alarm_test::root_file("")))
            if (entry.path().filename().string().starts_with("snooze.ini"))
                std::filesystem::remove_all(entry.path());
    }
    static std::string snooze(const char* time, const char* alarm, const char* subject, const char* alarm_time) {
        return std::string("<Snooze time=\"") + time + "\" alarm=\"" + alarm + "\" subject=\"" + subject +
               "\" alarm_time=\"" + alarm_time + "\"/>";
    }
    static void write_snoozes(const std::string& snoozes) {
        std::ofstream(alarm_test::root_file("snooze.ini"), std::ios::trunc) << "<Snoozes>" << snoozes << "</Snoozes>";
    }
    static std::string read_root(const std::string& relative) {
        std::ifstream in(alarm_test::root_file(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool snooze_file_holds(const char* subject) {
        return read_root("snooze.ini").find(std::string("subject=\"") + subject + "\"") != std::string::npos;
    }

    void set_now(const char* time) { now = at(time); }

    // The registered wake-up of the program, or "none".
    static std::string registered() {
        plat::SystemTime time;
        if (!plat::read_wake_up(wake_up_program(), time))
            return "none";
        return plat::format_local_time(time);
    }

    static TodayState state() {
        TodayState state;
        EXPECT_TRUE(state.load());
        return state;
    }

    std::vector<std::string> entry_texts() const { return entry_texts(queue); }
    static std::vector<std::string> entry_texts(const AlarmQueue& queue) {
        std::vector<std::string> texts;
        for (const auto& [time, index] : queue.entries())
            texts.push_back(text(time) + " #" + std::to_string(index));
        return texts;
    }
    // A queue as the program has it: its snoozes kept in the snooze file.
    AlarmQueue keeping_snoozes() { return AlarmQueue(alarms, [this] { return now; }, snooze_file); }
    static bool snooze_file_exists() { return std::filesystem::exists(alarm_test::root_file("snooze.ini")); }

    static constexpr wchar_t snooze_file[] = L"\\snooze.ini";

    std::vector<Alarm> alarms;
    liba::TimeStamp now;
    AlarmQueue queue{alarms, [this] { return now; }};
};

using Texts = std::vector<std::string>;

int count_of(const std::wstring& text, const std::wstring& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

TEST_F(AlarmQueueTest, EmptyListWritesAnEmptyState) {
    set_now("2026-03-07 07:00:00");
    queue.reset();
    EXPECT_TRUE(queue.entries().empty());
    EXPECT_EQ(registered(), "none");
    TodayState written = state();
    EXPECT_FALSE(written.has_next);
    EXPECT_EQ(written.unviewed, 0);
    EXPECT_EQ(queue.has_missed_alarm(), -1);
}

TEST_F(AlarmQueueTest, NothingIsMissedBeforeTheFirstFill) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    set_now("2026-03-07 08:00:30");
    EXPECT_EQ(queue.has_missed_alarm(), -1);
}

TEST_F(AlarmQueueTest, LatestPassedEntryIsTheMissedOne) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"eight"));
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 9, 0, L"nine"));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 08:00:00 #0", "2026-03-07 09:00:00 #1"}));
    EXPECT_EQ(registered(), "2026-03-07 08:00:00");
    EXPECT_EQ(queue.has_missed_alarm(), -1);
    set_now("2026-03-07 08:30:00");
    EXPECT_EQ(queue.has_missed_alarm(), 0);
    // Due this very second counts as passed.
    set_now("2026-03-07 09:00:00");
    EXPECT_EQ(queue.has_missed_alarm(), 1);
}

TEST_F(AlarmQueueTest, MissedOnceAlarmsComeLatestFirst) {
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 10, 0));
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 10, 5));
    set_now("2026-03-07 09:00:00");
    queue.reset();
    set_now("2026-03-07 10:10:00");
    EXPECT_EQ(queue.next_missed(), 1);
    EXPECT_EQ(queue.dismiss(), 1);
    EXPECT_EQ(queue.reserved(), -1);
    EXPECT_EQ(queue.next_missed(), 0);
    queue.dismiss();
    EXPECT_EQ(queue.next_missed(), -1);
    EXPECT_TRUE(queue.entries().empty());
}

TEST_F(AlarmQueueTest, RecalculatingAddsNoDuplicates) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    queue.calculate_new_queue();
    EXPECT_EQ(queue.entries().size(), 1u);
    // Later the next occurrence is tomorrow's; today's passed one stays.
    set_now("2026-03-07 09:00:00");
    queue.calculate_new_queue();
    queue.calculate_new_queue();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 08:00:00 #0", "2026-03-08 08:00:00 #0"}));
}

TEST_F(AlarmQueueTest, RuleLessAndPastAlarmsAreNotQueued) {
    alarms.emplace_back();
    alarms.push_back(make_alarm(periodicity_once, "2026-03-06 00:00:00", 8, 0));
    alarms.push_back(make_alarm(periodicity_once, "2026-03-08 00:00:00", 8, 0));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-08 08:00:00 #2"}));
}

TEST_F(AlarmQueueTest, RingingAlarmIsNeverRegistered) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"daily"));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    set_now("2026-03-07 08:00:10");
    EXPECT_EQ(queue.next_missed(), 0);
    // Its own next occurrence waits until it is dismissed or snoozed.
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 08:00:00 #0", "2026-03-08 08:00:00 #0"}));
    EXPECT_EQ(registered(), "2026-03-07 08:00:00");
    TodayState ringing = state();
    EXPECT_FALSE(ringing.has_next);
    EXPECT_EQ(ringing.unviewed, 2);
    queue.dismiss();
    EXPECT_EQ(registered(), "2026-03-08 08:00:00");
    EXPECT_EQ(state().unviewed, 0);
}

TEST_F(AlarmQueueTest, SnoozeMovesTheRingingEntry) {
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 12, 5, L"call"));
    set_now("2026-03-07 11:00:00");
    queue.reset();
    plat::SystemTime with_ms = at("2026-03-07 12:00:30").system_time();
    with_ms.milliseconds = 700;
    now.set_system_time(with_ms);
    EXPECT_EQ(queue.next_missed(), 0);
    EXPECT_EQ(queue.hide_to_repeat(10), 1);
    EXPECT_EQ(queue.reserved(), -1);
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 12:05:00 #1", "2026-03-07 12:10:30 #0"}));
    EXPECT_EQ(registered(), "2026-03-07 12:05:00");
    // Once the other one has rung, the snoozed entry is next, shown at its snooze time.
    set_now("2026-03-07 12:06:00");
    EXPECT_EQ(queue.next_missed(), 1);
    queue.dismiss();
    EXPECT_EQ(registered(), "2026-03-07 12:10:30");
    TodayState snoozed = state();
    EXPECT_EQ(snoozed.name, L"lunch");
    EXPECT_EQ(snoozed.time, L"12 : 10");
    EXPECT_EQ(alarms[0].hour(), 12);
    EXPECT_EQ(alarms[0].minute(), 0);
}

TEST_F(AlarmQueueTest, SnoozeOrDismissWithoutReservedEntry) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    set_now("2026-03-07 07:00:00");
    EXPECT_EQ(queue.hide_to_repeat(10), 1);
    EXPECT_TRUE(queue.entries().empty());
    EXPECT_EQ(queue.dismiss(), 1);
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 08:00:00 #0"}));
    EXPECT_EQ(registered(), "2026-03-07 08:00:00");
}

TEST_F(AlarmQueueTest, StartUpFillFromEarlierTimeFindsAJustMissedAlarm) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    set_now("2026-03-07 08:00:40");
    queue.fill_from(at("2026-03-07 07:58:40"));
    EXPECT_EQ(queue.next_missed(), 0);
    EXPECT_EQ(registered(), "2026-03-08 08:00:00");

    // A plain reset at the same moment has nothing to show.
    AlarmQueue plain(alarms, [this] { return now; });
    plain.reset();
    EXPECT_EQ(plain.next_missed(), -1);
}

TEST_F(AlarmQueueTest, StartUpFillAcrossMidnight) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 23, 59));
    set_now("2026-03-08 00:00:30");
    queue.fill_from(at("2026-03-07 23:58:30"));
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 23:59:00 #0", "2026-03-08 23:59:00 #0"}));
    EXPECT_EQ(queue.has_missed_alarm(), 0);
}

TEST_F(AlarmQueueTest, RemovedAlarmMovesTheReservedIndex) {
    for (int hour : {8, 9, 10})
        alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", hour, 0));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    set_now("2026-03-07 09:30:00");
    ASSERT_EQ(queue.next_missed(), 1);
    alarms.erase(alarms.begin());
    queue.alarm_removed(0);
    EXPECT_EQ(queue.reserved(), 0);
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 09:00:00 #0", "2026-03-07 10:00:00 #1"}));
    alarms.erase(alarms.begin());
    queue.alarm_removed(0);
    EXPECT_EQ(queue.reserved(), -1);
    queue.alarm_removed(5);
    EXPECT_EQ(queue.reserved(), -1);
}

TEST_F(AlarmQueueTest, StateShowsTheScheduledAlarm) {
    Alarm alarm = make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 5, L"Früh");
    alarm.set_events({true, true, false});
    alarms.push_back(alarm);
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 6, 0));
    set_now("2026-03-07 05:00:00");
    queue.reset();
    set_now("2026-03-07 07:00:00");
    queue.calculate_new_queue();
    TodayState written = state();
    EXPECT_TRUE(written.has_next);
    EXPECT_EQ(written.name, L"Früh");
    EXPECT_EQ(written.time, L"08 : 05");
    EXPECT_EQ(written.action, 6);
    EXPECT_EQ(written.unviewed, 1);
}

TEST_F(AlarmQueueTest, EqualTimesKeepTheirInsertionOrder) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"first"));
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"second"));
    set_now("2026-03-07 07:00:00");
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 08:00:00 #0", "2026-03-07 08:00:00 #1"}));
    EXPECT_EQ(state().name, L"first");
    // The later inserted of two equal entries is the latest missed one.
    set_now("2026-03-07 08:01:00");
    EXPECT_EQ(queue.next_missed(), 1);
    queue.dismiss();
    EXPECT_EQ(queue.next_missed(), 0);
}

TEST_F(AlarmQueueTest, SnoozeSurvivesAChangeOfTheListUntilItRingsOrItsAlarmGoes) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 18, 0, L"tea"));
    set_now("2026-03-07 11:00:00");
    queue.reset();
    set_now("2026-03-07 12:00:30");
    ASSERT_EQ(queue.next_missed(), 0);
    queue.hide_to_repeat(10);

    // Another alarm is edited before the snooze rings: the snooze stays scheduled.
    set_now("2026-03-07 12:03:00");
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 20, 0, L"news"));
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 12:10:30 #0", "2026-03-07 18:00:00 #1", "2026-03-07 20:00:00 #2",
                                    "2026-03-08 12:00:00 #0"}));
    EXPECT_EQ(registered(), "2026-03-07 12:10:30");

    // Rung and dismissed, it does not come back with the next change.
    set_now("2026-03-07 12:11:00");
    ASSERT_EQ(queue.next_missed(), 0);
    queue.dismiss();
    queue.reset();
    EXPECT_EQ(queue.has_missed_alarm(), -1);
    EXPECT_TRUE(queue.snoozes().empty());

    // A snooze of the second alarm follows its index when the first is deleted, and goes with its own alarm.
    set_now("2026-03-07 18:00:10");
    ASSERT_EQ(queue.next_missed(), 1);
    queue.hide_to_repeat(5);
    alarms.erase(alarms.begin());
    queue.alarm_removed(0);
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 18:05:10 #0", "2026-03-07 20:00:00 #1", "2026-03-08 18:00:00 #0"}));
    alarms.erase(alarms.begin());
    queue.alarm_removed(0);
    queue.reset();
    EXPECT_EQ(entry_texts(), (Texts{"2026-03-07 20:00:00 #0"}));
}

TEST_F(AlarmQueueTest, PassedSnoozeIsNotKeptByAReset) {
    alarms.push_back(make_alarm(periodicity_once, "2026-03-07 00:00:00", 12, 0));
    set_now("2026-03-07 11:00:00");
    queue.reset();
    set_now("2026-03-07 12:00:00");
    ASSERT_EQ(queue.next_missed(), 0);
    queue.hide_to_repeat(5);
    set_now("2026-03-07 12:06:00");
    queue.reset();
    EXPECT_TRUE(queue.entries().empty());
    EXPECT_TRUE(queue.snoozes().empty());
}

// The program restarts (a logout, a crash, "close") between a snooze and its time.
TEST_F(AlarmQueueTest, SnoozesComeBackFromTheSnoozeFileAtTheStartUpFillUntilTheyAreDismissed) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 18, 0, L"tea"));
    {
        AlarmQueue before = keeping_snoozes();
        set_now("2026-03-07 11:00:00");
        before.reset();
        EXPECT_FALSE(snooze_file_exists());
        set_now("2026-03-07 12:00:30");
        ASSERT_EQ(before.next_missed(), 0);
        before.hide_to_repeat(10);
        EXPECT_TRUE(snooze_file_exists());
    }
    set_now("2026-03-07 12:05:00");
    AlarmQueue after = keeping_snoozes();
    for (int fill = 0; fill < 2; ++fill) {
        after.fill_from(at("2026-03-07 12:03:00"));
        EXPECT_EQ(entry_texts(after), (Texts{"2026-03-07 12:10:30 #0", "2026-03-07 18:00:00 #1", "2026-03-08 12:00:00 #0"}));
        EXPECT_EQ(registered(), "2026-03-07 12:10:30");
    }
    // A start right after the snooze's time (the device woke late) still shows it as missed.
    set_now("2026-03-07 12:11:00");
    AlarmQueue late = keeping_snoozes();
    late.fill_from(at("2026-03-07 12:09:00"));
    EXPECT_EQ(late.next_missed(), 0);
    late.dismiss();
    EXPECT_FALSE(snooze_file_exists());
    AlarmQueue again = keeping_snoozes();
    again.fill_from(at("2026-03-07 12:09:00"));
    EXPECT_EQ(again.has_missed_alarm(), -1);
}

// One line for each kind of snooze that no longer fits its alarm, however many there are. A
// number too long for an index names no alarm: it does not wrap round to alarm 0.
TEST_F(AlarmQueueTest, SnoozesThatNoLongerFitTheirAlarmsAreIgnoredWithOneLineForEachKind) {
    testing_support::LogCapture log;
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 18, 0, L"tea"));
    write_snoozes(snooze("2026 03 07 12 10 30", "0", "lunch", "12 0") +
                  snooze("2026 03 07 11 00 00", "1", "tea", "18 0") +          // long past
                  snooze("2026 03 07 10 00 00", "1", "tea", "18 0") +          // long past
                  snooze("2026 03 07 12 20 00", "1", "coffee", "18 0") +       // the alarm has another subject
                  snooze("2026 03 07 12 20 00", "0", "lunch", "12 30") +       // or another time
                  snooze("2026 03 07 12 20 00", "2", "lunch", "12 0") +        // no such alarm
                  snooze("2026 03 07 12 20 00", "4294967296", "lunch", "12 0") +
                  snooze("2026 03 07 12 20 00", "-4294967295", "lunch", "12 0"));
    set_now("2026-03-07 12:05:00");
    AlarmQueue restarted = keeping_snoozes();
    restarted.fill_from(at("2026-03-07 12:03:00"));
    EXPECT_EQ(restarted.snoozes().size(), 1u);
    EXPECT_EQ(registered(), "2026-03-07 12:10:30");
    EXPECT_EQ(count_of(log.text(), L"; they are ignored\n"), 3);
    EXPECT_EQ(count_of(log.text(), L": 2 of 8 snoozes are long past (the first is element 1)"), 1);
    EXPECT_EQ(count_of(log.text(), L": 2 of 8 snoozes belong to an alarm that changed (the first is element 3)"), 1);
    EXPECT_EQ(count_of(log.text(), L": 3 of 8 snoozes name no alarm (the first is element 5)"), 1);
    // Nothing in it was damaged: it is rewritten with the snooze that fits.
    EXPECT_FALSE(std::filesystem::exists(alarm_test::root_file("snooze.ini.bad")));
    EXPECT_TRUE(snooze_file_holds("lunch"));
}

// A snooze file the program cannot read, or that holds anything it cannot make out, is the user's
// snoozes all the same: it is kept aside beside the copies kept before, with one log line that
// says why, and the snoozes that can be read still ring.
TEST_F(AlarmQueueTest, AnUnreadableOrDamagedSnoozeFileIsKeptAsideWithOneLine) {
    testing_support::LogCapture log;
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    set_now("2026-03-07 12:05:00");
    const auto restart = [&] {
        AlarmQueue restarted = keeping_snoozes();
        restarted.fill_from(at("2026-03-07 12:03:00"));
        return restarted.snoozes().size();
    };
    const std::string good = snooze("2026 03 07 12 10 30", "0", "lunch", "12 0");
    std::string damaged = good;
    for (int i = 0; i < 10000; ++i)
        damaged += snooze("2026 03 07 12 99 30", "0", "lunch", "12 0");
    write_snoozes(damaged);
    const std::string damaged_bytes = read_root("snooze.ini");
    EXPECT_EQ(restart(), 1u);
    EXPECT_EQ(count_of(log.text(), L"\\snooze.ini"), 1);
    EXPECT_EQ(count_of(log.text(), L"snooze file \\snooze.ini is damaged: 10000 of 10001 snoozes cannot be read (the "
                                   L"first is element 1); kept as snooze.ini.bad\n"), 1);
    EXPECT_EQ(read_root("snooze.ini.bad"), damaged_bytes);
    EXPECT_TRUE(snooze_file_holds("lunch"));

    // NUL bytes after the text, as a crash in the middle of a write may leave them.
    std::ofstream(alarm_test::root_file("snooze.ini"), std::ios::binary) << "<Snoozes>" << good << "</Snoozes>"
                                                                          << std::string(64, '\0');
    EXPECT_EQ(restart(), 0u);
    EXPECT_EQ(count_of(log.text(), L"is damaged: it holds no snooze list; kept as snooze.ini.bad.2\n"), 1);
    EXPECT_EQ(read_root("snooze.ini.bad.2").size(), 64 + 9 + good.size() + 10);

    // One the program may not read (here a folder in its place; a file without read permission
    // takes the same way).
    std::filesystem::create_directories(alarm_test::root_file("snooze.ini/inside"));
    EXPECT_EQ(restart(), 0u);
    EXPECT_EQ(count_of(log.text(), L"snooze file \\snooze.ini cannot be read (error "), 1);
    EXPECT_EQ(count_of(log.text(), L"); kept as snooze.ini.bad.3\n"), 1);
    EXPECT_TRUE(std::filesystem::is_directory(alarm_test::root_file("snooze.ini.bad.3/inside")));
    EXPECT_EQ(count_of(log.text(), L"snooze file"), 3);

    // One that cannot be moved aside either stays as it is, and is never written over.
    for (int n = 4; n <= 99; ++n)
        std::ofstream(alarm_test::root_file("snooze.ini.bad." + std::to_string(n))) << n;
    std::filesystem::create_directories(alarm_test::root_file("snooze.ini/inside"));
    AlarmQueue stuck = keeping_snoozes();
    stuck.fill_from(at("2026-03-07 12:03:00"));
    EXPECT_EQ(count_of(log.text(), L"snooze file \\snooze.ini cannot be read (error "), 2);
    EXPECT_EQ(count_of(log.text(), L") and stays as it is: snoozes are not saved\n"), 1);
    set_now("2026-03-08 12:00:40");
    ASSERT_EQ(stuck.next_missed(), 0);
    stuck.hide_to_repeat(5);
    EXPECT_TRUE(std::filesystem::is_directory(alarm_test::root_file("snooze.ini/inside")));
    EXPECT_EQ(count_of(log.text(), L"is not saved"), 0);
}

// A write of the snooze file that fails (a full disk, a folder in its place) is tried again by
// the next recalculation: a restart after it still finds the snooze.
TEST_F(AlarmQueueTest, ASnoozeThatCouldNotBeSavedIsWrittenAtTheNextRecalculation) {
    testing_support::LogCapture log;
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    AlarmQueue before = keeping_snoozes();
    set_now("2026-03-07 11:00:00");
    before.reset();
    set_now("2026-03-07 12:00:30");
    ASSERT_EQ(before.next_missed(), 0);
    std::filesystem::create_directories(alarm_test::root_file("snooze.ini/inside"));
    before.hide_to_repeat(10);
    EXPECT_EQ(count_of(log.text(), L"snooze file \\snooze.ini is not saved (error "), 1);
    std::filesystem::remove_all(alarm_test::root_file("snooze.ini"));
    before.calculate_new_queue();
    EXPECT_TRUE(snooze_file_holds("lunch"));
}

// A snooze belongs to the day of the occurrence it snoozes, also when it rings after midnight,
// and when it is snoozed again; the snooze file keeps that day over a restart. A file of an
// earlier release, without it, takes the snooze's own day.
TEST_F(AlarmQueueTest, ASnoozePastMidnightBelongsToTheDayOfItsOccurrence) {
    alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 23, 58, L"late"));
    const AlarmPeriodicity<3> own_day(2026, 3, 7), next_day(2026, 3, 8);
    {
        AlarmQueue before = keeping_snoozes();
        set_now("2026-03-07 23:00:00");
        before.reset();
        set_now("2026-03-07 23:58:30");
        ASSERT_EQ(before.next_missed(), 0);
        before.hide_to_repeat(10);
        set_now("2026-03-08 00:08:30");
        ASSERT_EQ(before.next_missed(), 0);
        before.hide_to_repeat(5);
    }
    set_now("2026-03-08 00:10:00");
    AlarmQueue after = keeping_snoozes();
    after.fill_from(at("2026-03-08 00:08:00"));
    ASSERT_EQ(after.snoozes().size(), 1u);
    EXPECT_EQ(text(after.snoozes().begin()->first), "2026-03-08 00:13:30");
    after.forget_snoozes(0, &next_day);
    EXPECT_EQ(after.snoozes().size(), 1u);
    after.forget_snoozes(0, &own_day);
    EXPECT_TRUE(after.snoozes().empty());

    write_snoozes(snooze("2026 03 08 00 13 30", "0", "late", "23 58"));
    AlarmQueue earlier_release = keeping_snoozes();
    earlier_release.fill_from(at("2026-03-08 00:08:00"));
    earlier_release.forget_snoozes(0, &own_day);
    EXPECT_EQ(earlier_release.snoozes().size(), 1u);
    earlier_release.forget_snoozes(0, &next_day);
    EXPECT_TRUE(earlier_release.snoozes().empty());
}

TEST_F(AlarmQueueTest, RecalculatingALongListCostsInProportionToItsLength) {
    set_now("2026-03-07 07:00:00");
    // The processor time of this thread (the work, whatever else the machine does) for one
    // recalculation of count alarms at distinct minutes, the least of three.
    const auto work_ms = [&](int count) {
        alarms.clear();
        for (int i = 0; i < count; ++i)
            alarms.push_back(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", i / 60 % 24, i % 60));
        double least = 1e9;
        for (int round = 0; round < 3; ++round) {
            timespec start{}, end{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
            queue.reset();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
            least = std::min(least, (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6);
        }
        EXPECT_EQ(queue.entries().size(), size_t(count));
        return least;
    };
    const double short_list = work_ms(2000);
    const double long_list = work_ms(16000);
    // Eight times the alarms: about eight times the work; a scan of the queue per alarm made it 64.
    EXPECT_LT(long_list, 14 * short_list) << short_list << " ms for 2,000 alarms, " << long_list << " ms for 16,000";
}
