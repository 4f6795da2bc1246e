/*
 * Shows a caption and a text, and closes on the first answer pressed. run() shows the form modally
 * and returns the name of that answer's control, or an empty string if the form closed without an
 * answer. The control named yes is made the action button again after every skin reload.
 */
#include "app/FormMessage.h"

FormMessage::FormMessage(skinner::Form* parent, skinner::Properties& properties, std::wstring_view caption,
                         std::wstring_view text, std::wstring_view form_name)
    : Form(parent, &properties, form_name), menu_(this, L"MenuMain"), caption_(this, L"btnCaption"),
      text_(this, L"frmText") {
    caption_.set_wants_focus(false);
    caption_.set_text(std::wstring(caption));
    text_.set_text(text);
    bind_default_answer();
}

FormMessage::~FormMessage() = default;

void FormMessage::reload_skin() {
    Form::reload_skin();
    bind_default_answer();  // the skin made the answers again
}

void FormMessage::bind_default_answer() {
    skinner::Control* answer = nullptr;
    // If no child is named yes, the action button is set to null.
    for (skinner::Control* child : get_children())
        if (child->get_name() == yes)
            answer = child;
    set_action_button(answer);
}

int32_t FormMessage::on_click(skinner::Control* sender) {
    // The caption only shows the question; it answers nothing.
    if (!sender || sender == &caption_)
        return 0;
    // Only the first answer is kept; clicks that arrive before the close completes are still
    // reported as handled.
    if (pressed_.empty()) {
        pressed_ = sender->get_name();
        close();
    }
    return 1;
}

std::wstring FormMessage::run() {
    do_modal();
    return pressed_;
}
