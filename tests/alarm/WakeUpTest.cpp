/*
 * Covers the wake-up registrations and the service that fires them. It tests registering,
 * replacing, reading, listing and cancelling by program path, and the calendar's limits on times.
 * It checks that damaged files, CR LF files, temporary files and FIFOs in the registration folder
 * are handled. It also tests the service: firing, waiting for a replaced time, allowing one
 * service per root, and ending once nothing is left. The helpers turn text times into SystemTime
 * fields, give a registration back as text, install an executable shell script at the registered
 * program's path, and poll for that script's output or for the service status.
 */
#include "AlarmTestSupport.h"
#include "EndsInTime.h"

#include "plat/Clock.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using alarm_test::at;
using alarm_test::root_file;

namespace {

// install_stub writes a script at the same path under the test root, and the service starts it
// when a registration for this path fires.
const std::wstring program = L"\\Program Files\\Chimely\\Bellcue.exe";

// Goes through at() so that a test can pass wall-clock text straight to register_wake_up, or
// change single fields first, as the April 31 case does.
plat::SystemTime fields(const char* text) { return at(text).system_time(); }

// Returns the registered time as "YYYY-MM-DD hh:mm:ss", or "none" when read_wake_up finds nothing,
// so that one EXPECT_EQ covers both a time and its absence.
std::string registered(const std::wstring& name) {
    plat::SystemTime time;
    return plat::read_wake_up(name, time) ? plat::format_local_time(time) : "none";
}

// A stand-in for the program: appends its arguments and clock to started.txt.
void install_stub() {
    std::string path = root_file("Program Files/Chimely/Bellcue.exe");
    // Each start appends one line made of the arguments and CHIMELY_NOW to started.txt under
    // CHIMELY_ROOT. Appending means that a second start shows up as a second line instead of
    // replacing the first.
    std::ofstream(path) << "#!/bin/sh\necho \"$* $CHIMELY_NOW\" >> \"$CHIMELY_ROOT/started.txt\"\n";
    // Mode 0755 makes the script executable. Without it nothing could run it, and started_lines
    // would wait out its full limit.
    chmod(path.c_str(), 0755);
}

// Waits up to 20 s, which only a start that never comes takes, for the stub's lines.
std::string started_lines(int expected_lines) {
    // Re-reads the whole file on each pass because the script may still be appending. A missing
    // file gives an empty text, not an error.
    std::string text;
    for (int i = 0; i < 400; ++i) {
        std::ifstream in(root_file("started.txt"));
        std::stringstream bytes;
        bytes << in.rdbuf();
        text = bytes.str();
        // Counts newline characters, one per start. 400 passes of 50 ms make the 20 s limit, and
        // on timeout whatever was read is returned so that the failing EXPECT shows it.
        if (std::count(text.begin(), text.end(), '\n') >= expected_lines)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return text;
}

// Waits up to ten seconds for a service to hold this root's lock.
bool service_serves_root() {
    // 1000 passes of 10 ms make the ten seconds. A status that starts with "service: running" is
    // the only sign accepted.
    for (int i = 0; i < 1000; ++i) {
        if (plat::wake_up_service_status().starts_with("service: running"))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WakeUpTest : public testing::Test {
protected:
    // Clears the waker program so that registrations in these tests start nothing.
    // StartedProgramLearnsTheDueTime sets one to show that register_wake_up would start it.
    void SetUp() override { plat::set_waker_program(""); }
    // Drops the fake clock and CHIMELY_NOW so that neither a frozen time nor the script's clock
    // carries into the next test.
    void TearDown() override {
        plat::clear_fake_clock();
        unsetenv("CHIMELY_NOW");
    }
};

} // namespace

// Registrations are keyed by program path without regard to case. The upper-case path replaces the
// first entry, and the list then shows the upper-case spelling. Cancelling twice returns true and
// then false.
TEST_F(WakeUpTest, RegistrationIsReplacedReadAndCancelled) {
    EXPECT_EQ(registered(program), "none");
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:00")));
    // Same path with different case and a later time: the earlier 08:00 registration is replaced,
    // not joined.
    ASSERT_TRUE(plat::register_wake_up(L"\\PROGRAM FILES\\chimely\\bellcue.exe", fields("2026-03-07 09:30:00")));
    EXPECT_EQ(registered(program), "2026-03-07 09:30:00");
    ASSERT_TRUE(plat::register_wake_up(L"\\other", fields("2026-03-07 07:00:00")));
    // Two entries, not three, confirm the replacement, and the list puts "\\other" before the
    // upper-case path.
    auto all = plat::list_wake_ups();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].program, L"\\other");
    EXPECT_EQ(all[1].program, L"\\PROGRAM FILES\\chimely\\bellcue.exe");
    EXPECT_TRUE(plat::cancel_wake_up(program));
    EXPECT_FALSE(plat::cancel_wake_up(program));
    EXPECT_EQ(registered(program), "none");
}

// Rejects April 31, an empty program path, February 29 of a year that is not a leap year, a
// one-digit hour and a trailing space. The 2024 leap day is accepted.
TEST_F(WakeUpTest, RefusesTimesTheCalendarLacks) {
    plat::SystemTime bad = fields("2026-03-07 08:00:00");
    bad.day = 31;
    bad.month = 4;
    EXPECT_FALSE(plat::register_wake_up(program, bad));
    EXPECT_FALSE(plat::register_wake_up(L"", fields("2026-03-07 08:00:00")));
    plat::SystemTime parsed;
    EXPECT_FALSE(plat::parse_local_time("2026-02-29 08:00:00", parsed));
    EXPECT_FALSE(plat::parse_local_time("2026-03-07 8:00:00", parsed));
    EXPECT_FALSE(plat::parse_local_time("2026-03-07 08:00:00 ", parsed));
    EXPECT_TRUE(plat::parse_local_time("2024-02-29 23:59:59", parsed));
    // The calendar ends in 30827; a registration may name any of its years, and none beyond.
    ASSERT_TRUE(plat::parse_local_time("30827-12-31 23:59:59", parsed));
    // The calendar's last second registers and reads back unchanged. The cancel after it keeps
    // this far date out of later tests.
    ASSERT_TRUE(plat::register_wake_up(program, parsed));
    EXPECT_EQ(registered(program), "30827-12-31 23:59:59");
    plat::cancel_wake_up(program);
    // One second past the end of the calendar, and a five-digit year well beyond it, both fail to
    // parse.
    EXPECT_FALSE(plat::parse_local_time("30828-01-01 00:00:00", parsed));
    EXPECT_FALSE(plat::parse_local_time("70000-01-01 00:00:00", parsed));
}

// Overwrites every file in the folder with a time in month 13, so the single registration becomes
// unreadable.
TEST_F(WakeUpTest, DamagedRegistrationFileIsIgnored) {
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:00")));
    for (const auto& entry : std::filesystem::directory_iterator(plat::wake_up_folder()))
        std::ofstream(entry.path()) << "2026-13-07 08:00:00\n";
    // An unreadable file counts as no registration, both for reading and for listing.
    EXPECT_EQ(registered(program), "none");
    EXPECT_TRUE(plat::list_wake_ups().empty());
}

// Written by an editor that ends lines with CR LF.
TEST_F(WakeUpTest, RegistrationWithCrLfLinesIsReadAsAnyOther) {
    // Created here because no registration has made the folder yet in this test. The file name is
    // not one that register_wake_up derives from the program.
    std::filesystem::create_directories(plat::wake_up_folder());
    std::ofstream(plat::wake_up_folder() + "/edited.wakeup") << "2026-03-07 07:59:00\r\n" << plat::to_utf8(program) << "\r\n";
    const auto all = plat::list_wake_ups();
    ASSERT_EQ(all.size(), 1u);
    // The trailing CR is dropped from both the time and the program line.
    EXPECT_EQ(plat::format_local_time(all[0].time), "2026-03-07 07:59:00");
    EXPECT_EQ(all[0].program, program);
    // Removed so that later listings start empty.
    std::filesystem::remove(plat::wake_up_folder() + "/edited.wakeup");
}

// A registration is written through a temporary file; one left by a writer that was killed is
// removed by the next registration, one of a writer still running is not.
TEST_F(WakeUpTest, NextRegistrationRemovesTheTemporaryFileOfAKilledWriter) {
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:00")));
    // One registration gives exactly one file, and that file's path is the base for the temporary
    // names below.
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(plat::wake_up_folder()), {}), 1);
    const std::string file = std::filesystem::directory_iterator(plat::wake_up_folder())->path().string();
    // The child exits at once and is reaped, so its pid names a writer that no longer runs. The
    // live name uses this test's own pid, which still runs.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);
    const std::string dead = file + ".tmp-" + std::to_string(gone) + "-1";
    const std::string live = file + ".tmp-" + std::to_string(getpid()) + "-999999";
    // Both hold a cut-off time, so either would be damaged if it were read as a registration.
    std::ofstream(dead) << "2026-03";
    std::ofstream(live) << "2026-03";
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 09:00:00")));
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(registered(program), "2026-03-07 09:00:00");
    // Still one entry: the live temporary file is never listed as a registration.
    EXPECT_EQ(plat::list_wake_ups().size(), 1u);
    std::filesystem::remove(live);
    plat::cancel_wake_up(program);
}

// A FIFO opened for reading waits for a writer. The listing has to end within ends_in_time's limit
// and count only the real registration.
TEST_F(WakeUpTest, AFifoInPlaceOfARegistrationIsPassedOverAtOnce) {
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:00")));
    const std::string fifo = (std::filesystem::path(plat::wake_up_folder()) / "fifo.wakeup").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    size_t listed = 0;
    EXPECT_TRUE(testing_support::ends_in_time([&] { listed = plat::list_wake_ups().size(); }, fifo));
    EXPECT_EQ(listed, 1u);
    std::filesystem::remove(fifo);
    plat::cancel_wake_up(program);
}

TEST_F(WakeUpTest, ServiceFiresAPastRegistrationAtOnceAndEnds) {
    install_stub();
    // The clock reads 08:00, so the 07:59 registration is already past and fires at once.
    plat::set_fake_clock(fields("2026-03-07 08:00:00"), false);
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 07:59:00")));
    // The service returns 0 after firing, because nothing is left to wait for.
    EXPECT_EQ(plat::run_wake_up_service(), 0);
    // The script gets the AppRunAtTime argument and a clock of 08:00, not 07:59. The fired
    // registration is removed.
    EXPECT_EQ(started_lines(1), "AppRunAtTime 2026-03-07 08:00:00\n");
    EXPECT_TRUE(plat::list_wake_ups().empty());
}

TEST_F(WakeUpTest, ServiceWaitsForTheReplacedTime) {
    install_stub();
    // As if started with CHIMELY_NOW: the program it starts continues that clock.
    setenv("CHIMELY_NOW", "2026-03-07 08:00:00", 1);
    // true here, unlike the frozen clock of the test before, lets the fake time move on from 08:00
    // so the wait can end.
    plat::set_fake_clock(fields("2026-03-07 08:00:00"), true);
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:01")));
    // The replaced 08:00:01 would fire after about one second. At least 1.5 s measured on the
    // steady clock shows that the service waited for 08:00:02 instead.
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 08:00:02")));
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::run_wake_up_service(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500));
    std::string lines = started_lines(1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    // Only the prefix is checked, because the script's clock reading depends on the moment it
    // started.
    EXPECT_EQ(lines.rfind("AppRunAtTime 2026-03-07 08:00:0", 0), 0u) << lines;
}

TEST_F(WakeUpTest, OnlyOneServicePerRootAndItEndsWhenNothingIsLeft) {
    // A 2030 time keeps a serving service waiting, so the first one stays alive until the
    // registration is cancelled.
    ASSERT_TRUE(plat::register_wake_up(program, fields("2030-01-01 08:00:00")));
    pid_t first = fork();
    ASSERT_GE(first, 0);
    // The child exits with the service's return code, so waitpid below can tell a normal end from
    // a kill.
    if (first == 0)
        _exit(plat::run_wake_up_service());
    // Once the first service holds its lock, a second one leaves at once
    // (serving, it would wait for 2030) and leaves the registration.
    if (!service_serves_root()) {
        // Killed and reaped before FAIL so that no service outlives the test.
        kill(first, SIGKILL);
        waitpid(first, nullptr, 0);
        FAIL() << "the first service took no lock";
    }
    EXPECT_EQ(plat::run_wake_up_service(), 0);
    // The second service left without firing or removing anything.
    EXPECT_EQ(registered(program), "2030-01-01 08:00:00");

    // Cancelling leaves nothing registered, so the first service has to end. Up to 400 polls of 50
    // ms with WNOHANG wait for it, and status stays -1 if it never exits.
    ASSERT_TRUE(plat::cancel_wake_up(program));
    int status = -1;
    for (int i = 0; i < 400 && waitpid(first, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(WIFEXITED(status)) << "the service did not end";
    if (!WIFEXITED(status)) {
        // A service that did not end is killed and reaped so that it cannot touch later tests.
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
    }
}

TEST_F(WakeUpTest, StrayRegistrationFileFiresAndDoesNotKeepTheServiceAlive) {
    // A registration file under a name of its own (copied or edited by hand)
    // fires like any other and is removed, so the service can end.
    install_stub();
    plat::set_fake_clock(fields("2026-03-07 08:00:00"), false);
    std::filesystem::create_directories(plat::wake_up_folder());
    // The file holds the time line and then the program line, with nothing tying its name to the
    // program.
    std::ofstream(plat::wake_up_folder() + "/copy.wakeup") << "2026-03-07 07:59:00\n"
                                                           << plat::to_utf8(program) << "\n";
    // Runs in a child so that the test can wait for the end with a time limit instead of blocking
    // on run_wake_up_service.
    pid_t service = fork();
    ASSERT_GE(service, 0);
    if (service == 0)
        _exit(plat::run_wake_up_service());
    int status = -1;
    for (int i = 0; i < 400 && waitpid(service, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(WIFEXITED(status)) << "the service did not end";
    if (!WIFEXITED(status)) {
        kill(service, SIGKILL);
        waitpid(service, &status, 0);
    }
    EXPECT_EQ(started_lines(1), "AppRunAtTime 2026-03-07 08:00:00\n");
    EXPECT_TRUE(plat::list_wake_ups().empty());
}

TEST_F(WakeUpTest, StartedProgramLearnsTheDueTimeAndNothingElseInheritsIt) {
    std::string stub = root_file("Program Files/Chimely/Bellcue.exe");
    // The script prints its arguments and CHIMELY_WAKE_DUE in brackets, so an empty due time shows
    // as "[]".
    std::ofstream(stub) << "#!/bin/sh\necho \"$* [$CHIMELY_WAKE_DUE]\" >> \"$CHIMELY_ROOT/started.txt\"\n";
    chmod(stub.c_str(), 0755);
    // This process was itself started for an earlier registration.
    setenv("CHIMELY_WAKE_DUE", "2026-03-06 06:00:00", 1);
    // wake_up_due_time reads CHIMELY_WAKE_DUE, as the value set just above shows.
    ASSERT_TRUE(plat::wake_up_due_time().has_value());
    EXPECT_EQ(plat::format_local_time(*plat::wake_up_due_time()), "2026-03-06 06:00:00");

    // Started late (the device was off at 07:15): the program gets 07:15, not this process's value.
    plat::set_fake_clock(fields("2026-03-07 08:00:00"), false);
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 07:15:00")));
    EXPECT_EQ(plat::run_wake_up_service(), 0);
    // The started program sees the registration's own time, 07:15, not the 08:00 clock or this
    // process's 06:00 value.
    EXPECT_EQ(started_lines(1), "AppRunAtTime [2026-03-07 07:15:00]\n");

    // The service that a registration starts does not inherit it.
    std::remove(root_file("started.txt").c_str());
    // With a waker program set, register_wake_up starts it. The script is used as the waker, and
    // it prints no arguments and an empty due time, " []".
    plat::set_waker_program(stub);
    ASSERT_TRUE(plat::register_wake_up(program, fields("2026-03-07 09:00:00")));
    EXPECT_EQ(started_lines(1), " []\n");
    unsetenv("CHIMELY_WAKE_DUE");
}

// Rejects an empty text, missing seconds, February 30 and a "T" separator. An unset variable gives
// no value either.
TEST_F(WakeUpTest, DueTimeMustBeAValidTime) {
    for (const char* bad : {"", "2026-03-07 07:15", "2026-02-30 07:15:00", "2026-03-07T07:15:00"}) {
        setenv("CHIMELY_WAKE_DUE", bad, 1);
        EXPECT_FALSE(plat::wake_up_due_time().has_value()) << bad;
    }
    unsetenv("CHIMELY_WAKE_DUE");
    EXPECT_FALSE(plat::wake_up_due_time().has_value());
}
