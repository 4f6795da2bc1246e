/*
 * Hosts the day, week and month pages in one tab control, with Back and Menu soft keys. Back and
 * the new-alarm command are handled here; every other menu command goes to the visible page. The
 * Menu sub-menu starts with a New alarm entry, then the visible page adds its own entries.
 */
#include "app/FormSchedule.h"

#include "app/Document.h"
#include "skinner/MenuManager.h"
#include "skinner/MenuRecord.h"

#include <utility>

FormSchedule::FormSchedule(skinner::Form* parent, skinner::Properties& properties)
    : Form(parent, &properties, L"FormSchedule"), menu_(this, L"menu"),
      back_(this, L"Back", properties.translate(L"Back"), 0, skinner::MenuManager::place_ok),
      menu_button_(this, L"Menu", properties.translate(L"Menu"), 1, skinner::MenuManager::place_menu), tab_(this, L"tab"),
      day_(*this, tab_, L"tabDay"), week_(*this, tab_, L"tabWeek"), month_(*this, tab_, L"tabMonth") {}

FormSchedule::~FormSchedule() = default;

// Week and month are checked first; day is returned when neither of them is visible.
skinner::ControlTabElement& FormSchedule::active_panel() {
    if (week_.is_own_visible())
        return week_;
    if (month_.is_own_visible())
        return month_;
    return day_;
}

// A name that is not "day", "week" or "month" changes nothing.
void FormSchedule::show_view(std::wstring_view name) {
    const std::pair<std::wstring_view, skinner::ControlTabElement*> views[] = {
        {L"day", &day_}, {L"week", &week_}, {L"month", &month_}};
    for (const auto& [view, page] : views)
        if (name == view) {
            tab_.show_element(page->get_name());
            // The keys go to the page shown, not to the hidden one that was tapped.
            page->take_focus();
        }
}

void FormSchedule::refresh_views() {
    day_.update();
    // Week and month pass true so they rebuild from the shared date; day updates without an
    // argument.
    week_.update(true);
    month_.update(true);
}

int32_t FormSchedule::on_menu_command(skinner::Control* sender, const std::wstring& command) {
    if (command == L"Back") {
        close();
        return 1;
    }
    if (command == L"mitNewAlarm") {
        // The views are notified with a HintNewAlarm for date_, then all three pages are rebuilt
        // so the new alarm shows on each.
        if (Document* document = Document::instance())
            document->notify_views(HintNewAlarm{date_, -1, 0});
        refresh_views();
        return 1;
    }
    return active_panel().on_menu_command(sender, command);
}

int32_t FormSchedule::on_create_menu(skinner::Control* sender, skinner::MenuRecord& menu) {
    if (menu.command != L"Menu")
        return Form::on_create_menu(sender, menu);
    skinner::MenuRecord item(L"mitNewAlarm", get_properties()->translate(L"mitNewAlarm"));
    item.separator_after = true;
    menu.entries.append(item);
    // The visible page adds its own entries after New alarm and decides the result.
    return active_panel().on_create_menu(sender, menu);
}

int32_t FormSchedule::on_key_down(int32_t code) { return Form::on_key_down(code); }
