// chimely-skinlint SKIN FORM WxH PROFILE [LANGUAGE]: builds the program's Document in the device
// root (CHIMELY_ROOT, whose "\Program Files\Chimely" holds the skins and language files), loads the
// skin SKIN (a device path) for a WxH screen of PROFILE (pocketpc, pocketpc-old, smartphone) with the
// language file LANGUAGE (a device path; the settings' language when left out), builds the form class
// FORM on it and checks that its texts fit: every caption and frame text that the form draws, and the
// longest texts the program puts in it (a long subject, a date, the repeat rules, the questions), each
// in the room its control gives it. It ends with 0 when all fit, else with 1 after naming the texts
// that do not (the first of each control) and their count. A control, kind or form variant that the
// skin lacks ends the process through the fatal report (exit 70).
// chimely-skinlint list: one line per form class, its name and the skin it is built on
// ("application": the skins under %app_path%/skin; "dialogs": %app_path%/dialogs.skin).
#include "app/Document.h"
#include "app/FormAbout.h"
#include "app/FormAlarm.h"
#include "app/FormAttention.h"
#include "app/FormEvent.h"
#include "app/FormMain.h"
#include "app/FormCalendar.h"
#include "app/FormSchedule.h"
#include "app/MessageAlarmAction.h"
#include "app/ScheduleDates.h"

#include "os/Application.h"
#include "skinner/Container.h"
#include "skinner/Properties.h"
#include "skinner/controls/ControlCheckBox.h"
#include "skinner/controls/ControlComboBoxStringReadonly.h"
#include "skinner/controls/ControlFrame.h"
#include "skinner/controls/ControlList.h"
#include "plat/Paths.h"
#include "plat/Screen.h"
#include "plat/Text.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The texts of a form against the room their controls give them; each text that does not fit is
// named on standard error.
class TextFit {
public:
    explicit TextFit(std::string where) : where_(std::move(where)) {}

    // The named control of the form or one of its panels, if it has one.
    static skinner::Control* find(skinner::Container& container, std::wstring_view name) {
        for (skinner::Control* control : container.get_children()) {
            if (control->get_name() == name)
                return control;
            if (skinner::Container* inner = control->get_container())
                if (skinner::Control* found = find(*inner, name))
                    return found;
        }
        return nullptr;
    }

    // Every caption of a drawn button or check box and every frame text, in the form and its panels.
    void check_all(skinner::Container& container) {
        for (skinner::Control* control : container.get_children()) {
            if (auto* frame = dynamic_cast<skinner::ControlFrame*>(control))
                check_frame(*frame);
            else if (auto* box = dynamic_cast<skinner::ControlCheckBox*>(control))
                check_check_box(*box);
            else if (auto* button = dynamic_cast<skinner::ControlButtonBase*>(control))
                check_button(*button, button->get_text());
            if (skinner::Container* inner = control->get_container())
                check_all(*inner);
        }
    }
    // Each text shown in the named frame.
    void check_frame_texts(skinner::Container& form, std::wstring_view name, const std::vector<std::wstring>& texts) {
        auto* frame = dynamic_cast<skinner::ControlFrame*>(find(form, name));
        if (!frame)
            return missing(name);
        for (const std::wstring& text : texts) {
            frame->set_text(text);
            check_frame(*frame);
        }
    }
    // Each text as a row of the named combo box's drop-down list, opened as the user opens it.
    void check_list_texts(skinner::Container& form, std::wstring_view name, const std::vector<std::wstring>& texts) {
        auto* combo = dynamic_cast<skinner::ControlComboBoxStringReadonly*>(find(form, name));
        if (!combo)
            return missing(name);
        const plat::POINT skin_size = combo->get_point_property(L"DropdownSize", {0, 0});
        combo->create_dropdown({0, 0}, {skin_size.x == 0 ? combo->get_size().x : skin_size.x, skin_size.y});
        skinner::List& list = *combo->get_list();
        const std::vector<int32_t>& columns = list.get_column_starts();
        const int32_t cell = columns.size() > 1 ? columns[1] - columns[0] : 0;
        const int32_t room = cell - list.get_border_min().x - list.get_border_max().x - list.get_indent();
        std::vector<skinner::Font> fonts;
        for (bool selected : {false, true})
            for (bool highlighted : {false, true})
                fonts.push_back(list.get_item_style(selected, highlighted).font);
        for (const std::wstring& text : texts)
            check_line(name, text, distinct(fonts), room);
    }
    // How many texts did not fit (also said on standard error).
    int misfits() const {
        if (misfits_ > 0)
            std::fprintf(stderr, "%s: %d texts do not fit\n", where_.c_str(), misfits_);
        return misfits_;
    }

private:
    // One font of each description: fonts compare by their shared platform font.
    static std::vector<skinner::Font> distinct(const std::vector<skinner::Font>& fonts) {
        std::vector<skinner::Font> kept;
        std::set<plat::HFONT> seen;
        for (const skinner::Font& font : fonts)
            if (!font.empty() && seen.insert(font.get_font()).second)
                kept.push_back(font);
        return kept;
    }
    // A frame's lines each within its inner width, and all of them within its inner height.
    void check_frame(const skinner::ControlFrame& frame) {
        if (frame.get_text().empty())
            return;
        const plat::POINT size = frame.get_size();
        const plat::POINT border_min = frame.get_border_min();
        const plat::POINT border_max = frame.get_border_max();
        int32_t height = 0;
        for (const std::wstring& line : frame.get_lines()) {
            check_line(frame.get_name(), line, {frame.get_font()}, size.x - border_min.x - border_max.x);
            height += frame.get_font().get_text_extent(line).y;
        }
        const int32_t room = frame.get_lines().size() == 1 ? size.y : size.y - border_min.y - border_max.y;
        if (height > room)
            report(frame.get_name(), frame.get_text(), L"lines " + std::to_wstring(height) + L" px high", room);
    }
    void check_button(const skinner::ControlButtonBase& button, const std::wstring& text) {
        if (text.empty() || !button.get_impl() || !button.get_impl()->draws())
            return;
        std::vector<skinner::Font> fonts;
        for (const skinner::ButtonStyle& style : button.get_styles())
            fonts.push_back(style.font);
        const int32_t room = button.get_size().x - button.get_border_min().x - button.get_border_max().x;
        check_line(button.get_name(), text, distinct(fonts), room);
    }
    // Both captions, each with the styles of its state.
    void check_check_box(skinner::ControlCheckBox& box) {
        const bool checked = box.is_checked();
        for (bool state : {false, true}) {
            box.set_checked(state);
            check_button(box, box.get_caption(state));
        }
        box.set_checked(checked);
    }
    void check_line(std::wstring_view control, const std::wstring& text, const std::vector<skinner::Font>& fonts,
                    int32_t room) {
        for (const skinner::Font& font : fonts) {
            const int32_t width = font.get_text_extent(text).x;
            if (width > room)
                return report(control, text, std::to_wstring(width) + L" px wide", room);
        }
    }
    // The first text that does not fit in a control is named; the count takes them all.
    void report(std::wstring_view control, const std::wstring& text, const std::wstring& needs, int32_t room) {
        if (++misfits_ > 1 && control == last_reported_)
            return;
        last_reported_ = control;
        std::fprintf(stderr, "%s: %s {%s}: %s, room %d px\n", where_.c_str(),
                     plat::to_utf8(std::wstring(control)).c_str(), plat::to_utf8(text).c_str(),
                     plat::to_utf8(needs).c_str(), room);
    }
    void missing(std::wstring_view control) {
        std::fprintf(stderr, "%s: no control %s\n", where_.c_str(), plat::to_utf8(std::wstring(control)).c_str());
        ++misfits_;
    }

    std::string where_;
    int misfits_ = 0;
    std::wstring last_reported_;
};

// The longest texts the program shows, besides the captions the forms are built with.
const std::wstring long_subject = L"Call Anna! (room 4B) & 7:30? Then the plumber about the sink";
const std::wstring latest_time = L"23 : 59";
const std::wstring long_date = L"28.12.2026";

// Every repeat rule in words (the editor's list and the alarm summary).
std::vector<std::wstring> rule_texts(skinner::Properties& skin) {
    std::vector<std::wstring> texts;
    for (const wchar_t* key : {L"periodEveryDay", L"periodDayWeek", L"periodDayMonth", L"periodOnce"})
        texts.push_back(skin.translate(key));
    for (int day = 0; day <= 6; ++day)
        texts.push_back(skin.translate(L"everydayweek" + std::to_wstring(day)));
    for (int day = 1; day <= 31; ++day)
        texts.push_back(skin.translate(L"everydaymonth" + std::to_wstring(day)));
    return texts;
}

enum class Skin { application, dialogs };

struct FormClass {
    const char* name;
    Skin skin;
    // Builds the form on the skin, checks its texts and lets it go again; parent is the form to open
    // it over (none here).
    void (*build)(skinner::Properties& skin, skinner::Form* parent, TextFit& fit);
};

// The four questions about an alarm, with the rule of a once alarm on a late date of a long month.
void check_questions(skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
    liba::TimeStamp date = liba::TimeStamp::now();
    date.set_date(2026, 9, 28);
    struct Question {
        const wchar_t* title;
        const wchar_t* text;
        bool cancel;
    };
    Alarm once;
    once.set_periodicity(3, date);
    const std::wstring once_rule =
        schedule::rule_text(once, [&](const std::wstring& key) { return skin.translate(key); });
    for (const Question& question : {Question{L"message_create_alarm_title", L"message_create_alarm_text", false},
                                     Question{L"message_update_alarm_title", L"message_update_alarm_text", true},
                                     Question{L"message_delete_alarm_title", L"message_delete_alarm_text", true},
                                     Question{L"message_delete_alarm_title", L"message_delete_alarm_once_text", false}}) {
        MessageAlarmAction form(parent, skin, skin.translate(question.title), skin.translate(question.text), Alarm(),
                                date, question.cancel);
        fit.check_all(form);
        std::vector<std::wstring> rules = rule_texts(skin);
        rules.push_back(once_rule);
        fit.check_frame_texts(form, L"frmPeriodicity", rules);
        fit.check_frame_texts(form, L"frmTime", {latest_time});
    }
}

// Every form class of the program, one line each; a new screen adds its line here.
const FormClass form_classes[] = {
    {"FormMain", Skin::application,
     [](skinner::Properties& skin, skinner::Form*, TextFit& fit) {
         FormMain form(skin);
         fit.check_all(form);
     }},
    {"FormEvent", Skin::application,
     [](skinner::Properties& skin, skinner::Form*, TextFit& fit) {
         FormEvent form(skin);
         fit.check_all(form);
         if (TextFit::find(form, FormEvent::subject_frame))  // without it the subject shows on the card
             fit.check_frame_texts(form, FormEvent::subject_frame, {long_subject});
         fit.check_frame_texts(form, L"frmTime", {latest_time});
     }},
    {"FormAlarm", Skin::application,
     [](skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
         FormAlarm form(parent, skin);
         fit.check_all(form);
         fit.check_frame_texts(form, L"frmDate", {long_date});
         fit.check_list_texts(form, L"cntrlPeriod", rule_texts(skin));
     }},
    {"FormAttention", Skin::application,
     [](skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
         FormAttention form(parent, skin, L"");
         fit.check_all(form);
     }},
    {"FormSchedule", Skin::application,
     [](skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
         FormSchedule form(parent, skin);
         fit.check_all(form);
     }},
    {"FormCalendar", Skin::application,
     [](skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
         FormCalendar form(parent, skin, liba::TimeStamp::now());
         fit.check_all(form);
     }},
    {"FormMessageAlarmAction", Skin::dialogs, check_questions},
    {"FormAbout", Skin::dialogs,
     [](skinner::Properties& skin, skinner::Form* parent, TextFit& fit) {
         dialogs::FormAbout form(parent, skin, L"About", Document::app_title());
         fit.check_all(form);
     }},
};

int usage() {
    std::fputs("usage: chimely-skinlint SKIN FORM WxH pocketpc|pocketpc-old|smartphone [LANGUAGE]\n"
               "       chimely-skinlint list\n",
               stderr);
    return 2;
}

bool parse_size(std::string_view text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    const auto w = std::from_chars(text.data(), text.data() + x, width);
    const auto h = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() &&
           h.ptr == text.data() + text.size() && width > 0 && height > 0;
}

const FormClass* find_class(std::string_view name) {
    for (const FormClass& form_class : form_classes)
        if (name == form_class.name)
            return &form_class;
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "list") == 0) {
        for (const FormClass& form_class : form_classes)
            std::printf("%s %s\n", form_class.name, form_class.skin == Skin::application ? "application" : "dialogs");
        return 0;
    }
    if (argc != 5 && argc != 6)
        return usage();
    const FormClass* form_class = find_class(argv[2]);
    if (!form_class) {
        std::fprintf(stderr, "chimely-skinlint: no form class %s (see chimely-skinlint list)\n", argv[2]);
        return 2;
    }
    int width = 0, height = 0;
    const std::string_view profile = argv[4];
    if (!parse_size(argv[3], width, height) ||
        (profile != "pocketpc" && profile != "pocketpc-old" && profile != "smartphone"))
        return usage();

    // The device the skin is checked for, and %app_path% inside the root as the installed program's.
    plat::set_screen_profile(plat::make_screen_profile(argv[3], profile));
    plat::set_module_file_name(L"\\Program Files\\Chimely\\Chimely");

    os::Application application(nullptr);
    Document document;
    skinner::Properties skin;
    const std::wstring language = argc == 6 ? plat::from_utf8(argv[5]) : document.get_settings().get_language();
    skin.load(plat::from_utf8(argv[1]), language, skinner::get_screen_size());
    // The dialogs skin's forms may open over the application's: its language is the one checked too.
    document.get_dialogs_skin().load_language(language);
    TextFit fit(std::string(argv[2]) + " at " + argv[3] + " " + argv[4] + (argc == 6 ? std::string(" in ") + argv[5] : ""));
    form_class->build(skin, nullptr, fit);
    return fit.misfits() == 0 ? 0 : 1;
}
