/*
 * A message form that asks about one alarm. On top of FormMessage's caption and answers, it shows
 * the alarm's time, its repeat rule, its subject and a row of icons for its events. The message
 * text comes from a template whose %month% and %day% markers are filled in from the given date.
 * The constructor taking an index looks the alarm up in the document and delegates to the one
 * taking the alarm. fill() writes the fields once, at construction.
 */
#include "app/MessageAlarmAction.h"

#include "app/Document.h"
#include "app/ScheduleDates.h"

namespace {

std::wstring expanded(skinner::Properties& properties, const std::wstring& text, const liba::TimeStamp& date) {
    return schedule::expand_template(text, date, [&](const std::wstring& key) { return properties.translate(key); });
}

} // namespace

MessageAlarmAction::FrameAction::FrameAction(skinner::Container* parent, MessageAlarmAction& owner)
    : ControlFrame(parent, L"frmActions"), owner_(owner) {
    read_icons();
}

// Each icon falls back to an empty Picture when the skin lacks the key. The icons are read again
// after load_skin, so a new skin's icons are used.
void MessageAlarmAction::FrameAction::read_icons() {
    attention_ = get_picture_property(L"iconAttention", skinner::Picture());
    time_ = get_picture_property(L"iconTime", skinner::Picture());
    pause_ = get_picture_property(L"iconPause", skinner::Picture());
}

void MessageAlarmAction::FrameAction::load_skin() {
    ControlFrame::load_skin();
    read_icons();
}

// The icons are drawn left to right, each centred vertically. Their positions are fixed even when
// an earlier icon is absent. For example, if attention and time are both 16 pixels wide, attention
// goes at x+2, time at x+20 and pause at x+38.
void MessageAlarmAction::FrameAction::paint(skinner::Canvas& canvas, plat::POINT, plat::POINT) {
    const plat::POINT at = get_position();
    const int32_t height = get_size().y;
    const int32_t width_attention = attention_.get_size().x;
    const int32_t width_time = time_.get_size().x;
    const auto draw = [&](const skinner::Picture& picture, int32_t x) {
        const plat::POINT size = picture.get_size();
        picture.draw_shifted(canvas, {x, at.y + (height - size.y) / 2}, size);
    };
    const AlarmEvents events = owner_.alarm_.get_events();
    if (events.attention)
        draw(attention_, at.x + 2);
    if (events.time)
        draw(time_, at.x + width_attention + 4);
    if (events.pause)
        draw(pause_, at.x + width_attention + width_time + 6);
}

MessageAlarmAction::MessageAlarmAction(skinner::Form* parent, skinner::Properties& properties,
                                       std::wstring_view caption, const std::wstring& text_template, int alarm_index,
                                       const liba::TimeStamp& date, bool show_cancel)
    : MessageAlarmAction(parent, properties, caption, text_template,
                         Document::instance()->alarm_vector_at(alarm_index), date, show_cancel) {}

MessageAlarmAction::MessageAlarmAction(skinner::Form* parent, skinner::Properties& properties,
                                       std::wstring_view caption, const std::wstring& text_template,
                                       const Alarm& alarm, const liba::TimeStamp& date, bool show_cancel)
    : FormMessage(parent, properties, caption, expanded(properties, text_template, date), form_name),
      time_(this, L"frmTime"), periodicity_(this, L"frmPeriodicity"), subject_(this, L"frmSubject"),
      cancel_(this, cancel), actions_(this, *this), alarm_(alarm) {
    // The Cancel button is built in every case and only hidden when it is not offered.
    cancel_.set_visible(show_cancel);
    // Escape (a smartphone's Back) answers Cancel where it is offered. Without Cancel it does
    // nothing: No may discard work (a new alarm without a subject), so only the user chooses it.
    set_back_button(show_cancel ? &cancel_ : nullptr);
    // The alarm is copied into alarm_ before this call, so fill() and paint read the form's own
    // copy.
    fill();
}

MessageAlarmAction::~MessageAlarmAction() = default;

void MessageAlarmAction::fill() {
    time_.set_text(schedule::time_text(alarm_.hour(), alarm_.minute()));
    periodicity_.set_text(
        schedule::rule_text(alarm_, [this](const std::wstring& key) { return get_properties()->translate(key); }));
    subject_.set_text(alarm_.get_subject());
    actions_.invalidate();
}
