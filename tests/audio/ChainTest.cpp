/*
 * Tests the audio chains by writing files with record chains and reading them back with play
 * chains. Each record call feeds one PCM block to a record chain picked by format name, and the
 * file is complete once that chain is destroyed. Play chains are then opened on those files and on
 * hand-made WAV and MP3 bytes, to check the format found from the content, the title, whether the
 * file is playable, and whether a reader can be handed to a record chain of the same format. The
 * last tests drive FileWriterMP3 directly to check when its file is created, kept or deleted, and
 * that large writes arrive whole.
 */
#include "AudioTestFiles.h"
#include "MP3Fixtures.h"
#include "audio/FileReaderWAV.h"
#include "audio/FileWriterMP3.h"
#include "audio/PlayChain.h"
#include "audio/RecordChain.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace audio;
using namespace audio_test;

namespace {

// Passes zero for the four numeric settings and false for append, then feeds one block. The chain
// is destroyed on return, and the callers rely on that to have a finished file before they open
// it.
void record(const std::wstring& format, const std::string& name, const std::vector<int16_t>& samples, int channels,
            int rate) {
    auto chain = create_record_chain(device_path(name), format, 0, 0, 0, 0, false);
    // A fatal assertion in a void helper returns only from this helper, so the calling test
    // carries on and fails later on the missing file.
    ASSERT_TRUE(chain);
    chain->consumer()->on_data(pcm_block(samples, channels, rate));
}

// Every byte holds the fill character, so a position check in the file shows which block landed
// there.
MP3Data mp3_block(size_t length, char fill) {
    MP3Data block;
    block.buffer = liba::SharedBuffer(length);
    block.buffer.fill(uint8_t(fill));
    block.length = int(length);
    return block;
}

} // namespace

TEST(PlayChain, EachFormatFindsItsChainAndName) {
    record(L"PCM", "p.wav", sine(1000, 1, 8000), 1, 8000);
    record(L"ADPCM", "a.wav", sine(1000, 1, 8000), 1, 8000);
    record(L"GSM", "g.wav", sine(1000, 1, 8000), 1, 8000);
    // The format is expected back under the same name that was used to record it.
    const std::pair<const char*, const wchar_t*> expected[] = {{"p.wav", L"PCM"}, {"a.wav", L"ADPCM"}, {"g.wav", L"GSM"}};
    for (auto [name, format] : expected) {
        auto chain = open_play_chain(device_path(name));
        ASSERT_TRUE(chain) << name;
        EXPECT_EQ(chain->format_name(), format);
        EXPECT_EQ(chain->reader()->bits_per_sample(), 16);
        EXPECT_FALSE(chain->is_stream());
        EXPECT_FALSE(chain->is_remote());
        EXPECT_TRUE(chain->can_seek());
    }
    // The Vorbis case runs only when sox is installed and the synth command succeeds; otherwise it
    // is skipped without failing.
    if (have_sox() && std::system(("sox -n -r 8000 " + linux_path("v.ogg") + " synth 0.2 sine 440").c_str()) == 0) {
        auto chain = open_play_chain(device_path("v.ogg"));
        ASSERT_TRUE(chain);
        EXPECT_EQ(chain->format_name(), L"Vorbis");
    }
}

TEST(PlayChain, AWAVFileNamedMp3IsStillPCMAndTheTitleIsTheBareName) {
    ASSERT_EQ(mkdir(linux_path("sounds").c_str(), 0700), 0);
    // The content is WAV even though the name ends in .mp3, so the PCM expected below shows the
    // format comes from the bytes, not the extension.
    record(L"PCM", "sounds/chime.mp3", sine(100, 1, 8000), 1, 8000);
    auto chain = open_play_chain(L"\\sounds\\chime.mp3");
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->format_name(), L"PCM");
    EXPECT_EQ(chain->title(), L"chime.mp3");
    // Either slash or backslash ends a directory part, and a name with no separator comes back
    // whole.
    EXPECT_EQ(file_name_of(L"a/b\\c.wav"), L"c.wav");
    EXPECT_EQ(file_name_of(L"plain"), L"plain");
}

// A text file, a zero-length file and a missing file all give a null chain rather than a chain
// that fails later.
TEST(PlayChain, TextMissingAndEmptyFilesHaveNoChain) {
    write_file("t.txt", "Just some words in a text file, nothing to hear.\n");
    write_file("empty.wav", "");
    EXPECT_FALSE(open_play_chain(device_path("t.txt")));
    EXPECT_FALSE(open_play_chain(device_path("empty.wav")));
    EXPECT_FALSE(open_play_chain(device_path("missing.wav")));
}

// A file that opens but would play as silence is not playable: samples wider than the device
// takes, no samples at all, or MP3 frames that all fail to decode.
TEST(PlayChain, PlayableMeansAtLeastOneFrameInAFormatTheDeviceTakes) {
    record(L"PCM", "s16.wav", sine(100, 1, 8000), 1, 8000);
    // 0x80 is the midpoint of unsigned 8-bit samples, so these 100 one-byte frames are silence
    // that the device can still take.
    write_file("u8.wav", wav_bytes(1, 1, 8000, 1, 8, "", chunk("data", std::string(100, char(0x80)))));
    // A 32-bit mono frame is 4 bytes, so these 400 bytes are 100 frames in a width the device does
    // not take.
    write_file("s32.wav", wav_bytes(1, 1, 8000, 4, 32, "", chunk("data", std::string(400, '\0'))));
    write_file("none.wav", wav_bytes(1, 1, 8000, 2, 16, "", chunk("data", "")));
    // Zeroed frames decode as silence; frames cut from the middle of a stream refer to bytes
    // before the cut (their first side-information byte), so none decodes.
    const std::string frame = mp3_fixture::mpeg2_frame();
    std::string cut_frame = frame;
    cut_frame[4] = char(0xFF);
    write_file("whole.mp3", mp3_fixture::repeat(frame, 3));
    write_file("cut.mp3", mp3_fixture::repeat(cut_frame, 3));
    write_file("t.txt", "Just some words in a text file, nothing to hear.\n");
    for (const char* name : {"s16.wav", "u8.wav", "whole.mp3"})
        EXPECT_TRUE(is_playable(device_path(name))) << name;
    // These files still open a chain, so playable is a stricter test than opening.
    for (const char* name : {"s32.wav", "none.wav", "cut.mp3"}) {
        EXPECT_TRUE(open_play_chain(device_path(name))) << name;
        EXPECT_FALSE(is_playable(device_path(name))) << name;
    }
    EXPECT_FALSE(is_playable(device_path("t.txt")));
    EXPECT_FALSE(is_playable(device_path("missing.wav")));
}

TEST(PlayChain, VisitHandsTheReaderToTheMatchingRecordChain) {
    record(L"ADPCM", "a.wav", sine(2000, 1, 8000), 1, 8000);
    auto play = open_play_chain(device_path("a.wav"));
    ASSERT_TRUE(play);
    auto pcm = create_record_chain(device_path("pcm.wav"), L"PCM", 0, 0, 0, 0, false);
    // A PCM record chain does not match the ADPCM reader, so visit refuses it.
    EXPECT_FALSE(play->visit(*pcm));
    {
        auto copy = create_record_chain(device_path("copy.wav"), L"ADPCM", 0, 0, 0, 0, false);
        ASSERT_TRUE(play->visit(*copy));
        EXPECT_TRUE(play->reader()->transfer(play->reader()->length()));
    }
    // Passing the reader to the record chain copies the coded blocks, so the copy comes out byte
    // for byte the same as the original.
    std::string original = read_file("a.wav"), copy = read_file("copy.wav");
    EXPECT_EQ(copy, original);
}

TEST(RecordChain, NamesAreMatchedExactly) {
    // The result is dereferenced without a check, because these three names are expected to
    // succeed.
    EXPECT_EQ(create_record_chain(device_path("x"), L"PCM", 1, 16, 8000, 0, false)->format_name(), L"PCM");
    EXPECT_EQ(create_record_chain(device_path("x"), L"ADPCM", 1, 16, 8000, 0, false)->format_name(), L"ADPCM");
    EXPECT_EQ(create_record_chain(device_path("x"), L"GSM", 1, 16, 8000, 0, false)->format_name(), L"GSM");
    // Matching is case-sensitive, and the container name WAV is not a format name.
    EXPECT_FALSE(create_record_chain(device_path("x"), L"pcm", 1, 16, 8000, 0, false));
    EXPECT_FALSE(create_record_chain(device_path("x"), L"WAV", 1, 16, 8000, 0, false));
}

TEST(RecordChain, ConvertingThroughTheChainsKeepsTheSound) {
    std::vector<int16_t> in = sine(8000, 1, 8000);
    record(L"PCM", "in.wav", in, 1, 8000);
    auto play = open_play_chain(device_path("in.wav"));
    {
        auto rec = create_record_chain(device_path("out.wav"), L"ADPCM", 0, 0, 0, 0, false);
        connect(play->provider(), rec->consumer());
        EXPECT_TRUE(play->reader()->transfer(play->reader()->length()));
        // This writer counts blocks, not bytes, which is why the reader of the result reports the
        // same 16 as its length.
        EXPECT_EQ(rec->file_writer()->bytes_written(), 16);   // 8000 samples: 16 blocks of 500
    }
    auto back = open_play_chain(device_path("out.wav"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reader()->length(), 16);
}

// Two blocks are recorded, then the file is reopened to append a third. For ADPCM the file ends up
// 90 + 3×256 = 858 bytes, with RIFF size 850, data size 768 and fact 1500. For GSM it is 60 + 3×65
// = 255 bytes, with RIFF size 247, data size 195 and fact 960.
TEST(RecordChain, AppendingAddsBlocksToTheCodedFormatsOwnFiles) {
    // ADPCM 8000 Hz mono: 256-byte blocks of 500 samples behind 90 bytes; GSM: 65-byte blocks of 320
    // samples behind 60 bytes.
    const struct { const wchar_t* format; int samples_per_block; uint32_t header; uint32_t align; } cases[] = {
        {L"ADPCM", 500, 90, 256}, {L"GSM", 320, 60, 65}};
    for (const auto& c : cases) {
        record(c.format, "app.wav", sine(2 * c.samples_per_block, 1, 8000), 1, 8000);
        {
            auto chain = create_record_chain(device_path("app.wav"), c.format, 0, 0, 0, 0, true);
            ASSERT_TRUE(chain);
            EXPECT_TRUE(chain->file_writer()->is_open());
            // Opening to append starts the count at the two blocks already in the file.
            EXPECT_EQ(chain->file_writer()->bytes_written(), 2);
            chain->consumer()->on_data(pcm_block(sine(c.samples_per_block, 1, 8000), 1, 8000));
            EXPECT_EQ(chain->file_writer()->bytes_written(), 3);
        }
        std::string file = read_file("app.wav");
        ASSERT_EQ(file.size(), c.header + 3 * c.align);
        // The RIFF size leaves out its own 4-byte tag and 4-byte size field.
        EXPECT_EQ(get_u32(file, 4), file.size() - 8);
        // The data bytes start right after the header, so the data chunk's size field is its last
        // four bytes.
        EXPECT_EQ(get_u32(file, c.header - 4), 3 * c.align);
        EXPECT_EQ(get_u32(file, c.header - 12), 3u * c.samples_per_block);   // the fact count
        auto play = open_play_chain(device_path("app.wav"));
        ASSERT_TRUE(play);
        EXPECT_EQ(play->reader()->length(), 3);
    }
}

// A writer that received nothing, opened without append, leaves no file behind, but an existing
// file opened for append is kept.
TEST(FileWriterMP3, NothingReceivedLeavesNoFile) {
    { FileWriterMP3 writer(device_path("n.mp3"), false); EXPECT_TRUE(writer.is_open()); }
    EXPECT_FALSE(file_exists("n.mp3"));
    write_file("kept.mp3", "");
    { FileWriterMP3 writer(device_path("kept.mp3"), true); }
    EXPECT_TRUE(file_exists("kept.mp3"));
}

// A directory with an .mp3 name cannot be opened as a file, and the stat check shows that the
// writer's destructor left it in place.
TEST(FileWriterMP3, AFileItCouldNotOpenIsNeverDeleted) {
    ASSERT_EQ(mkdir(linux_path("folder.mp3").c_str(), 0700), 0);
    { FileWriterMP3 writer(device_path("folder.mp3"), false); EXPECT_FALSE(writer.is_open()); }
    struct stat st {};
    EXPECT_EQ(stat(linux_path("folder.mp3").c_str(), &st), 0);
}

TEST(FileWriterMP3, LargeStreamsArriveWhole) {
    {
        FileWriterMP3 writer(device_path("big.mp3"), false);
        // 70 blocks of 4000 bytes make 280000 bytes, and the final block brings the total to
        // 410000.
        for (int i = 0; i < 70; ++i) writer.on_data(mp3_block(4000, char('a' + i % 26)));
        writer.on_data(mp3_block(130000, 'Z'));   // longer than the stage: written directly
        EXPECT_EQ(writer.bytes_written(), 70 * 4000 + 130000);
    }
    std::string file = read_file("big.mp3");
    ASSERT_EQ(file.size(), 70u * 4000 + 130000);
    // Byte i×4000 + 3999 is the last byte of block i, so a block lost or moved would put a
    // different letter there.
    for (int i = 0; i < 70; ++i) ASSERT_EQ(file[i * 4000 + 3999], char('a' + i % 26)) << i;
    EXPECT_EQ(file.back(), 'Z');
    {
        FileWriterMP3 writer(device_path("big.mp3"), true);
        // Opening to append starts the count at the existing size of 410000 bytes, and the 10
        // bytes added make 410010.
        EXPECT_EQ(writer.bytes_written(), int64_t(file.size()));
        writer.on_data(mp3_block(10, 'q'));
    }
    EXPECT_EQ(read_file("big.mp3").size(), file.size() + 10);
}
