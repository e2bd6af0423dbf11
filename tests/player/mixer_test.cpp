// The Paula channels, the mix and the frame pacing of the player.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mod_image.h"
#include "soundengine/audio_render.h"

namespace {

t_paulaChannel& paula(int c) { return modplayerInstance.paulaInstance.paulachannel[c]; }

// An image whose sample data (from offset_samples) holds the given bytes.
struct Image {
    ModImage img;
    explicit Image(const std::vector<int8_t>& data) {
        img.sample(0, (uint16_t)(data.size() / 2), 0, 64);
        img.append(data);
        modplayerInit();
        modplayerLoadModule(img.data(), img.size());
    }
    uint32_t samples() const { return modplayerInstance.songinfo.offset_samples; }
};

// Bytes per frame at period 1: the Paula clock of 3,546,895 Hz over 32,000 frames a
// second, to the nearest float.
const float kStep = (float)(3546895.0 / 32000.0);

// The reciprocal that the sequencer would compute for a period giving about one byte per
// frame.
const float kAboutOneByte = 1.0f / kStep;

// reciproc x step + position rounded once: the product of two floats and its sum with the
// position are exact in extended precision for the positions used here.
float stepped(float position, float reciproc) {
    return (float)((long double)reciproc * kStep + position);
}

// (b / 255) x (volume / 64) in single-precision steps, each computed exactly in double and
// rounded once: b / 255 repeats every 8 bits in binary, so it never lies near a midpoint
// between two floats; the product of the rounded quotient and volume / 64 fits a double.
float channelValue(int8_t b, int8_t volume) {
    const float q = (float)(b / 255.0);
    return (float)((double)q * (volume / 64.0));
}

void play(int ch, uint32_t addr, uint32_t length, float position, float reciproc, int8_t volume) {
    t_paulaChannel& p = paula(ch);
    p.addr = addr;
    p.length = length;
    p.position = position;
    p.finalrate_reciproc = reciproc;
    p.finalrate = 1.0f / reciproc;
    p.volume = volume;
    p.loop_enable = 0;
    p.playing = 1;
}

float frame() {
    float l = 0, r = 0;
    musicGetSample(&l, &r);
    EXPECT_EQ(l, r);
    return l;
}

TEST(Mixer, ClipValues) {
    struct {
        float s;
        int16_t v;
    } cases[] = {{1.0f, 32767},  {-1.0f, -32767}, {1.5f, 32767},   {-1.5f, -32767}, {0.5f, 16383},
                 {-0.5f, -16383}, {0.0f, 0},      {1.0000001f, 32767}, {-2.0f, -32767}, {0.25f, 8191}};
    for (auto c : cases) EXPECT_EQ(audioClipAndDither(c.s), c.v) << c.s;
}

TEST(Mixer, StepFactor) {
    EXPECT_EQ(paulaStepFactor, 110.84046936035156f);
    EXPECT_EQ(paulaStepFactor, kStep);
}

TEST(Mixer, ChannelValueAndTheStepBeforeTheRead) {
    std::vector<int8_t> data(64);
    for (size_t i = 0; i < data.size(); i++) data[i] = (int8_t)(i * 3 - 90);
    Image im(data);
    play(2, im.samples(), 60, 10.0f, kAboutOneByte, 32);
    const float s = frame();
    const float pos = stepped(10.0f, kAboutOneByte);
    EXPECT_EQ(paula(2).position, pos);
    const int8_t b = data[(int)pos];
    EXPECT_EQ(s, channelValue(b, 32));
    EXPECT_EQ(paula(2).out, s);

    // A volume that is no power of two rounds the product once more.
    play(1, im.samples(), 60, 20.0f, kAboutOneByte, 40);
    paula(2).playing = 0;
    EXPECT_EQ(frame(), channelValue(data[(int)stepped(20.0f, kAboutOneByte)], 40));
}

// Periods 142 and 199 from position 10: rounding the product before the sum would land
// one float off.
TEST(Mixer, StepRoundsProductAndSumOnce) {
    std::vector<int8_t> data(64, 1);
    Image im(data);
    for (float period : {142.0f, 199.0f}) {
        SCOPED_TRACE(period);
        const float r = 1.0f / period;
        play(0, im.samples(), 60, 10.0f, r, 64);
        frame();
        const float product = r * kStep;
        ASSERT_NE(stepped(10.0f, r), product + 10.0f);
        EXPECT_EQ(paula(0).position, stepped(10.0f, r));
    }
}

TEST(Mixer, FullLevelChannelsSumAndClip) {
    std::vector<int8_t> data(64, 127);
    Image im(data);
    play(0, im.samples(), 60, 0.0f, kAboutOneByte, 64);
    float s = frame();
    EXPECT_FLOAT_EQ(s, 127.0f / 255.0f);
    for (int c = 1; c < 4; c++) play(c, im.samples(), 60, 0.0f, kAboutOneByte, 64);
    s = frame();
    EXPECT_NEAR(s, 4 * 127.0f / 255.0f, 1e-6);
    EXPECT_EQ(audioClipAndDither(s), 32767);
}

TEST(Mixer, NegativeVolumeInverts) {
    std::vector<int8_t> data(64, 100);
    data[5] = -77;
    Image im(data);
    play(1, im.samples(), 60, 4.0f, kAboutOneByte, 40);
    const float up = frame();
    play(1, im.samples(), 60, 4.0f, kAboutOneByte, -40);
    const float down = frame();
    EXPECT_LT(up, 0.0f);
    EXPECT_EQ(down, -up);
}

TEST(Mixer, PlayOnceChannelSoundsItsLastByteThenStops) {
    std::vector<int8_t> data(32, 0);
    data[10] = 55;
    data[11] = 66;
    Image im(data);
    play(3, im.samples(), 10, 9.5f, kAboutOneByte, 64);  // reaches 10.5
    const float last = frame();
    EXPECT_EQ(paula(3).playing, 0);
    EXPECT_FLOAT_EQ(last, 55.0f / 255.0f);
    const float pos = paula(3).position;
    EXPECT_EQ(frame(), 0.0f);
    EXPECT_EQ(paula(3).out, 0.0f);
    EXPECT_EQ(paula(3).position, pos);  // nothing stepped, nothing read
}

TEST(Mixer, LoopWrapsOncePerFrame) {
    std::vector<int8_t> data(1100, 0);
    data[400] = 42;
    Image im(data);
    // A start that the step carries to exactly 1000.25.
    const float r = 1.0f / 128.0f;
    const float start = 1000.25f - r * kStep;
    ASSERT_EQ(stepped(start, r), 1000.25f);
    play(0, im.samples(), 1100, start, r, 64);
    paula(0).loop_enable = 1;
    paula(0).loop_end = 1000;
    paula(0).loop_length = 600;
    const float s = frame();
    EXPECT_EQ(paula(0).position, 400.25f);
    EXPECT_EQ(paula(0).playing, 1);
    EXPECT_FLOAT_EQ(s, 42.0f / 255.0f);

    // Below the loop end the position is left alone.
    paula(0).position = 998.0f;
    frame();
    EXPECT_EQ(paula(0).position, stepped(998.0f, r));
}

TEST(Mixer, ReadsPastTheImageGiveZero) {
    std::vector<int8_t> data(16, 90);
    Image im(data);
    const uint32_t end = im.img.size();
    // The last sample's 4-byte start and a far offset both reach past the end.
    play(0, end - 8, 12, 5.0f, kAboutOneByte, 64);
    EXPECT_GT(frame(), 0.0f);  // byte end - 2
    EXPECT_GT(frame(), 0.0f);
    EXPECT_EQ(frame(), 0.0f);  // end
    EXPECT_EQ(frame(), 0.0f);
    play(1, end - 8, 60000, 40000.0f, kAboutOneByte, 64);
    EXPECT_EQ(frame(), 0.0f);
    play(2, end + 100, 10, 0.0f, kAboutOneByte, 64);
    EXPECT_EQ(frame(), 0.0f);
    play(3, 0, 10, INFINITY, 1.0f, 64);
    EXPECT_EQ(frame(), 0.0f);
}

// Module with one note at period 428 on channel 0 (speed 6) over a noisy sample.
struct NoteSong {
    ModImage img{1, 1};
    NoteSong() {
        std::vector<int8_t> data(60000);
        uint32_t x = 12345;
        for (int8_t& v : data) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            v = (int8_t)(x & 0xFF);
        }
        img.sample(0, (uint16_t)(data.size() / 2), 0, 64);
        img.append(data);
        img.cell(0, 0, 0, 1, 428, 0, 0);
        img.cell(0, 4, 1, 1, 214, 0xC, 20);
        modplayerInit();
        modplayerLoadModule(img.data(), img.size());
    }
};

TEST(Mixer, FirstTickFallsAfterFrame721ThenEvery720) {
    NoteSong song;
    std::vector<int> tickFrames;
    uint8_t arp = modplayerInstance.arpindex;
    for (int f = 1; f <= 4000; f++) {
        int16_t v[2];
        audioRender(v, 2);
        if (modplayerInstance.arpindex != arp) tickFrames.push_back(f);
        arp = modplayerInstance.arpindex;
        if (f <= 721) {
            EXPECT_EQ(v[0], 0) << f;  // the first row is heard from frame 722
        } else if (f == 722) {
            EXPECT_NE(v[0], 0);
        }
    }
    EXPECT_EQ(tickFrames, (std::vector<int>{721, 1441, 2161, 2881, 3601}));
}

TEST(Mixer, BlockSplitDoesNotMoveTheTicks) {
    std::vector<int16_t> whole(2 * 9000);
    {
        NoteSong song;
        audioRender(whole.data(), (uint32_t)whole.size());
    }
    const t_modplayerInstance after = modplayerInstance;
    modplayerInstance = t_modplayerInstance{};
    NoteSong song;
    std::vector<int16_t> split(whole.size());
    const uint32_t blocks[] = {2, 1438, 2, 512, 512, 4, 1440, 6, 2000, 512};
    uint32_t at = 0;
    for (int i = 0; at < split.size(); i++) {
        const uint32_t n = std::min<uint32_t>(blocks[i % 10], (uint32_t)split.size() - at);
        audioRender(split.data() + at, n);
        at += n;
    }
    EXPECT_EQ(split, whole);
    EXPECT_EQ(modplayerInstance.samples_rendered_tick, after.samples_rendered_tick);
    EXPECT_EQ(modplayerInstance.activerow, after.activerow);
    EXPECT_EQ(modplayerInstance.tick, after.tick);
    EXPECT_EQ(modplayerInstance.paulaInstance.paulachannel[0].position, after.paulaInstance.paulachannel[0].position);
    for (size_t i = 0; i < split.size(); i += 2) ASSERT_EQ(split[i], split[i + 1]);
}

TEST(Mixer, SumOrder) {
    // ((ch0 + ch3) + ch1) + ch2, in single precision.
    std::vector<int8_t> data(64);
    data[1] = 127;
    data[2] = 1;
    data[3] = -127;
    data[4] = 3;
    Image im(data);
    const float step = kAboutOneByte;
    const uint32_t a = im.samples();
    play(0, a, 60, 0.0f, step, 64);
    play(1, a + 1, 60, 0.0f, step, 64);
    play(2, a + 2, 60, 0.0f, step, 64);
    play(3, a + 3, 60, 0.0f, step, 64);
    const float sum = frame();
    float out[4];
    for (int c = 0; c < 4; c++) out[c] = channelValue(data[c + (int)stepped(0.0f, step)], 64);
    EXPECT_EQ(sum, ((out[0] + out[3]) + out[1]) + out[2]);
    EXPECT_NE(sum, ((out[0] + out[1]) + out[2]) + out[3]);
}

}  // namespace
