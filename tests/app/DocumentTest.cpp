/*
 * Covers the alarm Document: saving and reloading alarms.ini, moving unreadable or unreachable
 * files aside with a notice, and save failures. It also covers changing or removing whole series
 * and single days, how snoozes follow those edits, note-file names and deletion, the start-up fill
 * time taken from CHIMELY_WAKE_DUE, language settings and view notification. A Document writes the
 * file when it changes and again when it is destroyed. Tests therefore scope one in braces and
 * then build another or read the file to see what reached disk. The helpers build alarms in code
 * or as file text, and Notices turns listener notices into short strings.
 */
#include "ModelFixture.h"
#include "../skinner/LogCapture.h"

#include "app/Document.h"
#include "base/Registry.h"
#include "base/Xml.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

using model_fixture::at;
using model_fixture::ModelTest;
using model_fixture::text;

namespace {

// type is a periodicity code, and date sets the rule's start day, which the once rule uses as its
// only day.
Alarm make_alarm(int type, const char* date, int hour, int minute, const std::wstring& subject = L"") {
    Alarm alarm;
    alarm.set_periodicity(type, at(date));
    alarm.set_time(hour, minute);
    alarm.set_subject(subject);
    return alarm;
}

// Gives dates without zero padding, so {2026, 3, 8} becomes "2026-3-8".
std::vector<std::string> exception_texts(const Alarm& alarm) {
    std::vector<std::string> texts;
    for (const AlarmPeriodicity<3>& date : alarm.get_exceptions())
        texts.push_back(std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day));
    return texts;
}

using Texts = std::vector<std::string>;

// The model's notices about alarms.ini, as short texts.
struct Notices {
    void listen(Document& document) {
        // A kept_aside notice carries the name of the aside file, which tests compare with the
        // expected name.
        document.set_notice_listener([this](const Document::Notice& notice) {
            switch (notice.kind) {
            case Document::Notice::kept_aside: texts.push_back("kept " + plat::to_utf8(notice.file)); break;
            case Document::Notice::unsaved: texts.push_back("unsaved"); break;
            case Document::Notice::save_failed: texts.push_back("save failed"); break;
            }
        });
    }
    Texts texts;
};

class DocumentTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        set_now("2026-03-07 07:00:00");
    }
    // Folders in the place of alarm files, or a corrupt list, would spoil later tests of the process.
    void TearDown() override {
        clear_alarm_files();
        ModelTest::TearDown();
    }
    // The date is written as year, month and day separated by spaces, such as "2026 3 9", and
    // every alarm rings at 8:15.
    static std::string once_alarm_xml(const std::string& date, const std::string& subject) {
        return "<Alarm><AlarmType type=\"once\" additional=\"" + date + "\"/><Properties time=\"8 15\" subject=\"" +
               subject + "\" note=\"\"/><Events attention=\"true\" time=\"false\" pause=\"false\"/><Exeptions/></Alarm>";
    }
};

} // namespace

// The four alarms use types 0 to 3 in the order added, so after reloading each alarm's type equals
// its index.
TEST_F(DocumentTest, AlarmListSurvivesARestartWithEveryRuleAndItsExceptions) {
    {
        Document document;
        EXPECT_EQ(document.alarm_count(), 0);
        // The subject has characters outside ASCII, and the one below has the XML special
        // characters, so both must survive escaping.
        Alarm early = make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 6, 30, L"Fr\u00fch \u263c");
        early.add_exception({2026, 3, 8});
        early.add_exception({2026, 12, 24});
        Alarm weekly = make_alarm(periodicity_dayofweek, "2026-03-10 00:00:00", 7, 5, L"gym");
        weekly.set_note(L"%app_path%/2026 03 01 10 00 00");
        weekly.set_events({true, false, true});
        document.add_alarm(early);
        document.add_alarm(weekly);
        document.add_alarm(make_alarm(periodicity_dayofmonth, "2026-03-31 00:00:00", 0, 0, L"rent"));
        document.add_alarm(make_alarm(periodicity_once, "2026-04-01 00:00:00", 23, 59, L"<&\">"));
    }
    std::vector<Alarm> saved;
    {
        // Alarms read by an earlier reload serve as the reference for a second reload.
        Document first;
        saved = first.get_alarms();
    }
    Document document;
    ASSERT_EQ(document.alarm_count(), 4);
    for (int i = 0; i < 4; ++i) {
        const Alarm& alarm = document.alarm_vector_at(i);
        EXPECT_TRUE(alarm.get_periodicity()->equals(*saved[size_t(i)].get_periodicity())) << i;
        EXPECT_EQ(alarm.get_periodicity()->type(), i) << i;
    }
    const Alarm& early = document.alarm_vector_at(0);
    EXPECT_EQ(early.get_subject(), L"Fr\u00fch \u263c");
    EXPECT_EQ(exception_texts(early), (Texts{"2026-3-8", "2026-12-24"}));
    // The 8 March exception keeps the everyday alarm from occurring that day.
    EXPECT_FALSE(early.occurs_on(2026, 3, 8));
    const Alarm& weekly = document.alarm_vector_at(1);
    EXPECT_EQ(weekly.hour(), 7);
    EXPECT_EQ(weekly.minute(), 5);
    EXPECT_EQ(weekly.get_note(), L"%app_path%/2026 03 01 10 00 00");
    EXPECT_EQ(weekly.get_events(), (AlarmEvents{true, false, true}));
    EXPECT_TRUE(weekly.occurs_on(2026, 3, 17));
    EXPECT_TRUE(document.alarm_vector_at(2).occurs_on(2026, 5, 31));
    EXPECT_EQ(document.alarm_vector_at(3).get_subject(), L"<&\">");
    EXPECT_TRUE(document.alarm_vector_at(3).occurs_on(2026, 4, 1));
}

// Only <Alarm> elements become alarms, in file order. <Note>, a lower-case <alarm>, bare text and
// a comment are all dropped.
TEST_F(DocumentTest, OnlyAlarmElementsLoadInOrderAndExitRewritesTheFile) {
    write("alarms.ini", "<?xml version=\"1.0\"?><Alarms><Note/>" + once_alarm_xml("2026 3 9", "first") +
                            "<alarm/>text<!-- c -->" + "<Alarm><Properties time=\"9 0\" subject=\"no rule\"/></Alarm>" +
                            once_alarm_xml("2026 3 10", "second") + "</Alarms>");
    {
        Document document;
        ASSERT_EQ(document.alarm_count(), 3);
        EXPECT_EQ(document.alarm_vector_at(0).get_subject(), L"first");
        // An element without a rule stays in the list as it was read; it never rings.
        EXPECT_EQ(document.alarm_vector_at(1).get_subject(), L"no rule");
        EXPECT_EQ(document.alarm_vector_at(1).get_periodicity(), nullptr);
        EXPECT_EQ(document.alarm_vector_at(2).get_subject(), L"second");
    }
    // The destructor rewrote the file, losing the dropped elements but keeping the alarms.
    const std::string rewritten = read("alarms.ini");
    EXPECT_EQ(rewritten.find("<Note"), std::string::npos) << rewritten;
    EXPECT_EQ(rewritten.find("<alarm"), std::string::npos) << rewritten;
    EXPECT_NE(rewritten.find("second"), std::string::npos) << rewritten;
}

TEST_F(DocumentTest, UnreadableAlarmFileIsKeptAsideWholeAndTheUserIsToldOnce) {
    clear_alarm_files();
    // Each is kept beside the ones before it, never over them; every one but the last is XML
    // the parser takes, yet none is one alarm list.
    const std::string list = "<Alarms>" + once_alarm_xml("2026 3 9", "first") + "</Alarms>";
    // Six contents: not XML, another root element, two lists, a list followed by text, CDATA
    // before a list, and a cut-off list.
    const std::string bad[] = {"not xml at all \x01", "<Settings/>", list + "\n" + list, list + "\nstray text",
                               "<?xml version=\"1.0\"?>\n<![CDATA[x]]>" + list, list.substr(0, list.size() - 3)};
    for (size_t i = 0; i < std::size(bad); ++i) {
        // The first aside name is alarms.ini.bad, and case i takes .bad.(i+1), so the second is
        // .bad.2.
        const std::string kept = i == 0 ? "alarms.ini.bad" : "alarms.ini.bad." + std::to_string(i + 1);
        write("alarms.ini", bad[i]);
        Notices notices;
        {
            Document document;
            EXPECT_EQ(document.alarm_count(), 0) << i;
            // The file counts as writable once the bad copy has been moved aside.
            EXPECT_TRUE(document.alarms_writable()) << i;
            // The listener is attached only after loading, yet the kept-aside notice still reaches
            // it exactly once.
            notices.listen(document);
            document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"new"));
        }
        EXPECT_EQ(notices.texts, Texts{"kept " + kept}) << i;
        EXPECT_NE(read("alarms.ini").find("new"), std::string::npos) << i;
        // The aside copy is byte for byte what was written.
        EXPECT_EQ(read(kept), bad[i]) << i;
    }
    EXPECT_EQ(read("alarms.ini.bad"), bad[0]);
}

// alarms.ini kept in a synced folder behind a link: the list loads through it and saves go to
// that file, the link staying. A link that leads nowhere (its file gone, or a link to itself) is
// unreadable like any other alarms.ini: kept aside, and the user told.
TEST_F(DocumentTest, AlarmFileBehindALinkIsSavedThroughItAndALinkToNothingIsKeptAside) {
    namespace fs = std::filesystem;
    clear_alarm_files();
    write("synced/alarms.ini", "<Alarms>" + once_alarm_xml("2026 3 9", "linked") + "</Alarms>");
    // The relative target is resolved from the link's own folder.
    fs::create_symlink("synced/alarms.ini", app_file("alarms.ini"));
    {
        Document document;
        ASSERT_EQ(document.alarm_count(), 1);
        document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"new"));
    }
    EXPECT_TRUE(fs::is_symlink(app_file("alarms.ini")));
    const std::string saved = read("synced/alarms.ini");
    EXPECT_NE(saved.find("linked"), std::string::npos) << saved;
    EXPECT_NE(saved.find("new"), std::string::npos) << saved;

    // Two dangling links: one to a missing file and one to itself.
    for (const std::string to : {"synced/gone.ini", "alarms.ini"}) {
        clear_alarm_files();
        fs::create_symlink(to, app_file("alarms.ini"));
        Notices notices;
        {
            Document document;
            EXPECT_EQ(document.alarm_count(), 0) << to;
            notices.listen(document);
            document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"new"));
        }
        EXPECT_EQ(notices.texts, Texts{"kept alarms.ini.bad"}) << to;
        // The link itself is moved aside, so reading it gives back the original target, and
        // alarms.ini is written as a plain file.
        EXPECT_EQ(fs::read_symlink(app_file("alarms.ini.bad")), to);
        EXPECT_FALSE(fs::is_symlink(app_file("alarms.ini"))) << to;
        EXPECT_NE(read("alarms.ini").find("new"), std::string::npos) << to;
    }
    fs::remove_all(app_file("synced"));
}

TEST_F(DocumentTest, WithEveryAsideNameTakenTheOldestCopyMakesRoom) {
    clear_alarm_files();
    const auto now = std::filesystem::file_time_type::clock::now();
    // Fills all 99 aside names. Copy n is 100-n hours old, except .bad.40, which is 1000 hours old
    // and so the oldest.
    for (int n = 1; n <= 99; ++n) {
        const std::string name = n == 1 ? "alarms.ini.bad" : "alarms.ini.bad." + std::to_string(n);
        write(name, "kept " + std::to_string(n));
        // .bad.40 was kept longest ago.
        std::filesystem::last_write_time(app_file(name), now - std::chrono::hours(n == 40 ? 1000 : 100 - n));
    }
    // An unclosed root element cannot be read.
    write("alarms.ini", "<Alarms>");
    Notices notices;
    {
        Document document;
        EXPECT_TRUE(document.alarms_writable());
        notices.listen(document);
    }
    EXPECT_EQ(notices.texts, Texts{"kept alarms.ini.bad.40"});
    // Only the oldest copy is overwritten, and the others keep their contents.
    EXPECT_EQ(read("alarms.ini.bad.40"), "<Alarms>");
    EXPECT_EQ(read("alarms.ini.bad.41"), "kept 41");
    // The empty list is written on destruction as "<Alarms />".
    EXPECT_NE(read("alarms.ini").find("<Alarms />"), std::string::npos);
}

TEST_F(DocumentTest, AFileThatCannotBeKeptAsideIsNeverWrittenAndEverySaveSaysSo) {
    clear_alarm_files();
    // Folders in every aside name: nothing can be moved over them.
    for (int n = 1; n <= 99; ++n)
        write((n == 1 ? "alarms.ini.bad" : "alarms.ini.bad." + std::to_string(n)) + "/keep", "x");
    write("alarms.ini", "<Alarms");
    Notices notices;
    {
        Document document;
        EXPECT_FALSE(document.alarms_writable());
        notices.listen(document);
        document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
        document.remove_alarm(0, at("2026-03-07 00:00:00"), true);
        notices.texts.push_back("left");
        document.set_notice_listener({});
    }
    // Three "unsaved" notices arrive before "left". Clearing the listener first means that nothing
    // the destructor reports is recorded.
    EXPECT_EQ(notices.texts, (Texts{"unsaved", "unsaved", "unsaved", "left"}));
    // The unreadable original is left exactly as it was.
    EXPECT_EQ(read("alarms.ini"), "<Alarms");
    EXPECT_EQ(read("alarms.ini.bad/keep"), "x");
}

TEST_F(DocumentTest, ASaveThatFailsIsNeverTakenForDone) {
    clear_alarm_files();
    Notices notices;
    Document document;
    notices.listen(document);
    // A folder in alarms.ini's place: nothing can be renamed over it.
    write("alarms.ini/keep", "x");
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    EXPECT_EQ(notices.texts, Texts{"save failed"});
    EXPECT_EQ(read("alarms.ini/keep"), "x");
    // Cleared so that the destructor's save adds nothing to the recorded notices.
    document.set_notice_listener({});
}

// Changing the whole series takes the new rule and time but keeps the old series' exception dates.
// change_alarm returns 1 when it changes something.
TEST_F(DocumentTest, ChangingTheWholeSeriesKeepsItsSkippedDays) {
    Document document;
    Alarm series = make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 7, 0, L"work");
    series.add_exception({2026, 3, 10});
    document.add_alarm(series);
    // The editor hands over an alarm without exception dates.
    EXPECT_EQ(document.change_alarm(0, make_alarm(periodicity_dayofweek, "2026-03-10 00:00:00", 8, 0, L"work"), true),
              1);
    EXPECT_EQ(document.alarm_vector_at(0).hour(), 8);
    EXPECT_EQ(exception_texts(document.alarm_vector_at(0)), (Texts{"2026-3-10"}));
    EXPECT_FALSE(document.alarm_vector_at(0).occurs_on(2026, 3, 10));
    // A once alarm has no days to skip.
    document.change_alarm(0, make_alarm(periodicity_once, "2026-03-20 00:00:00", 8, 0), true);
    // Turning the alarm into a once alarm drops the carried exceptions.
    EXPECT_TRUE(document.alarm_vector_at(0).get_exceptions().empty());
    // Indexes outside the list change nothing.
    EXPECT_EQ(document.change_alarm(1, series, true), 0);
    EXPECT_EQ(document.change_alarm(-1, series, true), 0);
    EXPECT_EQ(document.alarm_count(), 1);
    EXPECT_EQ(document.alarm_vector_at(0).get_periodicity()->type(), periodicity_once);
}

// A single-day change records the given day as an exception of the series, appends the once alarm
// and returns 1.
TEST_F(DocumentTest, ChangingOneDaySkipsThatDayAndAddsAOnceAlarm) {
    Document document;
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 7, 0, L"work"));
    // Wednesday's alarm moves to Thursday 10:30.
    Alarm moved = make_alarm(periodicity_once, "2026-03-12 00:00:00", 10, 30, L"work");
    EXPECT_EQ(document.change_alarm(0, moved, false, at("2026-03-11 07:00:00")), 1);
    ASSERT_EQ(document.alarm_count(), 2);
    EXPECT_EQ(exception_texts(document.alarm_vector_at(0)), (Texts{"2026-3-11"}));
    EXPECT_TRUE(document.alarm_vector_at(0).occurs_on(2026, 3, 12));
    EXPECT_EQ(text(document.alarm_vector_at(1).next_time(at("2026-03-07 07:00:00"))), "2026-03-12 10:30:00");
    // Without a day given, the once alarm's own date is the one skipped.
    document.change_alarm(0, make_alarm(periodicity_once, "2026-03-13 00:00:00", 9, 0), false);
    EXPECT_EQ(exception_texts(document.alarm_vector_at(0)), (Texts{"2026-3-11", "2026-3-13"}));
    // A single-day change that is given an alarm other than a once alarm ends the process with
    // code 70 and the message shown.
    EXPECT_EXIT(document.change_alarm(0, make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 9, 0), false,
                                      at("2026-03-14 00:00:00")),
                testing::ExitedWithCode(70), "not compatible type");
}

TEST_F(DocumentTest, RemovingAnAlarmDeletesOnlyAnUnsharedNoteTheProgramRecorded) {
    // The first file's name has the generated-note form, and the second's does not.
    write("2026 03 01 10 00 00", "RIFF");
    write("chime.wav", "RIFF");
    Document document;
    Alarm first = make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0, L"first");
    first.set_note(L"%app_path%/2026 03 01 10 00 00");
    Alarm second = first;
    second.set_subject(L"second");
    // The second note names the same file with a backslash, so the file stays shared until both
    // alarms are gone.
    second.set_note(L"%app_path%\\2026 03 01 10 00 00");   // the same file, written otherwise
    Alarm own = make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 9, 0, L"own");
    own.set_note(L"%app_path%/chime.wav");
    document.add_alarm(first);
    document.add_alarm(second);
    document.add_alarm(own);

    // The first removal leaves the shared file, because the other alarm still names it.
    document.remove_alarm(0, {}, true);
    EXPECT_TRUE(exists("2026 03 01 10 00 00"));
    ASSERT_EQ(document.alarm_count(), 2);
    EXPECT_EQ(document.alarm_vector_at(0).get_subject(), L"second");
    document.remove_alarm(0, {}, true);
    // Once the last alarm naming the generated file is removed, the file is deleted.
    EXPECT_FALSE(exists("2026 03 01 10 00 00"));
    // A sound of the user's own is never deleted.
    document.remove_alarm(0, {}, true);
    EXPECT_TRUE(exists("chime.wav"));
    EXPECT_EQ(document.alarm_count(), 0);
}

// Removing with false adds the given day as an exception, keeps the alarm and returns 1.
TEST_F(DocumentTest, RemovingOneDayAddsItAsAnException) {
    Document document;
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 8, 0));
    EXPECT_EQ(document.remove_alarm(0, at("2026-03-10 08:00:00"), false), 1);
    EXPECT_EQ(document.alarm_count(), 1);
    EXPECT_FALSE(document.alarm_vector_at(0).occurs_on(2026, 3, 10));
    EXPECT_TRUE(document.alarm_vector_at(0).occurs_on(2026, 3, 11));
    // From 9 March at 09:00 the next ring skips the 10th and falls on the 11th at 08:00.
    EXPECT_EQ(text(document.alarm_vector_at(0).next_time(at("2026-03-09 09:00:00"))), "2026-03-11 08:00:00");
}

TEST_F(DocumentTest, SnoozeSurvivesAnEditAndFollowsARemoval) {
    Document document;
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 6, 0, L"early"));
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    set_now("2026-03-07 12:00:30");
    AlarmQueue& queue = document.get_queue();
    // At 12:00:30 the missed alarm is lunch, at index 1. A ten-minute snooze moves it to 12:10:30.
    ASSERT_EQ(queue.next_missed(), 1);
    queue.hide_to_repeat(10);
    set_now("2026-03-07 12:02:00");
    // Adding an alarm keeps the snooze entry at 12:10:30.
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 20, 0, L"news"));
    EXPECT_EQ(queue.entries().count(at("2026-03-07 12:10:30")), 1u);
    // Removing index 0 shifts lunch to index 0, and the snooze entry follows it.
    document.remove_alarm(0, {}, true);
    auto snooze = queue.entries().find(at("2026-03-07 12:10:30"));
    ASSERT_NE(snooze, queue.entries().end());
    EXPECT_EQ(snooze->second, 0);
    // A ringing alarm keeps its place when an earlier one goes.
    set_now("2026-03-07 12:11:00");
    // At 12:11 the snoozed lunch is due again, at index 0.
    ASSERT_EQ(queue.next_missed(), 0);
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 5, 0));
    document.remove_alarm(1, {}, true);
    // After the 05:00 alarm is added and index 1 removed, reserved() is still 0.
    EXPECT_EQ(queue.reserved(), 0);
}

// A change of the snoozed alarm says when it rings: an edit of the series, or an edit or deletion
// of the snooze's day, drops the snooze; a change of another day or of another alarm keeps it.
TEST_F(DocumentTest, AChangeOfTheSnoozedAlarmOrOfItsDayDropsTheSnooze) {
    Document document;
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
    document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 18, 0, L"tea"));
    AlarmQueue& queue = document.get_queue();
    // Snoozes lunch for ten minutes from the given time and requires exactly one snooze to exist
    // afterwards.
    const auto snooze_lunch_at = [&](const char* now) {
        set_now(now);
        ASSERT_EQ(queue.next_missed(), 0);
        queue.hide_to_repeat(10);
        ASSERT_EQ(queue.snoozes().size(), 1u);
    };
    snooze_lunch_at("2026-03-07 12:00:30");
    // Changing 9 March, removing 10 March and editing the tea series touch neither the snooze's
    // day nor its alarm, so the snooze and snooze.ini stay.
    document.change_alarm(0, make_alarm(periodicity_once, "2026-03-09 00:00:00", 13, 0, L"lunch"), false,
                          at("2026-03-09 00:00:00"));
    document.remove_alarm(0, at("2026-03-10 00:00:00"), false);
    document.change_alarm(1, make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 19, 0, L"tea"), true);
    EXPECT_EQ(queue.snoozes().size(), 1u);
    EXPECT_TRUE(exists("snooze.ini"));
    // Removing 7 March, the snooze's own day, drops the snooze and deletes snooze.ini.
    document.remove_alarm(0, at("2026-03-07 00:00:00"), false);
    EXPECT_TRUE(queue.snoozes().empty());
    EXPECT_FALSE(exists("snooze.ini"));

    snooze_lunch_at("2026-03-08 12:00:30");
    // Editing lunch's series drops the snooze, and the queue's first entry becomes the new 12:30
    // on 8 March.
    document.change_alarm(0, make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 30, L"lunch"), true);
    EXPECT_TRUE(queue.snoozes().empty());
    EXPECT_EQ(queue.entries().begin()->first, at("2026-03-08 12:30:00"));

    snooze_lunch_at("2026-03-08 12:30:30");
    // Changing 8 March, the snooze's day, drops it as well.
    document.change_alarm(0, make_alarm(periodicity_once, "2026-03-08 00:00:00", 14, 0, L"lunch"), false,
                          at("2026-03-08 00:00:00"));
    EXPECT_TRUE(queue.snoozes().empty());
}

// A snooze whose write failed is written when the program ends, at the latest.
TEST_F(DocumentTest, ASnoozeThatCouldNotBeSavedIsWrittenWhenTheProgramEnds) {
    {
        Document document;
        document.add_alarm(make_alarm(periodicity_everyday, "2026-03-07 00:00:00", 12, 0, L"lunch"));
        set_now("2026-03-07 12:00:30");
        ASSERT_EQ(document.get_queue().next_missed(), 0);
        // A folder at snooze.ini makes the write from hide_to_repeat fail. Removing that folder
        // before destruction lets the final write succeed.
        std::filesystem::create_directories(app_file("snooze.ini/inside"));
        document.get_queue().hide_to_repeat(10);
        std::filesystem::remove_all(app_file("snooze.ini"));
    }
    EXPECT_NE(read("snooze.ini").find("subject=\"lunch\""), std::string::npos);
}

// Once alarms dated in years the calendar lacks stay in the list as written, and one log line
// says that they never ring.
TEST_F(DocumentTest, OnceAlarmsOnDaysTheCalendarLacksAreKeptWithOneLogLine) {
    testing_support::LogCapture log;
    // Years 0, -1, 30828 and 65535 lie outside the calendar, and only the 2026 alarm enters the
    // queue after reset.
    write("alarms.ini", "<Alarms>" + once_alarm_xml("0 1 1", "zero") + once_alarm_xml("2026 3 9", "fine") +
                            once_alarm_xml("-1 1 1", "minus") + once_alarm_xml("30828 1 1", "far") +
                            once_alarm_xml("65535 12 31", "farther") + "</Alarms>");
    {
        Document document;
        EXPECT_EQ(document.alarm_count(), 5);
        document.get_queue().reset();
        EXPECT_EQ(document.get_queue().entries().size(), 1u);
    }
    const std::wstring line = L"alarms.ini: 4 once alarm(s) dated on a day the calendar lacks never ring (the first "
                              L"is alarm 0 \"zero\", dated 0 1 1)\n";
    EXPECT_NE(log.text().find(line), std::wstring::npos) << plat::to_utf8(log.text());
    // find and rfind agree only when the phrase occurs once, so exactly one line covers all four
    // alarms.
    EXPECT_EQ(log.text().find(L"the calendar lacks"), log.text().rfind(L"the calendar lacks"));
    // The out-of-range date is written back as it was read.
    EXPECT_NE(read("alarms.ini").find("additional=\"65535 12 31\""), std::string::npos);
}

TEST_F(DocumentTest, GeneratedNoteNames) {
    // A generated note is the app path or a program folder, written in any case, followed by
    // exactly "YYYY MM DD hh mm ss". Extensions, subfolders, other bases, "0x" and dashes are
    // rejected.
    EXPECT_TRUE(Document::is_generated_note(L"%app_path%/2026 03 07 06 05 00"));
    EXPECT_TRUE(Document::is_generated_note(L"\\program files\\CHIMELY\\2026 03 07 06 05 00"));
    for (const wchar_t* other : {L"", L"%app_path%/2026 03 07 06 05 00.wav", L"%app_path%/notes/2026 03 07 06 05 00",
                                 L"%my_documents%/2026 03 07 06 05 00", L"%app_path%/2026 03 07 06 05 0x",
                                 L"%app_path%/2026-03-07 06 05 00", L"%app_path%/alarms.ini"})
        EXPECT_FALSE(Document::is_generated_note(other)) << other;

    EXPECT_EQ(Document::new_note_path(at("2026-03-07 06:05:00")), L"%app_path%/2026 03 07 06 05 00");
    write("2026 03 07 06 05 00", "x");
    write("2026 03 07 06 05 01", "x");
    // 00 and 01 already exist, so the next free second, 02, is taken.
    EXPECT_EQ(Document::new_note_path(at("2026-03-07 06:05:00")), L"%app_path%/2026 03 07 06 05 02");
    EXPECT_TRUE(Document::is_generated_note(Document::new_note_path(at("2026-12-31 23:59:59"))));
}

TEST_F(DocumentTest, StartUpFillCountsFromTheMissedWakeUp) {
    const liba::TimeStamp now = at("2026-03-07 08:00:00");
    unsetenv("CHIMELY_WAKE_DUE");
    // With no due time, the fill starts two minutes before now: 08:00 gives 07:58.
    EXPECT_EQ(text(Document::fill_start(now)), "2026-03-07 07:58:00");
    // The device was off at 07:15 and started the program at 08:00.
    setenv("CHIMELY_WAKE_DUE", "2026-03-07 07:15:00", 1);
    // A past due time moves the start to two minutes before it: 07:15 gives 07:13, and 07:59:30
    // gives 07:57:30.
    EXPECT_EQ(text(Document::fill_start(now)), "2026-03-07 07:13:00");
    setenv("CHIMELY_WAKE_DUE", "2026-03-07 07:59:30", 1);
    EXPECT_EQ(text(Document::fill_start(now)), "2026-03-07 07:57:30");
    // A due time still ahead, or not a time, changes nothing.
    for (const char* later : {"2026-03-07 08:30:00", "2026-03-07 7:15:00"}) {
        setenv("CHIMELY_WAKE_DUE", later, 1);
        EXPECT_EQ(text(Document::fill_start(now)), "2026-03-07 07:58:00") << later;
    }

    // The start-up fill from there shows the 07:15 alarm as missed.
    setenv("CHIMELY_WAKE_DUE", "2026-03-07 07:15:00", 1);
    write("alarms.ini",
          "<Alarms><Alarm><AlarmType type=\"everyday\"/><Properties time=\"7 15\"/></Alarm></Alarms>");
    set_now("2026-03-07 08:00:00");
    Document document;
    // Filling from 07:13 at 08:00 takes in the 07:15 everyday alarm as missed, at index 0.
    document.get_queue().fill_from(Document::fill_start(liba::TimeStamp::now()));
    EXPECT_EQ(document.get_queue().next_missed(), 0);
    unsetenv("CHIMELY_WAKE_DUE");
}

TEST_F(DocumentTest, SettingsLanguageReachesTheDialogsAndTheRegistry) {
    write_language("English.lng", L"btnYes Yes\n");
    write_language("Deutsch.lng", L"btnYes Ja\n");
    // The settings file names the Deutsch language, which the dialogs translate with and which the
    // registry receives on construction.
    write("settings.ini", "<Settings><Appearance language=\"%app_path%/Deutsch.lng\"/></Settings>");
    const wchar_t* key = L"HKEY_LOCAL_MACHINE\\Software\\QEVA\\Chimely";
    Document document;
    EXPECT_EQ(document.get_dialogs_skin().translate(L"btnYes"), L"Ja");
    std::wstring language;
    ASSERT_TRUE(liba::read_registry_string(key, L"Language", language));
    EXPECT_EQ(language, L"%app_path%/Deutsch.lng");
    // Setting the language writes the new path to the registry too.
    document.get_settings().set_language(L"%app_path%/English.lng");
    ASSERT_TRUE(liba::read_registry_string(key, L"Language", language));
    EXPECT_EQ(language, L"%app_path%/English.lng");
    EXPECT_NE(document.get_script(), nullptr);
    EXPECT_EQ(Document::app_title(), L"Chimely v1.0");
    // A second Document in the same process ends it with code 70.
    EXPECT_EXIT(Document second, testing::ExitedWithCode(70), "Singleton is already instantiated");
}

TEST_F(DocumentTest, ViewsAreToldInOrderAndOneRemovedMeanwhileIsSkipped) {
    struct Recorder : Document::View {
        Recorder(std::string name, Texts& log) : name(std::move(name)), log(log) {}
        // Each Recorder logs its name and the hint's alarm index. The first one swaps the second
        // for a new view during its first update only.
        void update(const HintNewAlarm& hint) override {
            log.push_back(name + " " + std::to_string(hint.alarm_index));
            if (then)
                then();
        }
        std::string name;
        Texts& log;
        std::function<void()> then;
    };
    Document document;
    Texts log;
    auto first = std::make_unique<Recorder>("first", log);
    // The view built during the update takes the place of the one it replaces.
    std::optional<Recorder> slot;
    slot.emplace("second", log);
    bool replaced = false;
    first->then = [&] {
        if (replaced)
            return;
        replaced = true;
        slot.reset();
        slot.emplace("added", log);
    };
    // The second view is destroyed before its turn and is skipped. The new "added" view is not
    // told in this round.
    document.notify_views(HintNewAlarm{{}, 3, 1});
    EXPECT_EQ(log, (Texts{"first 3"}));
    // A hint built by default carries index -1, and the replacement now follows first.
    document.notify_views(HintNewAlarm{});
    EXPECT_EQ(log, (Texts{"first 3", "first -1", "added -1"}));
}
