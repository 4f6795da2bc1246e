/*
 * Shows the alarm that the document's queue reports as missed, plays its sounds, and lets the user
 * snooze or dismiss it. The constructor builds the controls and then calls show_missed(true), so
 * whatever the queue holds rings at once. refresh() calls show_missed(false), which switches only
 * when a different alarm is missed. Every snooze, repeat or dismiss goes through snooze(): it asks
 * the queue for the next missed alarm and either shows that alarm without sound or finishes the
 * form. can_close lets the form close only after finish() has set finished_, or when
 * program_closing_ is set.
 */
#include "app/FormEvent.h"

#include "audio/PlayChain.h"
#include "base/Log.h"
#include "skinner/MenuMainControl.h"
#include "skinner/MenuMainSubMenu.h"
#include "skinner/MenuRecord.h"
#include "skinner/Properties.h"
#include "skinner/controls/ControlButton.h"
#include "skinner/controls/ControlFrame.h"

#include <array>
#include <cwchar>
#include <iterator>

namespace {

// Ties a menu command to the translation key of its caption and to the minutes it snoozes for.
// on_create_menu builds the menu entries from this, and on_menu_command maps the chosen command
// back to its minutes.
struct SnoozeChoice {
    const wchar_t* command;
    const wchar_t* caption_key;
    int minutes;
};
constexpr std::array<SnoozeChoice, 5> snooze_choices{{
    {L"mitSnooze5", L"5minutes", 5},
    {L"mitSnooze10", L"10minutes", 10},
    {L"mitSnooze15", L"15minutes", 15},
    {L"mitSnooze30", L"30minutes", 30},
    {L"mitSnooze60", L"1hour", 60},
}};

constexpr wchar_t snooze_menu_name[] = L"Snooze";
constexpr wchar_t snooze_caption_key[] = L"eSnooze";
// The Repeat button snoozes for this many minutes. dismiss_minutes is 0 because snooze() treats
// any value of 0 or less as a dismiss.
constexpr int repeat_minutes = 5;
constexpr int dismiss_minutes = 0;

// "09 : 05".
std::wstring clock_text(const liba::TimeStamp& time) {
    wchar_t text[16];
    // With std::size as the limit the write stays inside the buffer. For example, hour 9 and
    // minute 5 give "09 : 05", which is 7 characters.
    std::swprintf(text, std::size(text), L"%02d : %02d", time.hour(), time.minute());
    return text;
}

// Dereferenced without a check, so every caller relies on the document instance existing.
Document& document() { return *Document::instance(); }

} // namespace

// The frames and buttons must exist before show_missed(true) runs, because form_activate writes
// the time and the subject into them.
FormEvent::FormEvent(skinner::Properties& properties) : Form(nullptr, &properties, form_name) {
    menu_ = new skinner::ControlMenuMain(this, L"menu", skinner::creation_named);
    snooze_menu_ = new skinner::MenuMainSubMenu(this, snooze_menu_name, properties.translate(snooze_caption_key), 1,
                                                skinner::MenuManager::place_menu);
    snooze_menu_->set_caption(properties.translate(snooze_caption_key));
    time_ = new skinner::ControlFrame(this, L"frmTime");
    message_ = new skinner::ControlButton(this, L"frmMessage");
    match_subject_frame();
    repeat_ = new skinner::ControlButton(this, L"btnRepeat");
    close_ = new skinner::ControlButton(this, L"btnClose");
    show_missed(true);
}

FormEvent::~FormEvent() = default;

void FormEvent::refresh() { show_missed(false); }

// first: nothing is on show yet, so whatever the queue reserves now rings,
// even an alarm left reserved by a form that closed without snooze or dismiss.
void FormEvent::show_missed(bool first) {
    AlarmQueue& queue = document().get_queue();
    // For example, with reserved 2 a refresh does nothing when next_missed returns 2 or -1, but it
    // rings when it returns 4.
    const int old = queue.reserved();
    const int fresh = queue.next_missed();
    liba::get_log() << L"form event old ='" << old << L"' new = '" << fresh << L"'\n";
    if (!first && (fresh == -1 || fresh == old))
        return;
    form_activate(fresh, false);
}

void FormEvent::form_activate(int index, bool silent) {
    liba::get_log() << L"FormEvent::form_activate  alarm = '" << index << L"'\n";
    Document& doc = document();
    // An out-of-range index, including -1 when nothing is missed on the first show, closes the
    // form instead of showing anything.
    if (index < 0 || index >= doc.alarm_count()) {
        liba::get_log() << L"MEGA BUG !!!\n";
        finish();
        return;
    }
    show_subject(L"");
    const Alarm alarm = doc.alarm_vector_at(index);
    AudioPlayerQueue& player = doc.get_player();
    // Stops the previous alarm's sound and applies the volume from the settings before anything
    // new is played.
    player.stop();
    player.set_volume(doc.get_settings().volume_factor());

    const liba::TimeStamp now = liba::TimeStamp::now();
    time_->set_text(clock_text(now));
    show_subject(alarm.get_subject());
    invalidate({0, 0}, get_size());
    // Silent activation is used after a snooze, so the next missed alarm is shown without ringing
    // again.
    if (silent)
        return;

    // The calls go out in this order: the attention sound, then the spoken time through the script
    // if there is one, then the note, unless the pause event is set.
    const AlarmEvents events = alarm.get_events();
    if (events.attention)
        player.play(playable_or_chime(doc.get_settings().get_attention()));
    if (events.time && doc.get_script())
        doc.get_script()->compose(now.hour(), now.minute());
    if (!events.pause && !alarm.get_note().empty())
        player.play(playable_or_chime(alarm.get_note()));
}

void FormEvent::snooze(int minutes) {
    // Once finished, later clicks and menu commands change nothing in the queue.
    if (finished_)
        return;
    AlarmQueue& queue = document().get_queue();
    document().get_player().stop();
    if (minutes <= 0)
        queue.dismiss();
    else
        queue.hide_to_repeat(minutes);
    // Asked after the queue has changed, so the alarm just snoozed or dismissed no longer counts.
    const int next = queue.next_missed();
    if (next == -1)
        finish();
    else
        form_activate(next, true);
}

// A skin made before the subject had a frame of its own shows it on the card, as it always did;
// a new skin (another screen size, another variant) may bring the frame or lack it.
void FormEvent::match_subject_frame() {
    // Checks whether the current skin declares a subject frame for this form.
    const bool framed = get_properties()->get_impl().has_control(form_name, subject_frame);
    if (framed && !subject_) {
        subject_ = new skinner::ControlFrame(this, subject_frame);
    } else if (!framed && subject_) {
        // When the new skin lacks the frame, show_subject falls back to message_.
        delete subject_;
        subject_ = nullptr;
    }
}

void FormEvent::show_subject(const std::wstring& text) {
    if (subject_)
        subject_->set_text(text);
    else
        message_->set_text(text);
}

std::wstring FormEvent::playable_or_chime(const std::wstring& path) {
    // An empty path or a file that cannot be heard plays the fallback chime, so the alarm is never
    // silent. Only an unplayable file is logged.
    if (path.empty())
        return fallback_attention;
    if (!audio::is_playable(path)) {
        liba::get_log() << L"FormEvent::playable_or_chime {" << path << L"} cannot be played; the chime plays instead\n";
        return fallback_attention;
    }
    return path;
}

void FormEvent::replay_note() {
    Document& doc = document();
    const int reserved = doc.get_queue().reserved();
    // A reserved index outside the alarm list, such as -1, replays nothing.
    if (reserved < 0 || reserved >= doc.alarm_count())
        return;
    const std::wstring note = doc.alarm_vector_at(reserved).get_note();
    if (note.empty())
        return;
    doc.get_player().stop();
    doc.get_player().play(playable_or_chime(note));
}

void FormEvent::finish() {
    // Set before close() so that can_close, which is asked during the close, returns 1.
    finished_ = true;
    close();
}

int32_t FormEvent::on_click(skinner::Control* sender) {
    if (sender == repeat_) {
        snooze(repeat_minutes);
        return 1;
    }
    // Any control named "btnOk" also dismisses, even one that is not close_.
    if (sender == close_ || (sender && sender->get_name() == L"btnOk")) {
        snooze(dismiss_minutes);
        return 1;
    }
    // Tapping the message replays the reserved alarm's note from the start.
    if (sender == message_) {
        replay_note();
        return 1;
    }
    return Form::on_click(sender);
}

int32_t FormEvent::on_menu_command(skinner::Control* sender, const std::wstring& command) {
    for (const SnoozeChoice& choice : snooze_choices)
        if (command == choice.command) {
            snooze(choice.minutes);
            return 1;
        }
    return Form::on_menu_command(sender, command);
}

int32_t FormEvent::on_create_menu(skinner::Control* sender, skinner::MenuRecord& menu) {
    // Only the snooze sub-menu is filled here, with the five choices in table order.
    if (sender != snooze_menu_)
        return Form::on_create_menu(sender, menu);
    for (const SnoozeChoice& choice : snooze_choices)
        menu.entries.append(skinner::MenuRecord(choice.command, get_properties()->translate(choice.caption_key)));
    return 1;
}

int32_t FormEvent::on_key_down(int32_t code) {
    // Routed through message_'s click, so the action key replays the note just as a tap does.
    if (code == skinner::key::action) {
        message_->click();
        return 1;
    }
    return Form::on_key_down(code);
}

int32_t FormEvent::can_close() { return finished_ || program_closing_ ? 1 : 0; }

void FormEvent::reload_skin() {
    // The controls take their texts from the new skin: the time and the subject are put back.
    const std::wstring time = time_->get_text();
    // The subject is read from whichever control showed it under the old skin.
    const std::wstring subject = subject_ ? subject_->get_text() : message_->get_text();
    // Creates or deletes the subject frame to suit the new skin before the base reload, so the
    // saved subject is written into the right control.
    match_subject_frame();
    Form::reload_skin();
    time_->set_text(time);
    show_subject(subject);
    // The sub-menu is named "Snooze" but captioned with the text of "eSnooze", which a new language changes.
    snooze_menu_->set_caption(get_properties()->translate(snooze_caption_key));
}
