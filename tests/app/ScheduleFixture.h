/*
 * Shared setup for the schedule and message tests. It writes one-colour pictures and a skin
 * holding the schedule pages, the calendar and the alarm question form, plus a short English
 * language text. ScheduleTest sets the clock to Wednesday 8 March 2006, removes stored alarms and
 * settings, starts the document with that skin and language and creates a HintRecorder. Tests then
 * tell drawn pictures apart by the colour of single pixels, and read the hints the recorder
 * collected in order. make_alarm and click_later wrap helpers from the alarm and form fixtures.
 */
#pragma once
// The schedule's forms over a compiled test skin whose pictures are one
// colour each, a Document in the test's device root, a fake clock, and a
// view that records the hints the forms send.
#include "FormsFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace schedule_fixture {

using forms_fixture::button_of;

// Picture colours: the icons, the day marks and the time line.
inline const plat::COLORREF attention_icon = plat::rgb(255, 0, 0);
// Every colour is distinct, so one sampled pixel tells which picture was drawn there.
inline const plat::COLORREF time_icon = plat::rgb(0, 255, 0);
inline const plat::COLORREF pause_icon = plat::rgb(0, 0, 255);
inline const plat::COLORREF sound_icon = plat::rgb(255, 255, 0);
inline const plat::COLORREF normal_ex = plat::rgb(0, 128, 128);
inline const plat::COLORREF selected_ex = plat::rgb(128, 0, 128);
inline const plat::COLORREF selection = plat::rgb(0, 0, 128);
// White is the ItemNormal background of every list, so it shows wherever a cell has no icon or
// mark.
inline const plat::COLORREF white = plat::rgb(255, 255, 255);

// The sizes and positions here fix the coordinates the tests compute. Day rows are 20 high from y
// 20, week and month rows are 30 high, and frmActions sits at (0, 100) in the 240x200 question
// form. In the month list "today" uses the attention picture, which is why today's cell samples as
// attention_icon. The create entries give btnOk2, btnYes and btnNo the Auto.Button kind.
inline const char* const skin = R"(<skin id="schedule" devices="">
  <design width="240" height="320"/>
  <form name="FormSchedule"><point name="Size" x="240" y="268"/>
    <control name="tab"><point name="Position" x="0" y="0"/><point name="Size" x="240" y="268"/>
      <string name="FormTemplate" value="SchedulePages"/><int name="HeaderHeight" value="20"/></control>
  </form>
  <form name="SchedulePages"><point name="Size" x="240" y="268"/>
    <control name="tabDay"><string name="Text" value="tabDay"/><string name="FormTemplate" value="ScheduleDay"/></control>
    <control name="tabWeek"><string name="Text" value="tabWeek"/><string name="FormTemplate" value="ScheduleWeek"/></control>
    <control name="tabMonth"><string name="Text" value="tabMonth"/><string name="FormTemplate" value="ScheduleMonth"/></control>
  </form>
  <form name="ScheduleDay"><point name="Size" x="240" y="248"/>
    <control name="frmCaption"><point name="Position" x="0" y="0"/><point name="Size" x="200" y="20"/></control>
    <control name="btnCalendar"><point name="Position" x="200" y="0"/><point name="Size" x="40" y="20"/></control>
    <control name="listAlarms"><point name="Position" x="0" y="20"/><point name="Size" x="240" y="228"/>
      <int name="ItemHeight" value="20"/><font name="FontCaption" value="9 0 0 0 DejaVu Sans"/>
      <picture name="ItemNormal" image="white" stretch="1"/><picture name="ItemSelection" image="navy" stretch="1"/>
      <picture name="iconAttention" image="attention"/><picture name="iconTime" image="time"/>
      <picture name="iconPause" image="pause"/><picture name="iconSound" image="sound"/></control>
  </form>
  <form name="ScheduleWeek"><point name="Size" x="240" y="248"/>
    <control name="frmCaption"><point name="Position" x="20" y="0"/><point name="Size" x="200" y="20"/></control>
    <control name="btnPrev"><point name="Position" x="0" y="0"/><point name="Size" x="20" y="20"/></control>
    <control name="btnNext"><point name="Position" x="220" y="0"/><point name="Size" x="20" y="20"/></control>
    <control name="listAlarms"><point name="Position" x="0" y="20"/><point name="Size" x="240" y="210"/>
      <int name="ItemHeight" value="30"/><font name="FontCaption" value="9 0 0 0 DejaVu Sans"/>
      <picture name="ItemNormal" image="white" stretch="1"/>
      <picture name="TimeLine" image="time" stretch="1"/><picture name="TimeLabel" image="pause"/></control>
  </form>
  <form name="ScheduleMonth"><point name="Size" x="240" y="248"/>
    <control name="frmCaption"><point name="Position" x="20" y="0"/><point name="Size" x="200" y="20"/></control>
    <control name="btnPrev"><point name="Position" x="0" y="0"/><point name="Size" x="20" y="20"/></control>
    <control name="btnNext"><point name="Position" x="220" y="0"/><point name="Size" x="20" y="20"/></control>
    <control name="listAlarms"><point name="Position" x="0" y="20"/><point name="Size" x="240" y="210"/>
      <int name="ItemHeight" value="30"/>
      <picture name="ItemNormal" image="white" stretch="1"/><font name="ItemNormal" value="9 0 0 0 DejaVu Sans"/>
      <picture name="ItemSelection" image="navy" stretch="1"/>
      <picture name="ItemNormalEx" image="normalex" stretch="1"/><picture name="ItemSelectedEx" image="selectedex" stretch="1"/>
      <picture name="today" image="attention" stretch="1"/></control>
  </form>
  <form name="FormCalendar"><point name="Size" x="240" y="268"/>
    <control name="calendar"><point name="Position" x="0" y="0"/><point name="Size" x="240" y="200"/></control>
    <control name="btnOk"><point name="Position" x="0" y="200"/><point name="Size" x="80" y="30"/></control>
    <control name="btnCancel"><point name="Position" x="80" y="200"/><point name="Size" x="80" y="30"/></control>
    <control name="btnOk2"><point name="Position" x="160" y="200"/><point name="Size" x="80" y="30"/></control>
    <create name="btnOk2" kind="Auto.Button"/>
  </form>
  <form name="FormMessageAlarmAction"><point name="Size" x="240" y="200"/>
    <control name="btnCaption"><point name="Position" x="0" y="0"/><point name="Size" x="240" y="20"/></control>
    <control name="frmText"><point name="Position" x="0" y="20"/><point name="Size" x="240" y="40"/></control>
    <control name="frmTime"><point name="Position" x="0" y="60"/><point name="Size" x="80" y="20"/></control>
    <control name="frmPeriodicity"><point name="Position" x="80" y="60"/><point name="Size" x="160" y="20"/></control>
    <control name="frmSubject"><point name="Position" x="0" y="80"/><point name="Size" x="240" y="20"/></control>
    <control name="frmActions"><point name="Position" x="0" y="100"/><point name="Size" x="100" y="20"/>
      <picture name="iconAttention" image="attention"/><picture name="iconTime" image="time"/>
      <picture name="iconPause" image="pause"/></control>
    <control name="btnYes"><point name="Position" x="0" y="160"/><point name="Size" x="80" y="30"/></control>
    <control name="btnNo"><point name="Position" x="80" y="160"/><point name="Size" x="80" y="30"/></control>
    <control name="btnCancel"><point name="Position" x="160" y="160"/><point name="Size" x="80" y="30"/></control>
    <create name="btnYes" kind="Auto.Button"/>
    <create name="btnNo" kind="Auto.Button"/>
  </form>
</skin>)";

// English texts the checks read, as a language file writes them: key, blank, text; the short
// month names end in a blank, as the shipped files' do.
inline const std::wstring language = L"monthfull3 March\nmonthfull5 May\nmonth3 Mar \nmonth4 Apr \nmonth5 May \n"
                                     L"dayweekfull2 Wednesday\nmonth2 Feb \nmonth12 Dec \nmonth1 Jan \nperiodEveryDay Every day\n"
                                     L"everydayweek2 Every Wednesday\n"
                                     L"everydaymonth31 Every month on the 31st\n";

// Icons: attention 6 wide, time 8, pause and sound 10; all 10 high.
inline std::wstring write_schedule_skin() {
    using skin_fixture::write_picture;
    // The icon widths add up to the 34-pixel action column the day list reserves, with one slot
    // per icon.
    write_picture("attention", 6, 10, attention_icon);
    write_picture("time", 8, 10, time_icon);
    write_picture("pause", 10, 10, pause_icon);
    write_picture("sound", 10, 10, sound_icon);
    // The 4x4 background pictures are declared stretch="1", so they fill whole cells and any pixel
    // of a cell shows their colour.
    write_picture("white", 4, 4, white);
    write_picture("navy", 4, 4, selection);
    write_picture("normalex", 4, 4, normal_ex);
    write_picture("selectedex", 4, 4, selected_ex);
    return skin_fixture::write_skin(skin, "schedule");
}

// Records every hint the Document sends to its views.
struct HintRecorder : liba::Document<Document, HintNewAlarm>::View {
    // Hints are appended in arrival order, so tests compare them by position.
    void update(const HintNewAlarm& hint) override { hints.push_back(hint); }
    std::vector<HintNewAlarm> hints;
};

// Extends alarm_test::make_alarm with events and a note. The defaults give no events and an empty
// note. In the day list, the "note.wav" note is what comes with the sound icon.
inline Alarm make_alarm(int type, const char* date, int hour, int minute, const std::wstring& subject = L"",
                        AlarmEvents events = {}, const std::wstring& note = L"") {
    Alarm alarm = alarm_test::make_alarm(type, date, hour, minute, subject.c_str());
    alarm.set_events(events);
    alarm.set_note(note);
    return alarm;
}

// Clicks a button of whichever form runs modally when the loop comes to it.
inline void click_later(std::wstring name) {
    // The name is captured by value because the lambda runs after the caller returns. The click
    // goes to whichever form is modal at that moment.
    form_fixture::later([name] { forms_fixture::click_modal(name); });
}

class ScheduleTest : public forms_fixture::FormsTest {
protected:
    // The base SetUp runs first. The clock is then set before the document starts, so today is 8
    // March from the start.
    void SetUp() override {
        FormsTest::SetUp();
        set_now("2006-03-08 10:00:00");  // a Wednesday
        // The binary run by hand keeps one root for all its tests.
        std::filesystem::remove(app_file("alarms.ini"));
        // Removing the stored alarms and settings before start_document lets every test start with
        // no alarms and default settings, where Monday is the first day.
        std::filesystem::remove(app_file("settings.ini"));
        start_document(write_schedule_skin(), language);
        // This confirms the language text was loaded, so later failures are not just missing
        // translations.
        EXPECT_EQ(properties.translate(L"monthfull3"), L"March");
        recorder = std::make_unique<HintRecorder>();
    }
    void TearDown() override {
        // The recorder is destroyed before the base TearDown, which reverses the order SetUp made
        // them in.
        recorder.reset();
        FormsTest::TearDown();
    }

    std::unique_ptr<HintRecorder> recorder;
};

} // namespace schedule_fixture
