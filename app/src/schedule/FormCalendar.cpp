/*
 * Lets the user pick a date in a calendar control. OK copies the calendar's date into date_ and
 * closes; Cancel closes and keeps the date that was passed in.
 */
#include "app/FormCalendar.h"

FormCalendar::FormCalendar(skinner::Form* parent, skinner::Properties& properties, const liba::TimeStamp& date)
    : Form(parent, &properties, L"FormCalendar"), date_(date), menu_(this, L"menu"), ok_(this, L"btnOk"),
      cancel_(this, L"btnCancel"), calendar_(this, L"calendar") {
    calendar_.set_date(date_);
    // Return takes the date and Escape (a smartphone's Back) leaves it, also from inside the calendar.
    set_action_button(&ok_);
    set_back_button(&cancel_);
}

FormCalendar::~FormCalendar() = default;

int32_t FormCalendar::on_click(skinner::Control* sender) {
    // A click without a sender does nothing.
    if (!sender)
        return 0;
    const std::wstring& name = sender->get_name();
    if (name == L"btnOk") {
        date_ = calendar_.get_date();
        close();
        return 1;
    }
    // btnOk2 also closes without taking the calendar's date.
    if (name == L"btnCancel" || name == L"btnOk2") {
        close();
        return 1;
    }
    return 0;
}
