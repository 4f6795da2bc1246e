/*
 * Checks the alarm question form and the text helpers it uses. The helpers covered are template
 * expansion of %day% and %month%, the rule text for each periodicity type and month names trimmed
 * for captions. The form tests cover its frames, its icon slots, the answer run() returns and its
 * key handling. Forms are built over the ScheduleTest fixture, which starts a Document with the
 * test skin and language before each test. open() always passes the same caption, question
 * template and date of 3 March 2006, so the expected question text stays the same for any alarm.
 * Pixel checks rely on the fixture's one-colour pictures.
 */
#include "ScheduleFixture.h"

#include "app/MessageAlarmAction.h"
#include "app/ScheduleDates.h"

using model_fixture::at;
using namespace schedule_fixture;

namespace {

// Known keys return their text and any other key comes back wrapped in angle brackets. An expected
// value like "<periodEveryDay>" therefore names the key the code looked up, with no language file
// involved.
const schedule::Translate english = [](const std::wstring& key) -> std::wstring {
    if (key == L"monthfull3")
        return L"March";
    if (key == L"month5")
        return L"May ";  // as the shipped files end it
    if (key == L"monthfull12")
        return L"%day% of %month%";  // a translation holding both markers
    return L"<" + key + L">";
};

// Searches only the form's direct children and returns text only from a ControlFrame. A missing or
// non-frame control yields "(none)" rather than an empty string, because empty is a legal frame
// text.
std::wstring frame_text(skinner::Form& form, std::wstring_view name) {
    for (skinner::Control* child : form.get_children())
        if (child->get_name() == name)
            if (auto* frame = dynamic_cast<skinner::ControlFrame*>(child))
                return frame->get_text();
    return L"(none)";
}

class MessageTest : public ScheduleTest {
protected:
    // The cancel flag decides whether the Cancel answer is offered. The question always uses 3
    // March 2006, not the alarm's own date, which is why the question reads "Delete 3 March?"
    // whatever alarm is shown.
    std::unique_ptr<MessageAlarmAction> open(const Alarm& alarm, bool cancel = true) {
        return std::make_unique<MessageAlarmAction>(nullptr, properties, L"Delete", L"Delete %day% %month%?", alarm,
                                                    at("2006-03-03 00:00:00"), cancel);
    }
};

} // namespace

TEST(MessageTexts, TemplatesExpandOnceLeftToRightWhateverTheTranslationsHold) {
    // Each marker is replaced from the date: the day as a plain number and the month through the
    // full month key, here March.
    EXPECT_EQ(schedule::expand_template(L"Delete the alarm of %day% %month%?", at("2006-03-03 00:00:00"), english),
              L"Delete the alarm of 3 March?");
    // Every occurrence is replaced, left to right. "%day" has no closing percent sign, so it is
    // not a marker and stays as written.
    EXPECT_EQ(schedule::expand_template(L"%month%/%day%/%month% %day", at("2006-03-21 00:00:00"), english),
              L"March/21/March %day");
    // Expansion makes a single pass. The December translation brings in "%day% of %month%", which
    // is inserted literally and not expanded again, while the template's own later %day% still
    // becomes 24.
    EXPECT_EQ(schedule::expand_template(L"On %month%, %day%.", at("2006-12-24 00:00:00"), english),
              L"On %day% of %month%, 24.");
    // Both hour and minute are padded to two digits and joined by " : ".
    EXPECT_EQ(schedule::time_text(7, 5), L"07 : 05");
}

TEST(MessageTexts, EveryRuleInWordsFromItsOwnFieldsAPastOnceDateIncluded) {
    // The alarm gets only a periodicity, and the english translation brackets every unknown key.
    // Type 1 on Wednesday 8 March asks for the weekday key ending in 2, and type 2 on 31 January
    // asks for the day-of-month key ending in 31.
    const auto rule = [](int type, const char* date) {
        Alarm alarm;
        alarm.set_periodicity(type, at(date));
        return schedule::rule_text(alarm, english);
    };
    EXPECT_EQ(rule(0, "2006-03-08 00:00:00"), L"<periodEveryDay>");
    EXPECT_EQ(rule(1, "2006-03-08 00:00:00"), L"<everydayweek2>");
    EXPECT_EQ(rule(2, "2006-01-31 00:00:00"), L"<everydaymonth31>");  // also in a month without a 31st
    // Type 3 shows its own date: the day, the short month text as translated with its trailing
    // blank, then the year.
    EXPECT_EQ(rule(3, "2006-05-05 00:00:00"), L"5 May 2006");
    EXPECT_EQ(rule(3, "2001-05-05 00:00:00"), L"5 May 2001");  // long past: no next date, still its own
    EXPECT_EQ(schedule::rule_text(Alarm(), english), L"");        // no known rule
}

TEST(MessageTexts, AMonthTextJoinsTheOnceDateAsStoredAndLosesItsBlanksInTheWeeksCaption) {
    Alarm once;
    once.set_periodicity(3, at("2006-05-05 00:00:00"));
    // rule_text puts the stored month text unchanged between the day and the year, so " May\t"
    // gives "5  May\t2006". month_name trims blanks at both ends, and a text of blanks alone
    // becomes empty.
    for (const std::wstring stored : {L"May", L"May ", L" May\t"}) {
        const schedule::Translate translate = [&](const std::wstring&) { return stored; };
        EXPECT_EQ(schedule::rule_text(once, translate), L"5 " + stored + L"2006");
        EXPECT_EQ(schedule::month_name(5, translate), L"May");
    }
    EXPECT_EQ(schedule::month_name(5, [](const std::wstring&) { return L"  "; }), L"");
}

TEST_F(MessageTest, TheSummaryFillsItsFramesAndItsIconsKeepTheirSlots) {
    // This is a monthly alarm at 7:05 with only the third event flag set, which the pixel check
    // below shows as the pause icon.
    Alarm alarm = make_alarm(2, "2006-01-31 00:00:00", 7, 5, L"Dentist", {false, false, true});
    auto form = open(alarm);
    EXPECT_EQ(frame_text(*form, L"frmText"), L"Delete 3 March?");
    EXPECT_EQ(frame_text(*form, L"frmTime"), L"07 : 05");
    // The frame text comes from the loaded language file, not from the english lambda.
    EXPECT_EQ(frame_text(*form, L"frmPeriodicity"), L"Every month on the 31st");
    EXPECT_EQ(frame_text(*form, L"frmSubject"), L"Dentist");
    EXPECT_TRUE(button_of(*form, L"btnCancel")->is_own_visible());
    // open never returns null, so this checks only that Cancel is hidden when it is not offered.
    EXPECT_FALSE(open(alarm, false) && button_of(*open(alarm, false), L"btnCancel")->is_own_visible());

    // frmActions at (0, 100), 20 high; icons 10 high from y 105: pause only, at 6 + 8 + 6.
    const auto pixels = [&](const Alarm& shown) {
        // A new form is built on each call because the alarm's events are read when the form is
        // built. This lets the second call see the events changed below.
        auto message = open(shown);
        skin_fixture::Screen screen(240, 200);
        // Only frmActions is painted, so no other control can cover the sampled pixels. The pixels
        // sit at y 110, inside the 10-high icons.
        for (skinner::Control* child : message->get_children())
            if (child->get_name() == L"frmActions")
                child->paint(*screen.canvas, {0, 0}, {240, 200});
        return std::vector<plat::COLORREF>{screen.at(3, 110), screen.at(11, 110), screen.at(21, 110)};
    };
    // An event that is off leaves its slot empty instead of moving the later icons left, so pause
    // keeps its x whatever else is shown.
    EXPECT_EQ(pixels(alarm), (std::vector<plat::COLORREF>{white, white, pause_icon}));
    alarm.set_events({true, true, true});
    EXPECT_EQ(pixels(alarm), (std::vector<plat::COLORREF>{attention_icon, time_icon, pause_icon}));
}

TEST_F(MessageTest, TheAnswerIsTheButtonPressedAndEmptyWithoutOne) {
    const Alarm alarm = make_alarm(0, "2006-03-01 00:00:00", 7, 0);
    // click_later queues the click, so it lands once run() has started its modal loop. A new form
    // is opened for each answer.
    for (const wchar_t* name : {L"btnYes", L"btnNo", L"btnCancel"}) {
        auto form = open(alarm);
        click_later(name);
        EXPECT_EQ(form->run(), name);
    }
    auto form = open(alarm);
    // The caption button takes no focus and shows the caption passed to open, so clicking it
    // answers nothing.
    skinner::ControlButtonBase* caption = button_of(*form, L"btnCaption");
    ASSERT_TRUE(caption);
    EXPECT_FALSE(caption->wants_focus());
    EXPECT_EQ(caption->get_text(), L"Delete");
    form_fixture::later([&] {
        form->on_click(caption);  // shows the question only
        EXPECT_TRUE(form->get_pressed().empty());
        form->close();
    });
    // The form was closed with no button pressed, so run() returns an empty answer.
    EXPECT_EQ(form->run(), L"");
}

TEST_F(MessageTest, EscapeAnswersCancelWhereItIsOfferedReturnAnswersYesWhereNoButtonHasTheFocus) {
    const Alarm alarm = make_alarm(0, "2006-03-01 00:00:00", 7, 0);
    // A key press is sent as a down and then an up, as the platform would deliver it.
    const auto key = [](skinner::Form& form, int32_t code) {
        form.on_key_down(code);
        form.on_key_up(code);
    };
    auto form = open(alarm);
    key(*form, skinner::key::escape);
    EXPECT_EQ(form->get_pressed(), L"btnCancel");

    // Without Cancel it must be answered: Escape leaves it open.
    form = open(alarm, false);
    // The form is shown first so that the check below can tell whether Escape closed the window.
    form->show(true);
    key(*form, skinner::key::escape);
    EXPECT_EQ(form->get_pressed(), L"");
    EXPECT_TRUE(plat::is_window_visible(form->get_window()));

    // No button has the focus on a smartphone, where the answers are soft keys; a new language
    // makes the answers again.
    form->reload_skin();
    // reload_skin rebuilds the answer buttons. Clearing the focus then leaves the action key with
    // no focused button, and the form answers Yes.
    form->set_focused_child(nullptr);
    key(*form, skinner::key::action);
    EXPECT_EQ(form->get_pressed(), L"btnYes");
}

TEST_F(MessageTest, TheStoredAlarmIsCopiedByIndex) {
    // The alarm added first has index 0. This constructor takes that index and reads the alarm
    // from the document, so the frames show its rule and subject and "%day%" expands to 5.
    document->add_alarm(make_alarm(3, "2006-05-05 00:00:00", 9, 45, L"Train"));
    MessageAlarmAction form(nullptr, properties, L"Delete", L"%day%", 0, at("2006-05-05 00:00:00"), false);
    EXPECT_EQ(frame_text(form, L"frmPeriodicity"), L"5 May 2006");
    EXPECT_EQ(frame_text(form, L"frmSubject"), L"Train");
    EXPECT_EQ(frame_text(form, L"frmText"), L"5");
}
