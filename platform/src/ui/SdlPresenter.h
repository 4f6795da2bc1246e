#pragma once
#include "plat/Gdi.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
struct SDL_Cursor;
union SDL_Event;

namespace plat::ui {

// The descriptor of the window system's connection, readable when it has
// events for SDL; -1 when the video driver does not say.
int sdl_connection_fd(SDL_Window* window);
// On X11: raises and activates the window as desktop programs do (the window
// manager's activation request, with the time of the startup id when one is
// given; a plain raise where no window manager runs) and ends the startup
// id's launch feedback. False on another video driver.
bool x11_bring_forward(SDL_Window* window, const std::string& startup_id);
// On X11: ends the startup id's launch feedback without bringing anything forward.
void x11_end_startup(SDL_Window* window, const std::string& startup_id);

// The device screen in one SDL window, zoomed; SDL's events become device input.
class SdlPresenter {
public:
    SdlPresenter() = default;
    ~SdlPresenter();
    SdlPresenter(const SdlPresenter&) = delete;
    SdlPresenter& operator=(const SdlPresenter&) = delete;

    // False when SDL's video does not start or the window cannot be made. With `fit`, the zoom
    // is the largest up to `zoom` whose window, with its frame, fits the display's usable area.
    bool open(std::wstring_view title, int zoom, bool fit);
    void show(bool shown);
    // Raises and activates the shown window on the desktop; startup_id, when
    // not empty, is the desktop's id of the start that asked for it.
    void bring_forward(const std::string& startup_id);
    void end_startup(const std::string& startup_id);
    // Composes the screen and shows it when it differs from what is shown.
    void present();
    // Takes SDL's pending events and queues them as device input.
    void pump_events();
    // Before the screen's thread waits: 0 when SDL has events, else the
    // connection to watch, or a short slice where there is none to watch or
    // input was just handled.
    int32_t plan(std::vector<int>& fds);
    void set_cursor(int id);

private:
    void handle(const SDL_Event& event);
    void handle_window_event(const SDL_Event& event);
    // Sizes the window by the fitting zoom and centres it on its display's usable area; once
    // the window is shown, only when the zoom must change.
    void fit_display(bool opening);

    SDL_Window* window_ = nullptr;
    int zoom_ = 2;
    int wanted_zoom_ = 2;
    bool fit_ = false;
    bool frame_known_ = false;  // the window manager told the frame's size (once the window is shown)
    int connection_fd_ = -1;
    uint32_t last_event_ticks_ = 0;  // SDL ticks of the last event handled
    bool shown_ = false;
    bool shortcut_held_ = false;  // the last key went down with Control or (left) Alt held
    bool stale_ = true;  // the window needs the whole frame again even where it did not change
    int32_t frame_width_ = 0, frame_height_ = 0;  // of the frame last shown
    std::vector<uint8_t> last_frame_;
    std::vector<uint32_t> zoomed_row_;
    POINT pointer_{-1, -1};  // device pixel of the last move
    std::map<int, SDL_Cursor*> cursors_;
};

} // namespace plat::ui
