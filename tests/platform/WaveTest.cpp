/*
 * Exercises the wave-out and wave-in calls on the calling thread's own message queue. Each test
 * opens a device with CALLBACK_THREAD, hands it prepared buffers, and polls for the open, done,
 * data and close messages the device posts back. In the wave-out tests, SetUp selects the null
 * backend and a dump folder through the environment, so what was played can be checked in the
 * dumped WAV file and log.txt. FakeOutput stands in for that backend through the output factory.
 * Wave-in tests feed a WAV file made by write_wav through CHIMELY_AUDIO_IN, or a FailingInput
 * through the input factory. Every test takes its close message, so the next test starts with an
 * empty queue.
 */
#include "../../platform/src/AudioBackend.h"
#include "TempRoot.h"
#include "plat/Messages.h"
#include "plat/Wave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A frame is one 16-bit sample of 2 bytes, so at 8000 Hz avg_bytes_per_sec is 16000 and 800 frames
// last 100 ms.
plat::WAVEFORMATEX mono16(uint32_t rate) {
    plat::WAVEFORMATEX f;
    f.format_tag = plat::WAVE_FORMAT_PCM;
    f.channels = 1;
    f.samples_per_sec = rate;
    f.bits_per_sample = 16;
    f.block_align = 2;
    f.avg_bytes_per_sec = rate * 2;
    return f;
}

// Waits up to timeout for the next thread message of the calling thread.
bool next_message(plat::MSG& msg, int timeout_ms = 3000) {
    // Polls with PM_REMOVE every millisecond instead of blocking, so a message that never comes
    // ends in false at the deadline rather than hanging the test.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
        if (plat::peek_message(msg, nullptr, 0, 0, plat::PM_REMOVE))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Callers either assert on this false or use it to stop a collecting loop, after which their
    // comparison fails.
    return false;
}

// Closing a device posts its close message to the calling thread; the test takes it, so none is left.
void take_close_message(uint32_t close_message) {
    plat::MSG msg;
    // An ASSERT in a void helper returns only from the helper, so the test itself goes on after
    // this failure.
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(msg.message, close_message);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Skips the 44-byte header that write_wav writes and reads the rest as 16-bit samples in host
// order. A missing file or one shorter than the header gives an empty vector, and the division
// drops an odd trailing byte.
std::vector<int16_t> wav_samples(const std::string& path) {
    const std::string bytes = read_file(path);
    std::vector<int16_t> out;
    if (bytes.size() < 44)
        return out;
    out.resize((bytes.size() - 44) / 2);
    std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
    return out;
}

// header.data points into samples, so a Buffer must not be copied, and its vector must not be
// resized, while the device holds the header.
struct Buffer {
    std::vector<int16_t> samples;
    plat::WAVEHDR header;

    // Fills a ramp first, first+1, and so on, wrapping at 16 bits: Buffer(400, 1000) holds 1000 to
    // 1399. buffer_length counts bytes, two per frame.
    explicit Buffer(size_t frames, int16_t first = 0) : samples(frames) {
        for (size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<int16_t>(first + static_cast<int16_t>(i));
        header.data = reinterpret_cast<uint8_t*>(samples.data());
        header.buffer_length = static_cast<uint32_t>(frames * 2);
    }
};

class WaveOutTest : public testing::Test {
protected:
    // The environment is set before any open, because the device reads it there. The device volume
    // goes back to full because the volume test lowers it, and a lower volume would scale later
    // dumps.
    void SetUp() override {
        setenv("CHIMELY_AUDIO", "null", 1);
        dump = root.path() + "/dump";
        std::filesystem::create_directories(dump);
        setenv("CHIMELY_AUDIO_DUMP", dump.c_str(), 1);
        plat::wave_out_set_device_volume(0, 0xFFFFFFFF);
    }
    // Only the dump variable is cleared; CHIMELY_AUDIO stays "null" for the rest of the process.
    void TearDown() override { unsetenv("CHIMELY_AUDIO_DUMP"); }

    // Takes the MM_WOM_OPEN that arrives first, whose wparam names the new handle. EXPECT rather
    // than ASSERT lets the helper still return the handle on failure.
    plat::HWAVEOUT open(uint32_t rate) {
        plat::HWAVEOUT h = 0;
        const plat::WAVEFORMATEX f = mono16(rate);
        EXPECT_EQ(plat::wave_out_open(&h, plat::WAVE_MAPPER, &f, static_cast<std::uintptr_t>(plat::current_thread_id()), 0,
                                      plat::CALLBACK_THREAD),
                  plat::MMSYSERR_NOERROR);
        plat::MSG msg;
        EXPECT_TRUE(next_message(msg));
        EXPECT_EQ(msg.message, plat::MM_WOM_OPEN);
        EXPECT_EQ(msg.wparam, h);
        return h;
    }
    // Close is refused with WAVERR_STILLPLAYING while buffers are queued, so call this only after
    // every buffer came back.
    void close(plat::HWAVEOUT h) {
        ASSERT_EQ(plat::wave_out_close(h), plat::MMSYSERR_NOERROR);
        take_close_message(plat::MM_WOM_CLOSE);
    }
    // Each header is prepared, then queued. A header that is still queued cannot be written again.
    void write(plat::HWAVEOUT h, Buffer& b) {
        ASSERT_EQ(plat::wave_out_prepare_header(h, &b.header, sizeof b.header), plat::MMSYSERR_NOERROR);
        ASSERT_EQ(plat::wave_out_write(h, &b.header, sizeof b.header), plat::MMSYSERR_NOERROR);
    }

    // Holds the dump folder for the fixture's lifetime.
    testing_support::TempRoot root;
    std::string dump;
};

// Each open here fails before a handle exists: 24-bit samples, a block_align of 4 for a mono
// 16-bit frame, a rate of 0, and device id 5.
TEST_F(WaveOutTest, RefusesFormatsTheDeviceCannotPlay) {
    plat::HWAVEOUT h = 0;
    plat::WAVEFORMATEX f = mono16(22050);
    f.bits_per_sample = 24;
    f.block_align = 3;
    EXPECT_EQ(plat::wave_out_open(&h, plat::WAVE_MAPPER, &f, 0, 0, plat::CALLBACK_NULL), plat::WAVERR_BADFORMAT);
    f = mono16(22050);
    f.block_align = 4;
    EXPECT_EQ(plat::wave_out_open(&h, plat::WAVE_MAPPER, &f, 0, 0, plat::CALLBACK_NULL), plat::WAVERR_BADFORMAT);
    f = mono16(0);
    EXPECT_EQ(plat::wave_out_open(&h, plat::WAVE_MAPPER, &f, 0, 0, plat::CALLBACK_NULL), plat::WAVERR_BADFORMAT);
    f = mono16(22050);
    EXPECT_EQ(plat::wave_out_open(&h, 5, &f, 0, 0, plat::CALLBACK_NULL), plat::MMSYSERR_BADDEVICEID);
}

TEST_F(WaveOutTest, BuffersComeBackInOrderOnceTheyWerePlayed) {
    const plat::HWAVEOUT h = open(8000);
    Buffer a(800, 0), b(400, 1000), empty(0);  // 100 ms, 50 ms, nothing
    const auto start = Clock::now();
    write(h, a);
    write(h, b);
    write(h, empty);
    // Both refusals leave the queue as it was, as the three done messages below show.
    EXPECT_EQ(plat::wave_out_write(h, &a.header, sizeof a.header), plat::WAVERR_STILLPLAYING);
    EXPECT_EQ(plat::wave_out_close(h), plat::WAVERR_STILLPLAYING);

    std::vector<plat::WAVEHDR*> done;
    std::vector<long> at_ms;
    plat::MSG msg;
    // Records each done message with its time since the first write. If one never comes, the loop
    // ends early and the comparison below fails.
    while (done.size() < 3 && next_message(msg)) {
        ASSERT_EQ(msg.message, plat::MM_WOM_DONE);
        EXPECT_EQ(msg.wparam, h);
        done.push_back(reinterpret_cast<plat::WAVEHDR*>(msg.lparam));
        at_ms.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    }
    // Buffers come back in write order; the empty one waits behind b rather than returning at
    // once.
    ASSERT_EQ(done, (std::vector<plat::WAVEHDR*>{&a.header, &b.header, &empty.header}));
    EXPECT_GE(at_ms[0], 90);   // played, not merely queued
    // a ends at 100 ms and b 50 ms later, at 150 ms; the bound leaves 10 ms of slack.
    EXPECT_GE(at_ms[1], 140);
    // By the time the done message is taken, the caller's header has WHDR_DONE set and
    // WHDR_INQUEUE cleared.
    EXPECT_TRUE(a.header.flags & plat::WHDR_DONE);
    EXPECT_FALSE(a.header.flags & plat::WHDR_INQUEUE);

    // Unpreparing a returned header is accepted. Close now succeeds because nothing is queued.
    EXPECT_EQ(plat::wave_out_unprepare_header(h, &a.header, sizeof a.header), plat::MMSYSERR_NOERROR);
    EXPECT_EQ(plat::wave_out_close(h), plat::MMSYSERR_NOERROR);
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(msg.message, plat::MM_WOM_CLOSE);
    EXPECT_EQ(msg.wparam, h);

    // The handle is gone for good: late calls fail harmlessly.
    EXPECT_EQ(plat::wave_out_write(h, &b.header, sizeof b.header), plat::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(plat::wave_out_reset(h), plat::MMSYSERR_INVALHANDLE);
    EXPECT_EQ(plat::wave_out_close(h), plat::MMSYSERR_INVALHANDLE);

    // The dump holds the session's samples in order, and the log its open and close.
    std::vector<int16_t> expected(a.samples);
    expected.insert(expected.end(), b.samples.begin(), b.samples.end());
    // The first open in this fresh dump folder is session 0001. The file holds a's 800 samples,
    // then b's 400; the empty buffer adds none.
    EXPECT_EQ(wav_samples(dump + "/0001.wav"), expected);
    // The open line gives rate, channels and bits; the close line gives 1200, the 800 + 400
    // samples played.
    EXPECT_EQ(read_file(dump + "/log.txt"), "open 0001.wav 8000 1 16\nclose 0001.wav 1200\n");
}

// A byte count of 81 is 40 whole frames plus one stray byte, and the buffer must still complete.
TEST_F(WaveOutTest, ABufferEndingInPartOfAFrameStillComesBack) {
    const plat::HWAVEOUT h = open(8000);
    Buffer a(80);
    a.header.buffer_length = 81;  // 40 frames and a half
    write(h, a);
    plat::MSG msg;
    // 40 frames at 8000 Hz take 5 ms, so 1000 ms is ample.
    ASSERT_TRUE(next_message(msg, 1000));
    EXPECT_EQ(msg.message, plat::MM_WOM_DONE);
    close(h);
}

// Two seconds of sound are queued, and a reset after 50 ms must not wait for them.
TEST_F(WaveOutTest, ResetHandsEveryBufferBackAtOnce) {
    const plat::HWAVEOUT h = open(8000);
    Buffer a(8000), b(8000);  // one second each
    write(h, a);
    write(h, b);
    // Lets part of a play, so the dump is not empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    ASSERT_EQ(plat::wave_out_reset(h), plat::MMSYSERR_NOERROR);
    // Synchronous: both are back before reset returns, and the device may be closed at once.
    EXPECT_TRUE(a.header.flags & plat::WHDR_DONE);
    EXPECT_TRUE(b.header.flags & plat::WHDR_DONE);
    // Close works at once because the reset left nothing queued.
    EXPECT_EQ(plat::wave_out_close(h), plat::MMSYSERR_NOERROR);
    // A reset that waited for the sound would take almost two seconds.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    plat::MSG msg;
    std::vector<uint32_t> messages;
    // Expects two done messages from the reset, then the close. The 500 ms wait keeps a missing
    // message from stalling the test long.
    while (messages.size() < 3 && next_message(msg, 500))
        messages.push_back(msg.message);
    EXPECT_EQ(messages, (std::vector<uint32_t>{plat::MM_WOM_DONE, plat::MM_WOM_DONE, plat::MM_WOM_CLOSE}));
    // Only what was played before the reset is in the dump.
    EXPECT_LT(wav_samples(dump + "/0001.wav").size(), 4000u);
}

TEST_F(WaveOutTest, DeviceAndHandleVolumesScaleTheSamples) {
    // Each 16-bit half of the volume word is one channel, and 0x8000 is half. a plays at half
    // device volume, so 20000 becomes about 10000. b also gets half handle volume, so -20000 is
    // halved twice, to about -5000: the two volumes multiply.
    ASSERT_EQ(plat::wave_out_set_device_volume(0, 0x8000 | (0x8000u << 16)), plat::MMSYSERR_NOERROR);
    uint32_t v = 0;
    ASSERT_EQ(plat::wave_out_get_device_volume(0, &v), plat::MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x80008000u);
    const plat::HWAVEOUT h = open(8000);
    Buffer a(80);
    for (auto& s : a.samples)
        s = 20000;
    write(h, a);
    plat::MSG msg;
    // Waits for a's done message before setting the handle volume, so a plays at the device volume
    // alone.
    ASSERT_TRUE(next_message(msg));
    ASSERT_EQ(plat::wave_out_set_volume(h, 0x8000 | (0x8000u << 16)), plat::MMSYSERR_NOERROR);
    Buffer b(80);
    for (auto& s : b.samples)
        s = -20000;
    write(h, b);
    ASSERT_TRUE(next_message(msg));
    close(h);
    // Restores full device volume, so later tests in this process play unscaled.
    plat::wave_out_set_device_volume(0, 0xFFFFFFFF);

    const std::vector<int16_t> played = wav_samples(dump + "/0001.wav");
    // 80 samples from a plus 80 from b.
    ASSERT_EQ(played.size(), 160u);
    // The tolerance of 2 absorbs rounding in the scaling.
    EXPECT_NEAR(played[0], 10000, 2);
    EXPECT_NEAR(played[159], -5000, 2);
    // The caller's buffers are never changed.
    EXPECT_EQ(a.samples[0], 20000);
}

// A device behind a sound server with a buffer of two seconds: it takes everything at once and
// answers delay () for ever. It notes the calls it gets in calls, when given.
class FakeOutput : public plat::audio_backend::Output {
public:
    // Every delay_frames answer comes from delay. calls may be null, and then note records
    // nothing.
    explicit FakeOutput(std::function<int64_t()> delay, std::vector<std::string>* calls = nullptr)
        : delay_(std::move(delay)), calls_(calls) {}
    // Takes any amount at once and keeps no data; only the frame count is noted.
    void write(const uint8_t*, size_t frames) override { note("write " + std::to_string(frames)); }
    void start() override { note("start"); }
    int64_t delay_frames() override { return delay_(); }
    int64_t latency_frames() const override { return 16000; }  // 2 s at 8000 Hz
    void drop() override { note("drop"); }
    void drain() override { note("drain"); }

private:
    // Appends to the test's vector when one was given.
    void note(const std::string& call) {
        if (calls_)
            calls_->push_back(call);
    }

    std::function<int64_t()> delay_;
    std::vector<std::string>* calls_ = nullptr;
};

TEST_F(WaveOutTest, TheDeviceStartsOnceItHasAllThereIsAndDrainsBeforeItCloses) {
    std::vector<std::string> calls;  // the device's worker and the closing thread never call at once
    // The output is made during open, so the factory is cleared right after, leaving later opens
    // on the null backend. A delay of -1 is the failing answer.
    plat::audio_backend::set_output_factory([&](const auto&) { return std::make_unique<FakeOutput>([] { return -1; }, &calls); });
    const plat::HWAVEOUT h = open(8000);
    plat::audio_backend::set_output_factory(nullptr);
    Buffer a(640);  // 80 ms: shorter than the device holds, so it would never fill up
    // 640 frames in chunks of 160 frames (20 ms at 8000 Hz) make four writes.
    write(h, a);
    plat::MSG msg;
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(msg.message, plat::MM_WOM_DONE);
    // Close drains before posting its close message, so drain is the last call recorded.
    close(h);
    // Written in chunks of 20 ms, started once the last was handed over, drained before the close.
    EXPECT_EQ(calls, (std::vector<std::string>{"write 160", "write 160", "write 160", "write 160", "start", "drain"}));
}

TEST_F(WaveOutTest, ADeviceWhoseDelayIsStuckOrFailingStillHandsEveryBufferBackInTime) {
    // Stuck where a server's plugin leaves it after the sound; failing as after an underrun. Either
    // way the buffers come back about when the clock has played them, long before the device's
    // latency has passed.
    for (const auto& delay : std::vector<std::function<int64_t()>>{[] { return 4000; }, [] { return -1; }}) {
        // delay is captured by reference; the factory runs only inside this iteration's open.
        plat::audio_backend::set_output_factory([&](const auto&) { return std::make_unique<FakeOutput>(delay); });
        const plat::HWAVEOUT h = open(8000);
        // 150 ms of sound, far below the 2 s latency that FakeOutput reports.
        Buffer a(800), b(400);
        const auto start = Clock::now();
        write(h, a);
        write(h, b);
        std::vector<plat::WAVEHDR*> done;
        plat::MSG msg;
        while (done.size() < 2 && next_message(msg, 2000))
            done.push_back(reinterpret_cast<plat::WAVEHDR*>(msg.lparam));
        const auto took = Clock::now() - start;
        EXPECT_EQ(done, (std::vector<plat::WAVEHDR*>{&a.header, &b.header}));
        EXPECT_GE(took, std::chrono::milliseconds(140));  // never before the sound's own length
        EXPECT_LT(took, std::chrono::milliseconds(2000));  // the device's latency
        close(h);
    }
    // Puts the null backend back for the tests that follow.
    plat::audio_backend::set_output_factory(nullptr);
}

// Writes a 44-byte header: RIFF size of 36 plus the data bytes, a 16-byte fmt chunk with PCM (1),
// one channel, the rate, rate*2 bytes per second, block align 2 and 16 bits, then the data chunk.
// Fields are copied in host byte order.
void write_wav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    std::string h(44, '\0');
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&h[at], &v, 4); };
    auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&h[at], &v, 2); };
    std::memcpy(&h[0], "RIFF", 4);
    put32(4, static_cast<uint32_t>(36 + samples.size() * 2));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&h[36], "data", 4);
    put32(40, static_cast<uint32_t>(samples.size() * 2));
    std::ofstream out(path, std::ios::binary);
    out.write(h.data(), 44);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
}

TEST(WaveInTest, TheInputFileFillsTheBuffersInOrderAndStopReturnsThePartlyFilledOne) {
    testing_support::TempRoot root;
    std::vector<int16_t> input(1000);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<int16_t>(i * 7 + 1);
    write_wav(root.file("mic.wav"), input, 8000);
    setenv("CHIMELY_AUDIO_IN", root.file("mic.wav").c_str(), 1);

    plat::HWAVEIN h = 0;
    const plat::WAVEFORMATEX f = mono16(8000);
    ASSERT_EQ(plat::wave_in_open(&h, plat::WAVE_MAPPER, &f, static_cast<std::uintptr_t>(plat::current_thread_id()), 0,
                                 plat::CALLBACK_THREAD),
              plat::MMSYSERR_NOERROR);
    // The file is read at open, so the variable can be cleared right away.
    unsetenv("CHIMELY_AUDIO_IN");
    plat::MSG msg;
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(msg.message, plat::MM_WIM_OPEN);

    // c is far longer than the wait before the stop, so that the stop always finds it partly filled.
    Buffer a(600), b(600), c(80000);
    // All three buffers are queued before start, so recording moves from one to the next without
    // waiting.
    for (Buffer* x : {&a, &b, &c}) {
        ASSERT_EQ(plat::wave_in_prepare_header(h, &x->header, sizeof x->header), plat::MMSYSERR_NOERROR);
        ASSERT_EQ(plat::wave_in_add_buffer(h, &x->header, sizeof x->header), plat::MMSYSERR_NOERROR);
    }
    ASSERT_EQ(plat::wave_in_start(h), plat::MMSYSERR_NOERROR);
    ASSERT_TRUE(next_message(msg));
    ASSERT_EQ(msg.message, plat::MM_WIM_DATA);
    EXPECT_EQ(reinterpret_cast<plat::WAVEHDR*>(msg.lparam), &a.header);
    // 600 frames of 2 bytes, all taken from the file.
    EXPECT_EQ(a.header.bytes_recorded, 1200u);
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(reinterpret_cast<plat::WAVEHDR*>(msg.lparam), &b.header);
    // a and b together take 1200 samples, more than the file's 1000, so b ends with 200 silent
    // samples and c gets only silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(plat::wave_in_stop(h), plat::MMSYSERR_NOERROR);
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(reinterpret_cast<plat::WAVEHDR*>(msg.lparam), &c.header);
    EXPECT_GT(c.header.bytes_recorded, 0u);
    // A partly filled buffer comes back with bytes_recorded below its length.
    EXPECT_LT(c.header.bytes_recorded, c.header.buffer_length);
    EXPECT_EQ(plat::wave_in_close(h), plat::MMSYSERR_NOERROR);
    ASSERT_TRUE(next_message(msg));
    EXPECT_EQ(msg.message, plat::MM_WIM_CLOSE);

    // The file's samples, then silence.
    std::vector<int16_t> got(a.samples);
    got.insert(got.end(), b.samples.begin(), b.samples.end());
    // bytes_recorded / 2 is the number of samples c actually got.
    got.insert(got.end(), c.samples.begin(), c.samples.begin() + c.header.bytes_recorded / 2);
    ASSERT_GE(got.size(), input.size());
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + static_cast<long>(input.size())), input);
    // Every sample past the file's end must be silence.
    for (size_t i = input.size(); i < got.size(); ++i)
        ASSERT_EQ(got[i], 0);
}

TEST(WaveInTest, AnInputFileOfAnImpossibleRateIsSilence) {
    testing_support::TempRoot root;
    write_wav(root.file("slow.wav"), {12000, 12000, 12000}, 1);  // 1 Hz: three seconds of three samples
    setenv("CHIMELY_AUDIO_IN", root.file("slow.wav").c_str(), 1);
    plat::HWAVEIN h = 0;
    const plat::WAVEFORMATEX f = mono16(8000);
    ASSERT_EQ(plat::wave_in_open(&h, plat::WAVE_MAPPER, &f, static_cast<std::uintptr_t>(plat::current_thread_id()), 0,
                                 plat::CALLBACK_THREAD),
              plat::MMSYSERR_NOERROR);
    unsetenv("CHIMELY_AUDIO_IN");
    // The ramp from 1 has no zero, so the check below shows the device wrote zeros over every
    // sample.
    Buffer a(400, 1);
    plat::wave_in_prepare_header(h, &a.header, sizeof a.header);
    plat::wave_in_add_buffer(h, &a.header, sizeof a.header);
    plat::wave_in_start(h);
    plat::MSG msg;
    // Skips the open message and any other until the data one; returns false after 3 s if none
    // comes.
    while (next_message(msg) && msg.message != plat::MM_WIM_DATA) {
    }
    ASSERT_EQ(msg.message, plat::MM_WIM_DATA);
    EXPECT_EQ(a.samples, std::vector<int16_t>(400, 0));
    EXPECT_EQ(plat::wave_in_close(h), plat::MMSYSERR_NOERROR);
    take_close_message(plat::MM_WIM_CLOSE);
}

TEST(WaveInTest, ResetReturnsEveryBufferAndCloseFailsWhileBuffersAreQueued) {
    plat::HWAVEIN h = 0;
    const plat::WAVEFORMATEX f = mono16(8000);
    ASSERT_EQ(plat::wave_in_open(&h, plat::WAVE_MAPPER, &f, static_cast<std::uintptr_t>(plat::current_thread_id()), 0,
                                 plat::CALLBACK_THREAD),
              plat::MMSYSERR_NOERROR);
    Buffer a(600), b(600);
    for (Buffer* x : {&a, &b}) {
        plat::wave_in_prepare_header(h, &x->header, sizeof x->header);
        plat::wave_in_add_buffer(h, &x->header, sizeof x->header);
    }
    // Queued buffers block close even before recording has started.
    EXPECT_EQ(plat::wave_in_close(h), plat::WAVERR_STILLPLAYING);
    EXPECT_EQ(plat::wave_in_reset(h), plat::MMSYSERR_NOERROR);
    EXPECT_TRUE(a.header.flags & plat::WHDR_DONE);
    EXPECT_TRUE(b.header.flags & plat::WHDR_DONE);
    // The device never started, so the reset returns b with nothing recorded.
    EXPECT_EQ(b.header.bytes_recorded, 0u);
    EXPECT_EQ(plat::wave_in_close(h), plat::MMSYSERR_NOERROR);
    // A closed handle is gone, and later calls on it fail.
    EXPECT_EQ(plat::wave_in_start(h), plat::MMSYSERR_INVALHANDLE);
    std::vector<uint32_t> messages;
    plat::MSG msg;
    // The open message was never taken, so four messages are expected: open, two data, close.
    while (messages.size() < 4 && next_message(msg, 500))
        messages.push_back(msg.message);
    EXPECT_EQ(messages, (std::vector<uint32_t>{plat::MM_WIM_OPEN, plat::MM_WIM_DATA, plat::MM_WIM_DATA, plat::MM_WIM_CLOSE}));
}

// A microphone that gives 300 frames in real time and then fails for good.
class FailingInput : public plat::audio_backend::Input {
public:
    // reads_ refers to the test's counter, which counts every read call.
    explicit FailingInput(int& reads) : reads_(reads) {}
    // Reports that it paces itself, since read sleeps for as long as its frames last.
    bool paced() const override { return true; }
    size_t read(uint8_t* data, size_t frames) override {
        ++reads_;
        // At most 300 frames in all: with 400-frame requests, the first read gives 300 and any
        // later one gives 0.
        const size_t n = std::min(frames, 300 - given_);
        std::memset(data, 1, n * 2);
        // n/8 ms is the frames' playing time at 8000 Hz; 300 frames take 37 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(n / 8));
        given_ += n;
        // Once all 300 frames are given, the reason is stored in failure_, and the recording ends
        // with this text in the stderr line the test checks.
        if (given_ == 300)
            failure_ = "the device is gone";
        return n;
    }

private:
    int& reads_;
    size_t given_ = 0;
};

TEST(WaveInTest, AnInputThatFailsForGoodEndsTheRecordingWithWhatItGaveAndIsReadNoMore) {
    int reads = 0;
    plat::audio_backend::set_input_factory([&](const auto&) { return std::make_unique<FailingInput>(reads); });
    plat::HWAVEIN h = 0;
    const plat::WAVEFORMATEX f = mono16(8000);
    ASSERT_EQ(plat::wave_in_open(&h, plat::WAVE_MAPPER, &f, static_cast<std::uintptr_t>(plat::current_thread_id()), 0,
                                 plat::CALLBACK_THREAD),
              plat::MMSYSERR_NOERROR);
    plat::audio_backend::set_input_factory(nullptr);
    Buffer a(400), b(400);
    for (Buffer* x : {&a, &b}) {
        plat::wave_in_prepare_header(h, &x->header, sizeof x->header);
        plat::wave_in_add_buffer(h, &x->header, sizeof x->header);
    }
    // Capture starts before start, because the worker prints the failure while the recording runs.
    testing::internal::CaptureStderr();
    plat::wave_in_start(h);
    std::vector<plat::WAVEHDR*> data;
    plat::MSG msg;
    while (data.size() < 2 && next_message(msg, 2000))
        if (msg.message == plat::MM_WIM_DATA)
            data.push_back(reinterpret_cast<plat::WAVEHDR*>(msg.lparam));
    EXPECT_EQ(data, (std::vector<plat::WAVEHDR*>{&a.header, &b.header}));
    // 300 frames of 2 bytes; the second buffer comes back empty.
    EXPECT_EQ(a.header.bytes_recorded, 600u);
    EXPECT_EQ(b.header.bytes_recorded, 0u);
    const int reads_at_failure = reads;
    // If the worker kept reading after the failure, reads would grow during this wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(reads, reads_at_failure);
    EXPECT_EQ(plat::wave_in_close(h), plat::MMSYSERR_NOERROR);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "wave-in: the sound input failed, recording ends: the device is gone\n");
    take_close_message(plat::MM_WIM_CLOSE);
}

} // namespace
