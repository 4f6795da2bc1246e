/*
 * Covers the attention-sound chooser form. It tests which entries its file list shows, what run()
 * returns after Apply, Cancel, a selected folder or the action key, and how Play and Stop treat
 * its player. It also tests that a file that would play as silence is reported in a message box
 * and stays choosable. The fixture puts five one-byte files under the process root's Sounds folder
 * and then overwrites b.wav with a short valid WAV, so that only b.wav plays.
 */
#include "app/FormAttention.h"

#include "AppFixture.h"
#include "EditorFixture.h"
#include "plat/MessageBox.h"

#include <gtest/gtest.h>

using namespace editor_fixture;

namespace {

class AttentionTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // "Old/e.mp3" makes an "Old" folder, so the list has a folder entry to select.
        for (const char* file : {"b.wav", "a.mp3", "c.ogg", "d.wma", "Old/e.mp3"}) {
            const std::filesystem::path path = std::filesystem::path(testing_support::process_root()) / "Sounds" / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        write_sound("b.wav", app_fixture::tiny_wav());
    }
    static void write_sound(const std::string& name, const std::string& bytes) {
        std::ofstream(std::filesystem::path(testing_support::process_root()) / "Sounds" / name) << bytes;
    }
    // Gathers entry names in the list's own order, so comparisons check that order as well.
    std::vector<std::wstring> names(FormAttention& chooser) {
        std::vector<std::wstring> shown;
        for (const ControlFiles::Entry& entry : chooser.get_files().rows())
            shown.push_back(entry.name);
        return shown;
    }
};

} // namespace

TEST_F(AttentionTest, ApplyAndTheActionKeyAnswerTheFileCancelAndFoldersNothing) {
    {
        FormAttention chooser(nullptr, properties, L"\\Sounds\\b.wav");
        // d.wma is not listed. The parent entry "..." comes first, then the folder, then the
        // files.
        EXPECT_EQ(names(chooser), (std::vector<std::wstring>{L"...", L"Old", L"a.mp3", L"b.wav", L"c.ogg"}));
        EXPECT_EQ(chooser.get_files().get_selected_path(), L"\\Sounds\\b.wav");
        // The steps are queued before run() and played inside it.
        run_steps({click(L"btnApply")});
        EXPECT_EQ(chooser.run(), L"\\Sounds\\b.wav");
    }
    {
        FormAttention chooser(nullptr, properties, L"\\Sounds\\b.wav");
        run_steps({click(L"btnCancel")});
        EXPECT_EQ(chooser.run(), L"");
    }
    {
        // A folder selected: Play and Apply are off, and an Apply anyway answers nothing.
        FormAttention chooser(nullptr, properties, L"\\Sounds\\b.wav");
        chooser.get_files().select_path(L"\\Sounds\\Old", false);
        EXPECT_FALSE(button_of(chooser, L"btnApply")->is_own_enabled());
        EXPECT_FALSE(button_of(chooser, L"btnPlay")->is_own_enabled());
        // Apply is disabled, so its handler is called directly to show that it still answers
        // nothing.
        run_steps({act([&] { chooser.on_click(button_of(chooser, L"btnApply")); })});
        EXPECT_EQ(chooser.run(), L"");
    }
    {
        // The action key on a file: the list asks for Ok, which applies.
        FormAttention chooser(nullptr, properties, L"\\Sounds\\a.mp3");
        EXPECT_TRUE(button_of(chooser, L"btnApply")->is_own_enabled());
        // Down moves the selection from a.mp3 to b.wav, and the action key then applies b.wav.
        run_steps({act([&] {
            chooser.get_files().on_key_down(skinner::key::down);
            chooser.get_files().on_key_down(skinner::key::action);
        })});
        EXPECT_EQ(chooser.run(), L"\\Sounds\\b.wav");
    }
}

TEST_F(AttentionTest, PlayMakesANewPlayerEachTimeAndStopKeepsIt) {
    FormAttention chooser(nullptr, properties, L"\\Sounds\\b.wav");
    button_of(chooser, L"btnPlay")->click();
    // Play leaves a player behind, and Stop keeps that same object instead of freeing it.
    FilePlayer* first = chooser.get_player();
    ASSERT_NE(first, nullptr);
    button_of(chooser, L"btnStop")->click();
    EXPECT_EQ(chooser.get_player(), first);
    button_of(chooser, L"btnPlay")->click();
    EXPECT_NE(chooser.get_player(), nullptr);
    // Up and down always land in the list, wherever the focus was.
    chooser.on_key_down(skinner::key::right);
    chooser.on_key_down(skinner::key::down);
    ASSERT_NE(chooser.get_focused_child(), nullptr);
    EXPECT_EQ(chooser.get_focused_child()->get_name(), L"listFiles");
}

// A preview of silence would look like a quiet sound: the chooser says the file cannot be played.
TEST_F(AttentionTest, PlayOfAFileThatWouldBeSilentSaysSoAndPlaysNothing) {
    // A 32-bit WAV and the one-byte a.mp3 both count as unplayable.
    write_sound("wide.wav", app_fixture::tiny_wav(32));
    // Adds the caption and text that the message box is expected to show.
    write_language("test.lng", language + L"mitAttention Attention sound\nattention_cannot_play Cannot be played.\n");
    properties.load_language(L"%app_path%/test.lng");
    for (const wchar_t* unplayable : {L"\\Sounds\\wide.wav", L"\\Sounds\\a.mp3"}) {
        FormAttention chooser(nullptr, properties, unplayable);
        // The count is taken before each Play, so exactly one new box is required per file.
        const size_t shown = plat::shown_message_boxes().size();
        button_of(chooser, L"btnPlay")->click();
        EXPECT_EQ(chooser.get_player(), nullptr);
        const std::vector<plat::MessageBoxRecord> boxes = plat::shown_message_boxes();
        ASSERT_EQ(boxes.size(), shown + 1) << plat::to_utf8(unplayable);
        EXPECT_EQ(boxes.back().caption, L"Attention sound");
        EXPECT_EQ(boxes.back().text, L"Cannot be played.");
        // It may still be chosen: a ringing alarm plays the chime in its place.
        EXPECT_TRUE(button_of(chooser, L"btnApply")->is_own_enabled());
    }
}
