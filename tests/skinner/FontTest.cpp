/*
 * Tests FontDescription parsing, height computation and ordering, and Font: its cache of platform
 * fonts shared per description, text extents, ellipsis cuts and drawing into memory bitmaps. Page
 * is a 200 x 60 white bitmap selected into a memory DC, and its ink() returns the box around every
 * non-white pixel. Draw tests wrap that DC in a CanvasImpl and a Canvas, then compare pixels or
 * ink boxes against positions computed from text extents. The face used has fixed metrics, so
 * widths are multiples of one character's width.
 */
#include "skinner/Font.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

using namespace skinner;

namespace {

// Fills only size and face; the flags and scale keep their defaults.
FontDescription mono(int size = 10) {
    FontDescription d;
    d.size = size;
    d.face = L"Courier New";
    return d;
}

struct Page {
    Page() {
        // bitmap and dc are members declared before the constructor body runs, so both exist here.
        // The bitmap is selected before the fill so the white lands on it.
        plat::select_bitmap(dc, bitmap);
        plat::fill_rect(dc, {0, 0, 200, 60}, plat::rgb(255, 255, 255));
    }
    ~Page() {
        // Deletes the DC, which still has the bitmap selected, and then the bitmap.
        plat::delete_dc(dc);
        plat::delete_bitmap(bitmap);
    }
    plat::RECT ink() const {
        // Starts as an inverted box so the first inked pixel sets every edge. If nothing is inked,
        // right stays INT_MIN, which the last test relies on.
        plat::RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 200; ++x)
                if (plat::get_pixel(dc, x, y) != plat::rgb(255, 255, 255)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    plat::HBITMAP bitmap = plat::create_bitmap(200, 60);
    plat::HDC dc = plat::create_compatible_dc(nullptr);
};

} // namespace

TEST(FontDescription, ParsesSizeFlagsAndFace) {
    FontDescription d;
    // The fields are size, then the bold, italic and underline flags, then the face as the rest of
    // the string.
    EXPECT_TRUE(d.parse(L"10 1 0 0 Courier New"));
    EXPECT_EQ(d.size, 10);
    EXPECT_TRUE(d.bold);
    EXPECT_FALSE(d.italic);
    EXPECT_FALSE(d.underline);
    EXPECT_EQ(d.face, L"Courier New");

    FontDescription all(2);
    // Any nonzero flag counts as set, so 5 and -1 set italic and underline. The face keeps inner
    // and trailing blanks. Parsing leaves the scale passed to the constructor unchanged.
    EXPECT_TRUE(all.parse(L"  8 0 5 -1   Some  Face "));
    EXPECT_EQ(all.scale, 2);
    EXPECT_TRUE(all.italic);
    EXPECT_TRUE(all.underline);
    EXPECT_EQ(all.face, L"Some  Face ");

    FontDescription bare;
    EXPECT_TRUE(bare.parse(L"9 0 0 0"));
    EXPECT_EQ(bare.face, L"");

    FontDescription partial;
    // A partial parse returns false but keeps the fields it did read, here size 14 and bold. The
    // face stays at its default.
    EXPECT_FALSE(partial.parse(L"14 1"));
    EXPECT_EQ(partial.size, 14);
    EXPECT_TRUE(partial.bold);
    EXPECT_EQ(partial.face, L"Tahoma");

    FontDescription none;
    // Nothing could be read, so every field keeps its default, including size 12.
    EXPECT_FALSE(none.parse(L"big"));
    EXPECT_EQ(none.size, 12);
    EXPECT_EQ(none.face, L"Tahoma");
}

TEST(FontDescription, HeightsAndOrder) {
    FontDescription d(2);
    // The values fit minus size times scale times 128, divided by 96 and truncated: size 12 at
    // scale 2 gives -3072 / 96 = -32.
    EXPECT_EQ(d.logical_height(), -32);
    d.scale = 1;
    EXPECT_EQ(d.logical_height(), -16);
    d.size = 10;
    EXPECT_EQ(d.logical_height(), -13);  // -1280 / 96 truncates toward zero
    d.size = -12;
    // A negative size flips the sign and gives a positive height.
    EXPECT_EQ(d.logical_height(), 16);
    // Sizes whose product overflows 32 bits are computed in 64 and cut.
    d.size = INT32_MAX;
    d.scale = 4;
    EXPECT_EQ(d.logical_height(), -FontDescription::max_height);
    d.size = INT32_MIN;
    EXPECT_EQ(d.logical_height(), FontDescription::max_height);

    FontDescription a, b;
    b.size = 1;
    b.scale = 2;
    EXPECT_LT(a, b);  // scale first
    b.scale = 1;
    // At equal scale, the default size of 12 is larger than 1, so a sorts after b.
    EXPECT_GT(a, b);
    b = a;
    b.underline = true;
    a.italic = false;
    EXPECT_LT(a, b);
    b = a;
    // Face "A" sorts before the default face, so a is greater.
    b.face = L"A";
    EXPECT_GT(a, b);
    EXPECT_EQ(a, FontDescription());
}

TEST(Font, OneDescriptionSharesOnePlatformFont) {
    testing_support::LogCapture log;
    // cache_size counts the platform fonts alive, one per distinct description.
    EXPECT_EQ(Font::cache_size(), 0u);
    {
        Font first(mono()), second(mono());
        Font other(mono(11));
        EXPECT_EQ(Font::cache_size(), 2u);
        EXPECT_EQ(first.get_font(), second.get_font());
        EXPECT_NE(first.get_font(), other.get_font());
        Font copy = other;
        // copy still holds the size-11 font, so emptying other frees nothing.
        other = Font();
        EXPECT_EQ(Font::cache_size(), 2u);
        copy = first;
        // Reassigning copy drops the last holder of the size-11 font, and its entry goes.
        EXPECT_EQ(Font::cache_size(), 1u);
        Font self = copy;
        Font& alias = self;
        // Self-assignment through a reference must keep the shared font.
        self = alias;
        EXPECT_EQ(self.get_font(), first.get_font());
    }
    EXPECT_EQ(Font::cache_size(), 0u);
    // One platform font was made per description.
    EXPECT_EQ(log.text(), L"dpiy=96 log_font.lfHeight=-13}\ndpiy=96 log_font.lfHeight=-14}\n");
    Font empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.get_font(), nullptr);
}

TEST(Font, ExtentsOfAFixedMetricFont) {
    Font font(mono());
    const plat::POINT one = font.get_text_extent(L"x");
    EXPECT_GT(one.x, 0);
    EXPECT_EQ(font.get_text_extent(L"abcd").x, 4 * one.x);
    // "a&b" measures three cells, so '&' is taken as a plain character.
    EXPECT_EQ(font.get_text_extent(L"a&b").x, 3 * one.x);
    const plat::POINT empty = font.get_text_extent(L"");
    EXPECT_EQ(empty.x, 0);
    // Empty text has no width but still a full line height.
    EXPECT_EQ(empty.y, one.y);
}

TEST(Font, EllipsisCuts) {
    Font font(mono());
    // The ellipsis is checked to be exactly one cell, so the expected counts below can be worked
    // in cells.
    const int32_t c = font.get_text_extent(L"x").x;
    ASSERT_EQ(font.get_text_extent(L"\x2026").x, c);
    const std::wstring text = L"abcdefgh";
    EXPECT_EQ(font.ellipsis_length(text, 8 * c), 8u);   // fits whole
    EXPECT_EQ(font.ellipsis_length(text, 5 * c), 3u);   // 3 + ellipsis = 4 < 5; 4 + ellipsis reaches 5
    // At 5c + 1, four characters plus the ellipsis come to 5c, which is below the width, so four
    // are kept.
    EXPECT_EQ(font.ellipsis_length(text, 5 * c + 1), 4u);
    EXPECT_EQ(font.ellipsis_length(text, 2 * c), 0u);   // first character plus ellipsis too wide
    EXPECT_EQ(font.ellipsis_length(text, 0), 0u);
    EXPECT_EQ(font.ellipsis_length(L"", 0), 0u);
    // A cut between the halves of a surrogate pair keeps neither half.
    const std::wstring pair = std::wstring(L"abc") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"defgh";
    ASSERT_EQ(font.get_text_extent(pair).x, 10 * c);
    // Keeping four code units would keep only the high half of the pair, so the cut falls back to
    // three. At 6c + 1 both halves fit, giving five.
    EXPECT_EQ(font.ellipsis_length(pair, 5 * c + 1), 3u);
    EXPECT_EQ(font.ellipsis_length(pair, 6 * c + 1), 5u);
}

TEST(Font, EllipsisDrawingShowsTheCutText) {
    Font font(mono());
    const int32_t c = font.get_text_extent(L"x").x;
    Page cut, expected;
    CanvasImpl a(cut.dc, {0, 0}, {200, 60}), b(expected.dc, {0, 0}, {200, 60});
    Canvas ca(&a), cb(&b);
    // Both draws should give identical pixels: at 5c the cut keeps "abc", as ellipsis_length gave
    // above.
    font.draw_text_ellipsis(ca, {0, 0, 0, 0}, L"abcdefgh", {0, 0}, {5 * c, 30}, 0, 0);
    font.draw_text(cb, {0, 0, 0, 0}, L"abc\x2026", {0, 0}, {5 * c, 30}, 0, 0);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(plat::get_pixel(cut.dc, x, y), plat::get_pixel(expected.dc, x, y)) << x << "," << y;
    EXPECT_LE(cut.ink().right, 5 * c);
}

TEST(Font, AlignmentIndexesPlaceTheInk) {
    Font font(mono(14));
    const plat::POINT text = font.get_text_extent(L"MM");
    struct Case {
        int h, v;
        int expect_h, expect_v;
    } cases[] = {{0, 0, 0, 0}, {2, 1, 2, 1}, {1, 2, 1, 2}, {7, -3, 2, 0}, {-1, 9, 0, 2}};
    const plat::POINT position{20, 5}, size{160, 50};
    for (const Case& k : cases) {
        Page page;
        CanvasImpl impl(page.dc, {0, 0}, {200, 60});
        Canvas canvas(&impl);
        font.draw_text(canvas, {0, 0, 255, 0}, L"MM", position, size, k.h, k.v);
        const plat::RECT ink = page.ink();
        const int left = k.expect_h == 0 ? position.x
                         : k.expect_h == 1 ? position.x + (size.x - text.x) / 2
                                           : position.x + size.x - text.x;
        const int top = k.expect_v == 0 ? position.y
                        : k.expect_v == 1 ? position.y + (size.y - text.y) / 2
                                          : position.y + size.y - text.y;
        EXPECT_GE(ink.left, left) << k.h << "," << k.v;
        EXPECT_LE(ink.right, left + text.x) << k.h << "," << k.v;
        // The ink may end up to 3 pixels short of the text's right end to allow for glyph
        // bearings.
        EXPECT_GE(ink.right, left + text.x - 3) << k.h << "," << k.v;
        EXPECT_GT(ink.top, top) << k.h << "," << k.v;
        EXPECT_LT(ink.bottom, top + text.y) << k.h << "," << k.v;
        EXPECT_EQ(plat::get_pixel(page.dc, ink.left + 1, (ink.top + ink.bottom) / 2) & 0xFFFF, 0u);  // blue ink
    }
}

// Centred or right-aligned, a text wider than its rectangle would lose its start (centred, both
// ends): it is drawn from the left edge instead, so only its end is cut.
TEST(Font, ATextWiderThanItsRectangleStartsAtTheLeftWhateverItsAlignment) {
    Font font(mono());
    const int32_t c = font.get_text_extent(L"x").x;
    const auto same = [](const Page& a, const Page& b) {
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (plat::get_pixel(a.dc, x, y) != plat::get_pixel(b.dc, x, y))
                    return false;
        return true;
    };
    Page left;
    CanvasImpl left_impl(left.dc, {0, 0}, {200, 60});
    Canvas left_canvas(&left_impl);
    // The left-aligned draw of a text wider than 5 cells is the reference the other alignments
    // must match.
    font.draw_text(left_canvas, {0, 0, 0, 0}, L"abcdefgh", {10, 5}, {5 * c, 30}, 0, 1);
    EXPECT_LE(left.ink().right, 10 + 5 * c);
    for (int h : {1, 2}) {
        Page page;
        CanvasImpl impl(page.dc, {0, 0}, {200, 60});
        Canvas canvas(&impl);
        font.draw_text(canvas, {0, 0, 0, 0}, L"abcdefgh", {10, 5}, {5 * c, 30}, h, 1);
        EXPECT_TRUE(same(page, left)) << "alignment " << h;
    }
}

TEST(Font, DrawingRestoresTheContextAndAnEmptyFontDrawsNothing) {
    Page page;
    CanvasImpl impl(page.dc, {0, 0}, {200, 60});
    Canvas canvas(&impl);
    // A text colour and a font of the test's own are set first, so the check can show that
    // draw_text puts both back.
    plat::set_text_color(page.dc, plat::rgb(1, 2, 3));
    plat::HFONT mine = plat::create_font(plat::LogFont{});
    plat::HFONT stock = plat::select_font(page.dc, mine);
    Font font(mono());
    font.draw_text(canvas, {9, 9, 9, 0}, L"&", {0, 0}, {100, 40}, 0, 0);
    EXPECT_EQ(plat::get_text_color(page.dc), plat::rgb(1, 2, 3));
    // Selecting the stock font back returns whatever was selected, which must still be the test's
    // font.
    EXPECT_EQ(plat::select_font(page.dc, stock), mine);
    plat::delete_font(mine);
    EXPECT_GT(page.ink().right, 0);  // '&' drawn as it stands

    Page blank;
    CanvasImpl other(blank.dc, {0, 0}, {200, 60});
    Canvas empty_canvas(&other);
    Font().draw_text(empty_canvas, {0, 0, 0, 0}, L"text", {0, 0}, {100, 40}, 0, 0);
    // A right edge of INT_MIN means no pixel was inked.
    EXPECT_EQ(blank.ink().right, INT_MIN);
}
