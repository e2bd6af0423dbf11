// I2S3 on the board model: the frame clock from the I2S PLL and the divider, the master
// clock, every half-word on the data line reaching the speaker at its time, the WAV file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "core/spi.h"
#include "devices/speaker.h"
#include "devices/wav_writer.h"
#include "stm32f4xx.h"
#include "system/discovery/audio_codec.h"
#include "system/system_stm32f4xx.h"

namespace {

constexpr double kFrameRate = 115e6 / (256.0 * 13.0);  // 34,555.29 frames per second

// Board with the clocks and the audio output set up, I2S not yet on.
struct AudioBoard {
    sim::Board board;
    AudioBoard() {
        board.speaker().keepFrames();
        SystemInit();
        EXPECT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    }
};

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

}  // namespace

TEST(I2sOutput, SpeakerMeasuresTheFrameRateOfPllAndDivider) {
    AudioBoard a;
    EXPECT_NEAR(a.board.spi3().frameRate(), kFrameRate, 1e-6);
    a.board.runFor(sim::kCycleHz / 100);
    EXPECT_TRUE(a.board.speaker().frames().empty()) << "nothing is sent before I2S is on";

    Audio_MAL_Play();
    EXPECT_TRUE(a.board.spi3().running());
    EXPECT_NEAR(a.board.spi3().masterClockHz(), 256.0 * kFrameRate, 1e-3);  // 8.846 MHz
    a.board.runFor(sim::kCycleHz / 5);

    const sim::Speaker& speaker = a.board.speaker();
    EXPECT_NEAR(double(speaker.frames().size()), 0.2 * kFrameRate, 2.0);
    EXPECT_NEAR(speaker.measuredFrameRate(), kFrameRate, 0.05);
    EXPECT_EQ(std::lround(speaker.measuredFrameRate()), 34555);
    // Consecutive frames lie 4861 or 4862 cycles apart (168 MHz / 34,555.29 = 4861.77).
    for (size_t i = 1; i < speaker.times().size(); ++i) {
        sim::Cycles gap = speaker.times()[i] - speaker.times()[i - 1];
        ASSERT_TRUE(gap == 4861 || gap == 4862) << "gap " << gap << " before frame " << i;
    }
}

TEST(I2sOutput, EveryHalfWordReachesTheSpeakerLeftFirstInOrder) {
    AudioBoard a;
    // The test feeds the transmit requests itself, as the stream would.
    uint16_t next = 1;
    std::vector<sim::Cycles> requestTimes;
    a.board.spi3().setTxRequest([&] {
        requestTimes.push_back(a.board.now());
        SPI3->DR = next++;
    });
    Audio_MAL_Play();
    a.board.runFor(sim::kCycleHz / 100);

    const auto& frames = a.board.speaker().frames();
    ASSERT_GT(frames.size(), 300u);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(uint16_t(frames[i].left), uint16_t(2 * i + 1)) << "frame " << i;
        ASSERT_EQ(uint16_t(frames[i].right), uint16_t(2 * i + 2)) << "frame " << i;
    }
    // One request when I2S starts, then one per half-word sent (the last may be a left
    // half whose frame is not complete yet).
    EXPECT_GE(requestTimes.size(), 2 * frames.size() + 1);
    EXPECT_LE(requestTimes.size(), 2 * frames.size() + 2);
}

TEST(I2sOutput, AnEmptyBufferSendsItsLastValueAgain) {
    AudioBoard a;
    int served = 0;
    a.board.spi3().setTxRequest([&] {
        if (served < 3) SPI3->DR = uint16_t(100 + served++);
    });
    Audio_MAL_Play();
    a.board.runFor(sim::kCycleHz / 1000);
    const auto& frames = a.board.speaker().frames();
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].left, 100);
    EXPECT_EQ(frames[0].right, 101);
    EXPECT_EQ(frames[1].left, 102);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].right, 102);
}

TEST(I2sOutput, NothingReachesTheSpeakerWithoutTheDataPin) {
    AudioBoard a;
    GPIOC->MODER = GPIOC->MODER & ~(3u << 24);  // PC12 back to an input
    Audio_MAL_Play();
    a.board.runFor(sim::kCycleHz / 100);
    EXPECT_TRUE(a.board.spi3().running());
    EXPECT_TRUE(a.board.speaker().frames().empty());
}

TEST(I2sOutput, NoFrameClockWithoutTheI2sPll) {
    sim::Board board;
    board.speaker().keepFrames();
    // Clocks left at their reset values: the I2S PLL is off.
    EXPECT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    Audio_MAL_Play();
    board.runFor(sim::kCycleHz / 100);
    EXPECT_FALSE(board.spi3().running());
    EXPECT_TRUE(board.speaker().frames().empty());
}

TEST(Speaker, WritesA16BitStereoWavAt34555Hz) {
    sim::Speaker speaker;
    speaker.keepFrames();
    speaker.receive(100, false, true, 0x1234);
    speaker.receive(200, true, true, 0xFEDC);
    speaker.receive(300, true, true, 0x7777);  // a right half without its left: not a frame
    speaker.receive(400, false, true, 0x0001);
    speaker.receive(450, false, false, 0x5555);  // second half-word of a channel: not audio
    speaker.receive(500, true, true, 0x8000);
    ASSERT_EQ(speaker.frames().size(), 2u);
    EXPECT_EQ(speaker.times()[1], 400u);

    const std::string path = std::string(DEMO_ARTIFACTS) + "/speaker_unit.wav";
    ASSERT_TRUE(speaker.writeWav(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 44u + 8u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(le(b, 4, 4), 36u + 8u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le(b, 20, 2), 1u);       // PCM
    EXPECT_EQ(le(b, 22, 2), 2u);       // channels
    EXPECT_EQ(le(b, 24, 4), 34555u);   // frames per second
    EXPECT_EQ(le(b, 28, 4), 34555u * 4);
    EXPECT_EQ(le(b, 32, 2), 4u);
    EXPECT_EQ(le(b, 34, 2), 16u);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(le(b, 40, 4), 8u);
    EXPECT_EQ(le(b, 44, 2), 0x1234u);
    EXPECT_EQ(le(b, 46, 2), 0xFEDCu);
    EXPECT_EQ(le(b, 48, 2), 0x0001u);
    EXPECT_EQ(le(b, 50, 2), 0x8000u);
    std::remove(path.c_str());

    EXPECT_FALSE(speaker.writeWav("/nonexistent-dir/x.wav"));
}

// Without keepFrames the speaker holds nothing, yet counts, times and streams every frame.
TEST(Speaker, StreamsToAWavWriterAndKeepsNothingUnlessAsked) {
    sim::Speaker speaker;
    const std::string path = std::string(DEMO_ARTIFACTS) + "/speaker_stream.wav";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    sim::WavWriter wav(file, sim::Speaker::kWavRate);
    speaker.streamTo(wav);
    for (uint16_t i = 0; i < 1000; ++i) {
        speaker.receive(1000 + 4862u * i, false, true, uint16_t(i));
        speaker.receive(1000 + 4862u * i + 2431, true, true, uint16_t(0x8000 + i));
    }
    EXPECT_TRUE(speaker.frames().empty());
    EXPECT_TRUE(speaker.times().empty());
    EXPECT_EQ(speaker.frameCount(), 1000u);
    EXPECT_EQ(speaker.firstTime(), 1000u);
    EXPECT_EQ(speaker.lastTime(), 1000u + 4862u * 999);
    EXPECT_NEAR(speaker.measuredFrameRate(), 168e6 / 4862.0, 1e-6);
    ASSERT_TRUE(wav.finish());
    ASSERT_EQ(std::fclose(file), 0);

    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 44u + 4000u);
    EXPECT_EQ(le(b, 4, 4), 36u + 4000u) << "the sizes are filled in at the end";
    EXPECT_EQ(le(b, 40, 4), 4000u);
    EXPECT_EQ(le(b, 24, 4), 34555u);
    EXPECT_EQ(le(b, 44 + 4 * 999, 2), 999u);
    EXPECT_EQ(le(b, 44 + 4 * 999 + 2, 2), 0x8000u + 999u);
    std::remove(path.c_str());
}

// A writer told the length up front writes the final header at once (a pipe cannot seek
// back), and refuses frames beyond it.
TEST(WavWriter, AKnownLengthGoesIntoTheHeaderAtOnce) {
    std::FILE* pipeEnds[2] = {nullptr, nullptr};
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pipeEnds[0] = fdopen(fds[0], "rb");
    pipeEnds[1] = fdopen(fds[1], "wb");
    {
        sim::WavWriter wav(pipeEnds[1], 34555, 3);
        const int16_t f[6] = {1, -1, 2, -2, 3, -3};
        wav.write(f, 3);
        EXPECT_TRUE(wav.finish());
        wav.write(f, 1);
        EXPECT_FALSE(wav.finish()) << "a fourth frame does not fit the header";
    }
    std::fclose(pipeEnds[1]);
    std::vector<uint8_t> b(100);
    b.resize(std::fread(b.data(), 1, b.size(), pipeEnds[0]));
    std::fclose(pipeEnds[0]);
    ASSERT_EQ(b.size(), 44u + 12u);
    EXPECT_EQ(le(b, 4, 4), 36u + 12u);
    EXPECT_EQ(le(b, 40, 4), 12u);
    EXPECT_EQ(le(b, 52, 2), 3u);
    EXPECT_EQ(le(b, 54, 2), 0xFFFDu);
}
