/*
 * Tests the PCM recorder driving record chains in several formats, and the one-file voice note
 * recorder. SetUp picks the null device, and the microphone is a WAV file named by
 * CHIMELY_AUDIO_IN. Recorded blocks flow from the recorder through a CountingTee into the chain's
 * consumer, so the tee's frame count is exactly what the file was given. After the recorder stops,
 * the file is decoded with a play chain or read as WAV and compared with that count. Teardown goes
 * recorder first, then the tee's link, then the chain.
 */
#include "PlayerTestSupport.h"

#include "audio/FileRecorder.h"
#include "audio/PlayChain.h"
#include "audio/RecordChain.h"
#include "audio/RecorderPCM.h"

#include <atomic>

using namespace audio_test;

namespace {

// Counts what the recorder pushes and hands it on unchanged.
class CountingTee : public audio::Processor<audio::PCMData, audio::PCMData> {
public:
    // Counts the block, and empty blocks separately, and keeps its format before forwarding the
    // same block, so the count never runs ahead of what the chain received.
    void on_data(const audio::PCMData& block) override {
        ++blocks;
        frames += block.frames();
        if (block.length() == 0)
            ++empty_blocks;
        last_format = {block.channels, block.bits_per_sample, block.sample_rate};
        deliver(block);
    }
    // The tee is only pushed to; a pull gets an empty block.
    void get_data(audio::PCMData& out, int) override { out = audio::PCMData(); }

    // These are atomic because the test thread polls the counts while recording goes on;
    // last_format is read only after the recorder is gone.
    std::atomic<int> blocks{0};
    std::atomic<int> empty_blocks{0};
    std::atomic<long> frames{0};
    std::array<int, 3> last_format{};
};

// Every frame a player could decode from the file.
std::vector<int16_t> decode_all(const std::wstring& path) {
    std::vector<int16_t> out;
    // A path no play chain opens gives an empty result rather than a failure.
    auto chain = audio::open_play_chain(path);
    if (!chain)
        return out;
    audio::Consumer<audio::PCMData> sink;
    audio::connect(chain->provider(), &sink);
    for (;;) {
        audio::PCMData block;
        // Pulls up to 16384 frames at a time; an empty block marks the end of the file.
        sink.pull(block, 16384);
        if (block.empty())
            break;
        const auto samples = samples_of(block);
        out.insert(out.end(), samples.begin(), samples.end());
    }
    // The sink is destroyed before the chain, in reverse declaration order, so the chain's link to
    // it is cut first.
    audio::connect<audio::PCMData>(chain->provider(), nullptr);
    return out;
}

class RecorderTest : public testing::Test {
protected:
    void SetUp() override { setenv("CHIMELY_AUDIO", "null", 1); }
    void TearDown() override { unsetenv("CHIMELY_AUDIO_IN"); }

    std::vector<int16_t> microphone(int rate, double seconds) {
        auto samples = tone(440, size_t(rate * seconds), rate);
        // Every 97th sample is overwritten with its index mod 20000 (sample 97 becomes 97, sample
        // 194 becomes 194), so a copy shifted by any offset fails the comparison.
        for (size_t i = 0; i < samples.size(); i += 97)
            samples[i] = int16_t(i % 20000);  // markers, so a shifted copy would not match
        write_file("mic.wav", pcm_wav(samples, uint32_t(rate)));
        setenv("CHIMELY_AUDIO_IN", linux_path("mic.wav").c_str(), 1);
        return samples;
    }

    // Records until `full` whole buffers came and then about `extra_ms` more, stops, and takes it
    // down in the order of the one-file recorder: recorder first while still linked, then the chain.
    long record(const std::wstring& path, const std::wstring& format, int rate, int full, int extra_ms) {
        // Mono, 16 bits, at the given rate; a null chain for a format gives -1, which the mp3 test
        // treats as a skip.
        auto chain = audio::create_record_chain(path, format, 1, 16, rate, 32000, false);
        if (!chain)
            return -1;
        CountingTee tee;
        audio::connect(static_cast<audio::Provider<audio::PCMData>*>(&tee), chain->consumer());
        auto recorder = std::make_unique<audio::RecorderPCM>(1, rate, 16);
        // Completes the path recorder, then tee, then the chain's consumer.
        audio::connect(static_cast<audio::Provider<audio::PCMData>*>(recorder.get()), static_cast<audio::Consumer<audio::PCMData>*>(&tee));
        EXPECT_TRUE(recorder->start());
        EXPECT_TRUE(wait_until([&] { return tee.blocks >= full; }, 10000));
        // The extra wait leaves a partly filled buffer for stop to hand over.
        std::this_thread::sleep_for(std::chrono::milliseconds(extra_ms));
        EXPECT_TRUE(recorder->stop());
        EXPECT_TRUE(recorder->is_stopped());
        recorder.reset();
        audio::connect<audio::PCMData>(&tee, nullptr);
        chain.reset();
        return tee.frames;
    }
};

TEST_F(RecorderTest, PcmFileHoldsEveryCapturedFrameIncludingThePartlyFilledLastBuffer) {
    const auto input = microphone(22050, 3);
    // At 22050 Hz, 110 ms past the first buffer adds about 2400 frames, so the total should not be
    // a whole number of buffers.
    const long frames = record(device_path("note.wav"), L"PCM", 22050, 1, 110);
    ASSERT_GT(frames, 5000);
    EXPECT_NE(frames % 5000, 0) << "the buffer returned by stop reached the file";
    const auto recorded = wav_samples(read_file("note.wav"));
    ASSERT_EQ(long(recorded.size()), frames);
    // The file must hold exactly the first `frames` microphone samples, with nothing dropped,
    // repeated or shifted.
    EXPECT_EQ(recorded, std::vector<int16_t>(input.begin(), input.begin() + frames));
}

TEST_F(RecorderTest, AdpcmFileHoldsTheCapturedFramesUpToTheLastWholeBlock) {
    microphone(22050, 3);
    const long frames = record(device_path("note_adpcm.wav"), L"ADPCM", 22050, 1, 110);
    ASSERT_GT(frames, 5000);
    const std::string bytes = read_file("note_adpcm.wav");
    ASSERT_GT(bytes.size(), 40u);
    // Only frames in a last, incomplete block may be lost, so the decoded length lies within one
    // block below the count.
    const long per_block = get_u16(bytes, 38);  // samples per block in the format extension
    const long decoded = long(decode_all(device_path("note_adpcm.wav")).size());
    EXPECT_LE(decoded, frames);
    EXPECT_GT(decoded, frames - per_block);
}

TEST_F(RecorderTest, GsmFileHoldsTheCapturedFramesUpToTheLastWholeBlock) {
    microphone(8000, 3);
    const long frames = record(device_path("note_gsm.wav"), L"GSM", 8000, 1, 300);
    ASSERT_GT(frames, 5000);
    const long decoded = long(decode_all(device_path("note_gsm.wav")).size());
    EXPECT_LE(decoded, frames);
    EXPECT_GT(decoded, frames - 320);
}

TEST_F(RecorderTest, Mp3FileHoldsEveryCapturedFrame) {
    microphone(22050, 3);
    const long frames = record(device_path("note.mp3"), L"mp3", 22050, 1, 110);
    if (frames < 0)
        GTEST_SKIP() << "no mp3 record chain";
    ASSERT_GT(frames, 5000);
    const long decoded = long(decode_all(device_path("note.mp3")).size());
    // The decoded length may fall short of the captured count by at most one 576-frame block, and
    // may exceed it by at most four.
    EXPECT_GE(decoded, frames - 576);  // the encoder's flush output is in the file
    EXPECT_LE(decoded, frames + 4 * 576);
}

TEST_F(RecorderTest, ARecorderNeverStartedDeliversItsTwentyBuffersEmptyOnDestruction) {
    CountingTee tee;
    {
        audio::RecorderPCM recorder(2, 22050, 16);
        // 22050 frames × 2 channels × 2 bytes × 8 bits = 705,600.
        EXPECT_EQ(recorder.bit_rate(), 22050 * 2 * 2 * 8);
        audio::connect(static_cast<audio::Provider<audio::PCMData>*>(&recorder), static_cast<audio::Consumer<audio::PCMData>*>(&tee));
        EXPECT_TRUE(recorder.is_recording());
        EXPECT_FALSE(recorder.is_stopped());
        EXPECT_TRUE(recorder.stop());
        // A second stop also reports success.
        EXPECT_TRUE(recorder.stop());  // already stopped
    }
    EXPECT_EQ(tee.blocks, 20);
    EXPECT_EQ(tee.empty_blocks, 20);
    EXPECT_EQ(tee.last_format, (std::array<int, 3>{2, 16, 22050}));
}

TEST_F(RecorderTest, AskingTheRecorderForDataIsAFatalReport) {
    // The threadsafe style re-runs the test in a fresh process instead of forking this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    audio::RecorderPCM recorder(1, 22050, 16);
    audio::PCMData block;
    EXPECT_EXIT(recorder.get_data(block, 100), testing::ExitedWithCode(70),
                "get_data unexpected - recorder is active object");
}

TEST_F(RecorderTest, FileRecorderKeepsTheEndOfTheVoiceNote) {
    const auto input = microphone(22050, 3);
    const auto began = std::chrono::steady_clock::now();
    {
        FileRecorder recorder(device_path("voice.mp3"));
        recorder.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        recorder.stop();
    }
    const std::chrono::duration<double> recorded = std::chrono::steady_clock::now() - began;
    const auto decoded = decode_all(device_path("voice.mp3"));
    // 400 ms is about 8800 frames: one whole buffer and a partly filled one, whose part is kept.
    EXPECT_GT(decoded.size(), 7000u);
    // A loaded machine may stretch the sleep, but the file never holds more than the microphone gave
    // meanwhile and the encoder's last frames.
    EXPECT_LT(decoded.size(), size_t(recorded.count() * FileRecorder::sample_rate) + 4 * 576);
}

// A folder that does not exist must not make start or stop fail, and no file appears.
TEST_F(RecorderTest, FileRecorderWithAPathThatCannotBeCreatedDoesNothing) {
    FileRecorder recorder(L"\\no such folder\\voice.mp3");
    recorder.start();
    recorder.stop();
    EXPECT_FALSE(file_exists("no such folder/voice.mp3"));
}

} // namespace
