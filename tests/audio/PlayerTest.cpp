/*
 * Tests PlayerPCM by linking it to a ScriptedSource that it pulls PCM blocks from. The DumpTest
 * base records each device session as a numbered WAV file, together with a log of open and close
 * lines. The player plays on its own thread, so every test polls with wait_until before checking
 * the result. The tests cover finishing, stop and resume, rate changes that open a new session,
 * master volume clamping, blocks the device cannot play, destruction while playing, and the fatal
 * report when data is pushed to the player.
 */
#include "PlayerTestSupport.h"

#include "audio/PlayerPCM.h"

#include <cmath>

using namespace audio_test;

namespace {

// source is declared before player, so the player is destroyed first and never outlives the source
// it pulls from.
class PlayerTest : public DumpTest {
protected:
    void link() { audio::connect<audio::PCMData>(&source, &player); }

    ScriptedSource source;
    audio::PlayerPCM player;
};

TEST_F(PlayerTest, AStreamShorterThanOneBufferPlaysThenReportsFinished) {
    EXPECT_TRUE(player.is_finished());  // until the first play
    const auto samples = ramp(1000);    // 45 ms at 22050 Hz
    source.add(pcm_block(samples, 1, 22050));
    link();
    ASSERT_TRUE(player.play());
    EXPECT_FALSE(player.is_finished());
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }));
    ASSERT_TRUE(wait_until([&] { return log().find("close 0001.wav") != std::string::npos; }));
    // Each open line gives the rate, channels and bits, and each close line gives the number of
    // frames played.
    EXPECT_EQ(log(), "open 0001.wav 22050 1 16\nclose 0001.wav 1000\n");
    EXPECT_EQ(session_samples("0001.wav"), samples);
}

// With no provider linked, play still succeeds and ends at once, and no device session is opened.
TEST_F(PlayerTest, PlayWithoutProviderFinishesAtOnce) {
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }, 1000));
    EXPECT_TRUE(sessions().empty());
}

TEST_F(PlayerTest, StopResetsAtOnceAndPlayGoesOnWithTheRest) {
    const auto all = ramp(88200);  // two seconds at 44100 Hz
    source.add(pcm_block(all, 1, 44100));
    link();
    ASSERT_TRUE(player.play());
    // Waiting until more than 2000 samples have reached the device makes sure the stop lands in
    // the middle of playback.
    ASSERT_TRUE(wait_until([&] { return session_samples("0001.wav").size() > 2000; }));
    const auto stopped_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.stop());
    EXPECT_TRUE(player.is_finished());
    ASSERT_TRUE(wait_until([&] { return log().find("close 0001.wav") != std::string::npos; }));
    // Not the rest of the two seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, std::chrono::milliseconds(1500));
    const auto first = session_samples("0001.wav");
    EXPECT_LT(first.size(), 44100u);
    // What played before the stop is an exact prefix of the input, with nothing skipped or
    // reordered.
    EXPECT_EQ(first, std::vector<int16_t>(all.begin(), all.begin() + long(first.size())));

    // Six buffers of 200 ms took four pulls of 16384 frames; the stop dropped the rest of the
    // block in hand, and play goes on with what the source yields next.
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }));
    ASSERT_TRUE(wait_until([&] { return log().find("close 0002.wav") != std::string::npos; }));
    // Four pulls of 16384 frames are 65536 samples, so the second session holds the last 88200 −
    // 65536 = 22664 samples.
    EXPECT_EQ(session_samples("0002.wav"), std::vector<int16_t>(all.begin() + 4 * 16384, all.end()));
}

// Calling stop and play straight after each other must not leave the player hung or a session left
// open.
TEST_F(PlayerTest, StopAndPlayInARowNeitherHangsNorLosesTheEnd) {
    source.add(pcm_block(ramp(4410), 1, 22050));
    link();
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return !sessions().empty(); }));
    player.stop();
    player.play();
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }));
    // Every session that opened was closed.
    ASSERT_TRUE(wait_until([&] {
        const std::string text = log();
        // Each session writes one open line and one close line, so an even line count means every
        // open was matched by a close.
        return std::count(text.begin(), text.end(), '\n') % 2 == 0;
    }));
}

TEST_F(PlayerTest, ARateChangeMidStreamPlaysTwoSessionsInOrderWithoutFinishingBetween) {
    const auto low = ramp(2205, 0), high = ramp(4410, 5000);
    source.add(pcm_block(low, 1, 22050));
    source.add(pcm_block(high, 1, 44100));
    link();
    ASSERT_TRUE(player.play());
    bool finished_early = false;
    // Records whether finished was ever seen before the second session closed, which would mean
    // the player reported the end between the two rates.
    ASSERT_TRUE(wait_until([&] {
        const bool finished = player.is_finished();
        const bool second_closed = log().find("close 0002.wav") != std::string::npos;
        if (finished && !second_closed)
            finished_early = true;
        return finished;
    }));
    EXPECT_FALSE(finished_early);
    ASSERT_EQ(sessions(), (std::vector<std::string>{"0001.wav", "0002.wav"}));
    EXPECT_EQ(session_rate("0001.wav"), 22050u);
    EXPECT_EQ(session_rate("0002.wav"), 44100u);
    EXPECT_EQ(session_samples("0001.wav"), low);
    EXPECT_EQ(session_samples("0002.wav"), high);
}

TEST_F(PlayerTest, ARateChangeExactlyAtTheEndOfABufferStillOpensASecondSession) {
    // 4410 frames fill one 200 ms buffer at 22050 Hz to the last byte.
    const auto low = ramp(4410, 0), high = ramp(4410, 5000);
    source.add(pcm_block(low, 1, 22050));
    source.add(pcm_block(high, 1, 44100));
    link();
    // This checks that a rate change exactly at a buffer boundary still opens 0002.wav at 44100 Hz
    // and loses no samples on either side.
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return log().find("close 0002.wav") != std::string::npos; }));
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }));
    EXPECT_EQ(session_rate("0002.wav"), 44100u);
    EXPECT_EQ(session_samples("0001.wav"), low);
    EXPECT_EQ(session_samples("0002.wav"), high);
}

TEST_F(PlayerTest, MasterVolumeScalesThePlayedSamplesAndIsClamped) {
    audio::set_master_volume(0.5);
    EXPECT_NEAR(audio::get_master_volume(), 0.5, 1e-4);
    source.add(pcm_block(std::vector<int16_t>(1000, 20000), 1, 22050));
    link();
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }));
    const auto played = session_samples("0001.wav");
    ASSERT_EQ(played.size(), 1000u);
    // At volume 0.5 a sample of 20000 becomes about 10000, within 2 to allow for rounding.
    EXPECT_NEAR(played[0], 10000, 2);
    EXPECT_NEAR(played[999], 10000, 2);

    // Values above 1 clamp to 1 and values below 0 clamp to 0. NaN is ignored and the previous
    // 0.25 stays, while positive and negative infinity clamp like any other value out of range.
    audio::set_master_volume(1.7);
    EXPECT_DOUBLE_EQ(audio::get_master_volume(), 1.0);
    audio::set_master_volume(-3);
    EXPECT_DOUBLE_EQ(audio::get_master_volume(), 0.0);
    audio::set_master_volume(0.25);
    audio::set_master_volume(std::nan(""));
    EXPECT_NEAR(audio::get_master_volume(), 0.25, 1e-4);
    audio::set_master_volume(INFINITY);
    EXPECT_DOUBLE_EQ(audio::get_master_volume(), 1.0);
    audio::set_master_volume(-INFINITY);
    EXPECT_DOUBLE_EQ(audio::get_master_volume(), 0.0);
}

TEST_F(PlayerTest, ABlockWithoutFrameSizeEndsTheSoundInsteadOfLooping) {
    audio::PCMData odd = pcm_block(ramp(100), 1, 22050);
    // A zero bit depth gives a frame size of zero. Because repeat_last makes the source return
    // this block again and again, the player must stop within a few pulls instead of looping.
    odd.bits_per_sample = 0;
    source.add(odd);
    source.repeat_last = true;
    link();
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }, 1000));
    EXPECT_TRUE(sessions().empty());
    EXPECT_LT(source.calls, 10);
}

TEST_F(PlayerTest, AFormatTheDeviceRefusesFinishesWithoutHanging) {
    audio::PCMData deep = pcm_block(ramp(3000), 1, 22050);
    deep.bits_per_sample = 24;  // the device opens 8 and 16 bits only
    source.add(deep);
    link();
    ASSERT_TRUE(player.play());
    // The player must reach finished within one second without opening a session.
    ASSERT_TRUE(wait_until([&] { return player.is_finished(); }, 1000));
    EXPECT_TRUE(sessions().empty());
}

TEST_F(PlayerTest, DestroyingAPlayingPlayerClosesTheDevice) {
    {
        audio::PlayerPCM local;
        source.add(pcm_block(ramp(44100), 1, 22050));
        audio::connect<audio::PCMData>(&source, &local);
        ASSERT_TRUE(local.play());
        ASSERT_TRUE(wait_until([&] { return !sessions().empty(); }));
    }
    // The close line is checked right away, with no waiting, because destroying the playing player
    // closes the device before the destructor returns.
    EXPECT_NE(log().find("close 0001.wav"), std::string::npos);
}

TEST_F(PlayerTest, PushingToThePlayerIsAFatalReport) {
    // The threadsafe death-test style runs the statement in a fresh copy of the test binary, which
    // suits a process where the player already has threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(player.on_data(pcm_block(ramp(10), 1, 22050)), testing::ExitedWithCode(70),
                "on_data unexpected - player is active object");
}

} // namespace
