/*
 * Text measuring and drawing for skins, plus a shared cache of platform fonts. FontDescription is
 * parsed from skin text and turned into a FontRep that owns one platform font. Font is a counted
 * handle to a cache entry, so equal descriptions share one FontRep; the cache is created by the
 * first handle and destroyed with the last. Drawing selects the font into the target context,
 * draws one line, then restores the context's previous colour, font and background mode.
 */
#include "skinner/Font.h"

#include "base/Convert.h"
#include "base/Log.h"
#include "plat/Screen.h"

#include <algorithm>

namespace skinner {

namespace {
constexpr wchar_t ellipsis = L'\x2026';
constexpr uint32_t horizontal_formats[] = {plat::DT_LEFT, plat::DT_CENTER, plat::DT_RIGHT};
constexpr uint32_t vertical_formats[] = {plat::DT_TOP, plat::DT_VCENTER, plat::DT_BOTTOM};

// The two halves of a UTF-16 surrogate pair, used so an ellipsis cut never splits a character.
bool high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool low_surrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
} // namespace

// Reads four integers (size, bold, italic, underline), then takes the rest after blanks as the
// face name. Fields read before a failed integer keep their new values, and the face is left
// unchanged.
bool FontDescription::parse(std::wstring_view text) {
    const wchar_t* at = text.data();
    const wchar_t* end = text.data() + text.size();
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const wchar_t* next = liba::read_int(values[i], at, end);
        if (!next)
            return false;
        at = next;
        switch (i) {
        case 0: size = values[0]; break;
        case 1: bold = values[1] != 0; break;
        case 2: italic = values[2] != 0; break;
        case 3: underline = values[3] != 0; break;
        }
    }
    at = liba::skip_blanks(at, end);
    face.assign(at, end);
    return true;
}

// Points become pixels at 96 per inch, scaled and negated. Example: size 9, scale 2 gives
// -(18)*96/72 = -24. Clamping keeps a huge skin size inside int32 range.
int32_t FontDescription::logical_height() const {
    const int64_t height = -(int64_t(size) * int64_t(scale)) * 96 / 72;
    return int32_t(std::clamp(height, -max_height, max_height));
}

FontRep::FontRep(const FontDescription& description) {
    plat::LogFont log_font;
    log_font.height = description.logical_height();
    log_font.weight = description.bold ? plat::FW_BOLD : plat::FW_NORMAL;
    log_font.italic = description.italic;
    log_font.underline = description.underline;
    log_font.char_set = plat::DEFAULT_CHARSET;
    // One character is left for the terminator in the platform's fixed-size face buffer.
    log_font.face_name = description.face.substr(0, plat::LF_FACESIZE - 1);
    liba::get_log() << L"dpiy=" << plat::get_device_caps(nullptr, plat::LOGPIXELSY)
                    << L" log_font.lfHeight=" << log_font.height << L"}\n";
    font_ = plat::create_font(log_font);
    if (!font_)
        liba::get_log() << L"ERROR: FontRep::FontRep() Failed to create font\n";
}

FontRep::~FontRep() { plat::delete_font(font_); }

// The cache lives from the first handle to the last.
struct Font::Entry {
    // The entry's own map position, so release() can erase it without searching. std::map
    // iterators stay valid while other entries come and go.
    std::map<FontDescription, Entry>::iterator self;
    int count = 0;
    std::unique_ptr<FontRep> rep;
};

namespace {
using FontCache = std::map<FontDescription, Font::Entry>;
std::unique_ptr<FontCache>& cache() {
    static std::unique_ptr<FontCache> instance;
    return instance;
}
} // namespace

Font::Font(const FontDescription& description) {
    if (!cache())
        cache() = std::make_unique<FontCache>();
    // An equal description finds the existing entry, and its FontRep is built only once. Entry
    // addresses are stable in a map, so entry_ stays valid.
    auto [it, created] = cache()->try_emplace(description);
    if (created) {
        it->second.self = it;
        it->second.rep = std::make_unique<FontRep>(description);
    }
    entry_ = &it->second;
    ++entry_->count;
}

Font::Font(const Font& other) : entry_(other.entry_) {
    if (entry_)
        ++entry_->count;
}

Font& Font::operator=(const Font& other) {
    // The count is raised before release(), so self-assignment never drops the count to zero and
    // frees the entry it still needs.
    Entry* entry = other.entry_;  // other may be this handle
    if (entry)
        ++entry->count;
    release();
    entry_ = entry;
    return *this;
}

Font::~Font() { release(); }

void Font::release() {
    if (!entry_)
        return;
    // The last handle erases its entry; an empty cache is destroyed too, so cache_size() reports 0
    // again.
    if (--entry_->count == 0) {
        cache()->erase(entry_->self);
        if (cache()->empty())
            cache().reset();
    }
    entry_ = nullptr;
}

size_t Font::cache_size() { return cache() ? cache()->size() : 0; }

plat::HFONT Font::get_font() const { return entry_ ? entry_->rep->font() : nullptr; }

plat::POINT Font::get_text_extent(std::wstring_view text) const {
    plat::HDC dc = plat::get_screen_dc();
    // No font handle draws with whatever the context already has selected.
    plat::HFONT previous = get_font() ? plat::select_font(dc, get_font()) : nullptr;
    plat::RECT r{0, 0, 1, 1};
    const int height =
        plat::draw_text(dc, text, r, plat::DT_CALCRECT | plat::DT_NOPREFIX | plat::DT_VCENTER | plat::DT_SINGLELINE);
    if (previous)
        plat::select_font(dc, previous);
    plat::delete_dc(dc);
    // DT_CALCRECT starts from a 1x1 rectangle, so empty text would report width 1; it is forced to
    // 0.
    return {text.empty() ? 0 : r.right, height};
}

void Font::draw(Canvas& canvas, const SkinColour& colour, std::wstring_view text, plat::POINT position,
                plat::POINT size, int horizontal, int vertical, uint32_t extra) const {
    if (!entry_)
        return;
    // Indexes come from skin data: anything outside 0..2 takes the nearest alignment.
    horizontal = std::clamp(horizontal, 0, 2);
    // A text wider than its rectangle starts at the left edge whatever its alignment: centred or
    // right-aligned, its first characters would be cut off, and a centred one would lose both ends.
    if (horizontal != 0 && get_text_extent(text).x > size.x)
        horizontal = 0;
    // DT_SINGLELINE is always added: the callers break lines themselves.
    const uint32_t format = horizontal_formats[horizontal] |
                            vertical_formats[std::clamp(vertical, 0, 2)] | extra | plat::DT_SINGLELINE;
    plat::HDC dc = canvas.dc();
    const plat::COLORREF previous_colour = plat::set_text_color(dc, plat::skin_colour(colour));
    plat::HFONT previous_font = get_font() ? plat::select_font(dc, get_font()) : nullptr;
    const int previous_mode = plat::set_bk_mode(dc, plat::TRANSPARENT);
    // Right and bottom are computed in 64 bits and clamped, so a rectangle near the int32 limit
    // does not wrap to a negative edge.
    plat::RECT r{position.x, position.y, int32_t(std::clamp<int64_t>(int64_t(position.x) + size.x, INT32_MIN, INT32_MAX)),
                 int32_t(std::clamp<int64_t>(int64_t(position.y) + size.y, INT32_MIN, INT32_MAX))};
    plat::draw_text(dc, text, r, format);
    // A zero previous mode means the call failed, so there is nothing to restore.
    if (previous_mode)
        plat::set_bk_mode(dc, previous_mode);
    if (previous_font)
        plat::select_font(dc, previous_font);
    plat::set_text_color(dc, previous_colour);
}

void Font::draw_text(Canvas& canvas, const SkinColour& colour, std::wstring_view text, plat::POINT position,
                     plat::POINT size, int horizontal, int vertical) const {
    // DT_NOPREFIX draws '&' literally instead of as an underline marker.
    draw(canvas, colour, text, position, size, horizontal, vertical, plat::DT_NOPREFIX);
}

// Returns how many characters fit before an ellipsis within width, or the whole length if the text
// fits unaltered. The binary search keeps lo as a fitting prefix and hi as one that does not.
// Example: ten 8-pixel characters, width 50, ellipsis 10. The probes are mid 5 (50 ≥ 50, hi=5), 2
// (26, lo=2), 3 (34, lo=3), 4 (42, lo=4), then mid 4 equals lo and the loop stops with 4. If not
// even the ellipsis fits, it returns 0.
size_t Font::ellipsis_length(std::wstring_view text, int32_t width) const {
    if (text.empty() || get_text_extent(text).x <= width)
        return text.size();
    const int32_t e = get_text_extent(std::wstring_view(&ellipsis, 1)).x;
    size_t lo = 0, hi = text.size();
    for (;;) {
        const size_t mid = (lo + hi) / 2;
        if (int64_t(get_text_extent(text.substr(0, mid)).x) + e >= width) {
            if (hi == mid)
                break;
            hi = mid;
        } else {
            if (lo == mid)
                break;
            lo = mid;
        }
    }
    // Never end the kept part between the two halves of a surrogate pair.
    if (lo > 0 && lo < text.size() && high_surrogate(text[lo - 1]) && low_surrogate(text[lo]))
        --lo;
    return lo;
}

void Font::draw_text_ellipsis(Canvas& canvas, const SkinColour& colour, std::wstring_view text,
                              plat::POINT position, plat::POINT size, int horizontal, int vertical) const {
    if (!entry_)
        return;
    const size_t keep = ellipsis_length(text, size.x);
    if (keep == text.size()) {
        draw_text(canvas, colour, text, position, size, horizontal, vertical);
        return;
    }
    // The kept prefix plus one ellipsis character is drawn with the caller's alignment.
    std::wstring cut(text.substr(0, keep));
    cut += ellipsis;
    draw_text(canvas, colour, cut, position, size, horizontal, vertical);
}

} // namespace skinner
