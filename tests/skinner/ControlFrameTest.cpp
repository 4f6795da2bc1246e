#include "skinner/controls/ControlFrame.h"

#include "SkinFixture.h"
#include "skinner/Container.h"
#include "skinner/Properties.h"

#include <gtest/gtest.h>

using namespace skinner;
using namespace skin_fixture;

namespace {

// frmWrap wraps with BorderMin 2, 2. frmPlain does not wrap. frmRight holds right-aligned "Hi" at
// (10, 10) sized 100 x 40. frmLines wraps and is aligned top left. frmAuto sizes itself, with
// BorderMin 3, 4 and BorderMax 5, 6. under is a plain control at the origin, beneath frmRight.
const char* const frame_skin = R"(<skin id="f"><design width="240" height="320"/>
  <form name="Form">
    <point name="Size" x="220" y="120"/>
    <control name="frmWrap"><int name="Wrap" value="1"/><point name="BorderMin" x="2" y="2"/>
      <font name="Normal" value="10 0 0 0 Courier New"/></control>
    <control name="frmPlain"><font name="Normal" value="10 0 0 0 Courier New"/></control>
    <control name="frmRight"><string name="HAlignment" value="RIGHT"/><string name="Text" value="Hi"/>
      <point name="Position" x="10" y="10"/><point name="Size" x="100" y="40"/>
      <font name="Normal" value="10 0 0 0 Courier New"/></control>
    <control name="frmLines"><int name="Wrap" value="1"/><string name="VAlignment" value="TOP"/>
      <string name="HAlignment" value="LEFT"/><font name="Normal" value="10 0 0 0 Courier New"/></control>
    <control name="frmAuto"><int name="AutoSize" value="1"/><point name="BorderMin" x="3" y="4"/>
      <point name="BorderMax" x="5" y="6"/><point name="Size" x="10" y="100"/>
      <string name="Text" value="abc"/><font name="Normal" value="10 0 0 0 Courier New"/></control>
    <control name="under"><point name="Position" x="0" y="0"/><point name="Size" x="50" y="50"/></control>
  </form></skin>)";

// Builds the font from the same description string the skin uses, so the measured cells match what
// the frames draw.
Font courier() {
    FontDescription d;
    d.parse(L"10 0 0 0 Courier New");
    return Font(d);
}

struct ControlFrameTest : testing::Test {
    ControlFrameTest() {
        properties.load_skin(write_skin(frame_skin), {240, 320});
        owner = std::make_unique<Container>(&form, &properties, L"Form", creation_named, nullptr);
        cw = courier().get_text_extent(L"M").x;
        lh = courier().get_text_extent(L"M").y;
    }
    // A wrapping frame with room for `chars` characters a line.
    std::vector<std::wstring> wrapped(std::wstring_view text, int chars) {
        ControlFrame frame(owner.get(), L"frmWrap");
        // The extra 2 is frmWrap's BorderMin.x, so the text gets chars cells of width.
        frame.set_rect({0, 0}, {2 + chars * cw, 100});
        frame.set_text(text);
        return frame.get_lines();
    }
    Properties properties;
    FormStandIn form;
    std::unique_ptr<Container> owner;
    int32_t cw = 0, lh = 0;
};

using Lines = std::vector<std::wstring>;

} // namespace

TEST_F(ControlFrameTest, WrappingBreaksAtMarkersLineFeedsAndBlanks) {
    ASSERT_GT(cw, 0);
    // The two characters backslash and n act as a break marker, just as a real line feed does.
    EXPECT_EQ(wrapped(L"A\\nB", 10), (Lines{L"A", L"B"}));
    EXPECT_EQ(wrapped(L"A\nB", 10), (Lines{L"A", L"B"}));
    EXPECT_EQ(wrapped(L"A\\n\\nB", 10), (Lines{L"A", L"", L"B"}));  // a marker right after a marker counts
    EXPECT_EQ(wrapped(L"A\\n B", 10), (Lines{L"A", L" B"}));
    // With 9 cells, "one two" (7) fits, and adding " three" would need 13, so the break falls at
    // the last blank.
    EXPECT_EQ(wrapped(L"one two three", 9), (Lines{L"one two", L"three"}));
    EXPECT_EQ(wrapped(L"one two", 9), (Lines{L"one two"}));
    // A word longer than the line is not split. It takes a line of its own, and the rest wraps as
    // usual.
    EXPECT_EQ(wrapped(L"Supercalifragilistic is long", 9), (Lines{L"Supercalifragilistic", L"is long"}));
    // Empty text still yields one empty line.
    EXPECT_EQ(wrapped(L"", 9), (Lines{L""}));

    ControlFrame plain(owner.get(), L"frmPlain");
    plain.set_text(L"A\\nB\nC");
    // Without Wrap, neither markers nor line feeds break the text, and the text is kept exactly as
    // given.
    EXPECT_EQ(plain.get_lines(), (Lines{L"A\\nB\nC"}));
}

TEST_F(ControlFrameTest, ResizingBreaksAnewAndTheSameTextInvalidatesNothing) {
    ControlFrame frame(owner.get(), L"frmWrap");
    frame.set_rect({0, 0}, {2 + 9 * cw, 100});
    frame.set_text(L"one two three");
    ASSERT_EQ(frame.get_lines().size(), 2u);
    // Widening the frame to 20 cells breaks the text again, and the whole text now fits on one
    // line.
    frame.set_rect({0, 0}, {2 + 20 * cw, 100});
    EXPECT_EQ(frame.get_lines(), (Lines{L"one two three"}));
    // form.dirty gains no entry when the same text is set again and exactly one entry for
    // different text.
    const size_t dirty = form.dirty.size();
    frame.set_text(L"one two three");
    EXPECT_EQ(form.dirty.size(), dirty);
    frame.set_text(L"other");
    EXPECT_EQ(form.dirty.size(), dirty + 1);
}

TEST_F(ControlFrameTest, AutoSizeMeasuresTheTextWithItsBorders) {
    ControlFrame frame(owner.get(), L"frmAuto");
    // The auto width is the text "abc" (3 * cw) plus BorderMin.x 3 and BorderMax.x 5. The auto
    // height is one line plus 4 and 6.
    EXPECT_EQ(frame.get_auto_width(), 3 * cw + 8);
    EXPECT_EQ(frame.get_auto_height(), lh + 10);
    EXPECT_EQ(frame.get_preferred_size().x, 3 * cw + 8);
    // The preferred size takes the auto width but keeps the skin's Size height of 100.
    EXPECT_EQ(frame.get_preferred_size().y, 100);
    EXPECT_FALSE(frame.wants_focus());
}

TEST_F(ControlFrameTest, TapsFallThroughToTheControlUnderneath) {
    Control under(owner.get(), L"under");
    ControlFrame frame(owner.get(), L"frmRight");
    // The tap at (20, 20) lies inside both frmRight and under. The capture goes to under, so the
    // frame lets the tap through.
    owner->pointer_down(pointer_tap, {20, 20}, false);
    EXPECT_EQ(owner->get_captured_child(), &under);
}

TEST_F(ControlFrameTest, OneLineIsAlignedInTheInnerRectangle) {
    ControlFrame frame(owner.get(), L"frmRight");
    Screen screen(220, 120);
    frame.paint(*screen.canvas, {0, 0}, {220, 120});
    const plat::RECT ink = screen.ink();
    // "Hi" is two cells right-aligned inside x 10 to 110, so its ink ends within one cell of 110
    // and starts no earlier than 110 - 2 * cw.
    EXPECT_LE(ink.right, 110);
    EXPECT_GT(ink.right, 110 - cw);
    EXPECT_GE(ink.left, 110 - 2 * cw);
    // The line is centred vertically in the 40-pixel-high frame, with 2 pixels of slack for glyph
    // bearings.
    EXPECT_GT(ink.top, 10 + (40 - lh) / 2 - 2);
    EXPECT_LT(ink.bottom, 10 + (40 + lh) / 2 + 2);
}

TEST_F(ControlFrameTest, LinesThatDoNotFitEndInAnEllipsisOnlyWhenAsked) {
    // A frame of frmLines (wrapping, top and left aligned) with the ellipsis and alignment given.
    const auto draw = [&](std::wstring_view text, plat::POINT size, bool ellipsis, int v_alignment) {
        // A local subclass writes the frame's ellipsis_ and v_alignment_ fields directly after
        // construction, so each draw can pick both.
        struct Frame : ControlFrame {
            Frame(Container* parent, bool ellipsis, int v) : ControlFrame(parent, L"frmLines") {
                ellipsis_ = ellipsis;
                v_alignment_ = v;
            }
        } frame(owner.get(), ellipsis, v_alignment);
        frame.set_rect({10, 10}, size);
        frame.set_text(text);
        // Each draw paints on a fresh 220 x 120 screen, so results can be compared whole with
        // same.
        auto screen = std::make_unique<Screen>(220, 120);
        frame.paint(*screen->canvas, {0, 0}, {220, 120});
        return screen;
    };
    const auto same = [](const Screen& a, const Screen& b) {
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 220; ++x)
                if (a.at(x, y) != b.at(x, y))
                    return false;
        return true;
    };
    // Room for exactly two lines, plus 4 pixels that cannot hold a third.
    const plat::POINT two_lines{20 * cw, 2 * lh + 4};
    // The last line shown ends in "…" and nothing is drawn over it; without the ellipsis the
    // third line is only left out.
    EXPECT_TRUE(same(*draw(L"aaa\nbbb\nccc", two_lines, true, 0), *draw(L"aaa\nbbb\u2026", two_lines, false, 0)));
    const auto plain = draw(L"aaa\nbbb\nccc", two_lines, false, 0);
    EXPECT_TRUE(same(*plain, *draw(L"aaa\nbbb", two_lines, false, 0)));
    // Without the ellipsis the ink stays within the two lines that fit.
    EXPECT_LE(plain->ink().bottom, 10 + 2 * lh);
    // A last line as wide as the frame gives up characters for the "…".
    const plat::POINT narrow{3 * cw + 1, 2 * lh + 4};
    // At 3 * cw + 1 the line "bbb…" would need four cells, so one b gives way to the ellipsis.
    EXPECT_TRUE(same(*draw(L"aaa\nbbb\nccc", narrow, true, 0), *draw(L"aaa\nbb\u2026", narrow, false, 0)));
    // No line fits: the "…" alone, against the bottom.
    const plat::RECT alone = draw(L"aaa\nbbb", {20 * cw, lh - 2}, true, 0)->ink();
    EXPECT_GE(alone.left, 10);
    // The lone ellipsis is one cell wide and starts at the frame's left edge.
    EXPECT_LE(alone.right, 10 + cw);

    // Bottom alignment pushes the first line above the frame; the clip keeps the ink inside.
    const plat::RECT bottom = draw(L"aaa\nbbb\nccc", two_lines, false, 2)->ink();
    EXPECT_GE(bottom.top, 10);
    EXPECT_LE(bottom.bottom, 10 + 2 * lh + 4);
}

// Lines are centred between the borders, so lines that fit between them all show.
TEST_F(ControlFrameTest, CentredLinesFillTheRoomBetweenTheBorders) {
    ControlFrame frame(owner.get(), L"frmWrap");  // borders of 2 all round, centred
    frame.set_rect({10, 10}, {20 * cw, 2 * lh + 4});
    frame.set_text(L"aaa\nbbb");
    Screen screen(220, 120);
    frame.paint(*screen.canvas, {0, 0}, {220, 120});
    const plat::RECT ink = screen.ink();
    // The ink starts below the frame's top border of 2 under y 10.
    EXPECT_GE(ink.top, 12);
    EXPECT_GT(ink.bottom, 12 + lh);  // the second line is drawn
    EXPECT_LE(ink.bottom, 12 + 2 * lh);
}
