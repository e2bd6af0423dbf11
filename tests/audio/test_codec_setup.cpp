// The audio output's set-up on the board model: the codec's register writes over I2C1,
// the read-back and its failures, the bus timeout, the I2S and stream registers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/gpio.h"
#include "core/i2c.h"
#include "core/spi.h"
#include "devices/codec.h"
#include "stm32f4xx.h"
#include "system/discovery/audio_codec.h"
#include "system/system_stm32f4xx.h"

namespace {

struct RegWrite {
    uint8_t reg, value;
};

std::vector<RegWrite> expectedWrites(uint8_t volumeByte) {
    return {{0x02, 0x01}, {0x04, 0xAF}, {0x05, 0x81},       {0x06, 0x04},       {0x20, volumeByte},
            {0x21, volumeByte}, {0x02, 0x9E}, {0x0A, 0x00}, {0x0E, 0x04},       {0x27, 0x00},
            {0x1F, 0x0F},       {0x1A, 0x0A}, {0x1B, 0x0A}};
}

void expectCodecWrites(const sim::Codec& codec, uint8_t volumeByte) {
    auto expected = expectedWrites(volumeByte);
    ASSERT_EQ(codec.writes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(codec.writes()[i].reg, expected[i].reg) << "write " << i + 1;
        EXPECT_EQ(codec.writes()[i].value, expected[i].value) << "write " << i + 1;
    }
}

constexpr uint32_t kDma1Enable = 1u << 21;  // RCC AHB1ENR
constexpr uint32_t kStream7 = DMA1_BASE + 0x10 + 7 * 0x18;

uint32_t reg(uint32_t address) { return platformRegRead(address, 4); }

}  // namespace

struct VolumeCase {
    uint8_t volume;
    uint8_t byte;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << "volume " << int(c.volume); }

class CodecVolume : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(CodecVolume, TheCodecReceivesTheThirteenWritesInOrder) {
    sim::Board board;
    SystemInit();
    EXPECT_EQ(EVAL_AUDIO_Init(3, GetParam().volume), 0u);
    ASSERT_NE(board.codec(), nullptr);
    expectCodecWrites(*board.codec(), GetParam().byte);
    EXPECT_FALSE(board.codec()->inReset());
    EXPECT_EQ(board.codec()->reg(0x20), GetParam().byte);
    EXPECT_EQ(board.codec()->reg(0x21), GetParam().byte);
    EXPECT_EQ(board.codec()->reg(0x02), 0x9E);
}

INSTANTIATE_TEST_SUITE_P(Volumes, CodecVolume,
                         ::testing::Values(VolumeCase{85, 0xF1}, VolumeCase{90, 0xFE}, VolumeCase{91, 0x01},
                                           VolumeCase{100, 0x18}, VolumeCase{101, 0x7D}, VolumeCase{0, 0x19}),
                         [](const ::testing::TestParamInfo<VolumeCase>& info) {
                             return "Volume" + std::to_string(info.param.volume);
                         });

TEST(CodecSetup, ControlBusRunsAt100kHz) {
    sim::Board board;
    SystemInit();
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    // 42 MHz PCLK1: CCR 210 gives 10 us per bit; the own address with the 7-bit marker.
    EXPECT_DOUBLE_EQ(board.i2c1().bitCycles(), 1680.0);
    EXPECT_EQ(reg(I2C1_BASE + 0x04) & 0x3F, 42u);      // CR2 FREQ
    EXPECT_EQ(reg(I2C1_BASE + 0x1C), 210u);            // CCR: standard mode
    EXPECT_EQ(reg(I2C1_BASE + 0x20), 43u);             // TRISE
    EXPECT_EQ(reg(I2C1_BASE + 0x08), 0x4033u);         // OAR1
    EXPECT_EQ(reg(I2C1_BASE + 0x00), I2C_CR1_PE | I2C_CR1_ACK);
}

TEST(CodecSetup, PinsOfResetControlBusAndI2s) {
    struct Pin {
        char port;
        int pin;
        sim::Gpio::Mode mode;
        uint32_t af;
        bool openDrain;
    };
    const Pin pins[] = {
        {'D', 4, sim::Gpio::Output, 0, false},     // codec reset
        {'B', 6, sim::Gpio::Alternate, 4, true},   // I2C1 clock
        {'B', 9, sim::Gpio::Alternate, 4, true},   // I2C1 data
        {'A', 4, sim::Gpio::Alternate, 6, false},  // word select
        {'C', 7, sim::Gpio::Alternate, 6, false},  // master clock
        {'C', 10, sim::Gpio::Alternate, 6, false}, // bit clock
        {'C', 12, sim::Gpio::Alternate, 6, false}, // data
    };
    sim::Board board;
    SystemInit();
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    for (const Pin& p : pins) {
        SCOPED_TRACE(std::string("P") + p.port + std::to_string(p.pin));
        sim::Gpio& g = board.gpio(p.port);
        const uint32_t base = GPIOA_BASE + 0x400u * uint32_t(p.port - 'A');
        EXPECT_EQ(g.mode(p.pin), p.mode);
        if (p.mode == sim::Gpio::Alternate) {
            EXPECT_EQ(g.alternateFunction(p.pin), p.af);
        }
        EXPECT_EQ((reg(base + 0x04) >> p.pin) & 1u, p.openDrain ? 1u : 0u);  // OTYPER
        EXPECT_EQ((reg(base + 0x08) >> (2 * p.pin)) & 3u, 2u);              // OSPEEDR: 50 MHz
        EXPECT_EQ(g.pull(p.pin), 0u);
    }
    EXPECT_TRUE(board.gpio('D').level(4)) << "codec out of reset";
}

TEST(CodecSetup, I2sAndStreamAreSetUpButNotStarted) {
    sim::Board board;
    SystemInit();
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 0u);
    EXPECT_EQ(board.spi3().i2scfgr(), 0x0A00u);  // I2S master transmit, Philips, 16-bit, not enabled
    EXPECT_EQ(board.spi3().i2spr(), 0x0306u);
    EXPECT_FALSE(board.spi3().running());
    EXPECT_TRUE(reg(SPI3_BASE + 0x04) & SPI_CR2_TXDMAEN);
    EXPECT_TRUE(reg(RCC_BASE + 0x30) & kDma1Enable);

    const uint32_t cr = reg(kStream7 + 0x00);
    EXPECT_EQ(cr & DMA_SxCR_EN, 0u);
    EXPECT_EQ(cr & DMA_SxCR_CHSEL, 0u);
    EXPECT_EQ(cr & (DMA_SxCR_DIR | DMA_SxCR_PINC | DMA_SxCR_MINC | DMA_SxCR_PSIZE | DMA_SxCR_MSIZE | DMA_SxCR_CIRC |
                    DMA_SxCR_PL | DMA_SxCR_MBURST | DMA_SxCR_PBURST),
              (1u << DMA_SxCR_DIR_Pos) | DMA_SxCR_MINC | (1u << DMA_SxCR_PSIZE_Pos) | (1u << DMA_SxCR_MSIZE_Pos) |
                  DMA_SxCR_CIRC | (2u << DMA_SxCR_PL_Pos));
    EXPECT_EQ(reg(kStream7 + 0x04), 0xFFFEu);
    EXPECT_EQ(reg(kStream7 + 0x08), SPI3_BASE + 0x0Cu);
    EXPECT_EQ(reg(kStream7 + 0x0C), 0u);
    EXPECT_EQ(reg(kStream7 + 0x14) & (DMA_SxFCR_DMDIS | DMA_SxFCR_FTH), 0u);  // direct mode
}

struct MismatchCase {
    int badRegister;
    uint32_t result;
};
void PrintTo(const MismatchCase& c, std::ostream* os) { *os << "register " << c.badRegister; }

class CodecReadBack : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(CodecReadBack, OnlyTheElevenCountedWritesDecideTheResult) {
    sim::BoardOptions options;
    options.codecBadRegister = GetParam().badRegister;
    sim::Board board(options);
    SystemInit();
    EXPECT_EQ(EVAL_AUDIO_Init(3, 85), GetParam().result);
    // Every write is made either way, and the I2S registers are written.
    expectCodecWrites(*board.codec(), 0xF1);
    EXPECT_EQ(board.spi3().i2scfgr(), 0x0A00u);
    EXPECT_EQ(board.spi3().i2spr(), 0x0306u);

    const bool streamSetUp = GetParam().result == 0;
    EXPECT_EQ((reg(RCC_BASE + 0x30) & kDma1Enable) != 0, streamSetUp);
    EXPECT_EQ((reg(SPI3_BASE + 0x04) & SPI_CR2_TXDMAEN) != 0, streamSetUp);
    EXPECT_EQ(reg(kStream7 + 0x08), streamSetUp ? SPI3_BASE + 0x0Cu : 0u);
    EXPECT_EQ(reg(kStream7 + 0x00) & DMA_SxCR_CIRC, streamSetUp ? DMA_SxCR_CIRC : 0u);
    EXPECT_EQ(DMA_InitStructure.DMA_Mode, streamSetUp ? DMA_Mode_Circular : 0u);
}

INSTANTIATE_TEST_SUITE_P(Registers, CodecReadBack,
                         ::testing::Values(MismatchCase{0x02, 1}, MismatchCase{0x04, 1}, MismatchCase{0x1B, 1},
                                           MismatchCase{0x20, 0}, MismatchCase{0x21, 0}, MismatchCase{0x30, 0}),
                         [](const ::testing::TestParamInfo<MismatchCase>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "Register%02X", info.param.badRegister);
                             return std::string(name);
                         });

TEST(CodecSetup, WriteRegisterReportsAReadBackMismatch) {
    sim::BoardOptions options;
    options.codecBadRegister = 0x1F;
    sim::Board board(options);
    SystemInit();
    ASSERT_EQ(EVAL_AUDIO_Init(3, 85), 1u);
    EXPECT_EQ(Codec_WriteRegister(0x1F, 0x33), 1u);
    EXPECT_EQ(Codec_ReadRegister(0x1F), uint8_t(~0x33));
    EXPECT_EQ(Codec_WriteRegister(0x1E, 0x33), 0u);
    EXPECT_EQ(Codec_ReadRegister(0x1E), 0x33u);
}

TEST(CodecSetup, CodecHeldInResetWhileItsResetPinIsLow) {
    sim::Board board;
    ASSERT_NE(board.codec(), nullptr);
    EXPECT_TRUE(board.codec()->inReset());  // PD4 floats low after reset
    EXPECT_FALSE(board.codec()->busSelect(false));
    board.gpio('D').drive(4, true);
    EXPECT_FALSE(board.codec()->inReset());
    EXPECT_TRUE(board.codec()->busSelect(false));
    EXPECT_TRUE(board.codec()->busWrite(0x20));
    EXPECT_TRUE(board.codec()->busWrite(0x55));
    EXPECT_EQ(board.codec()->reg(0x20), 0x55);
    board.gpio('D').drive(4, false);
    EXPECT_TRUE(board.codec()->inReset());
    EXPECT_EQ(board.codec()->reg(0x20), 0x00);  // back to its reset value
}

namespace {

// A device at the codec's address that takes its address and the register address but
// refuses every data byte.
class RefusingCodec : public sim::I2cDevice {
public:
    uint8_t address7() const override { return 0x4A; }
    bool busSelect(bool) override {
        bytes_ = 0;
        return true;
    }
    bool busWrite(uint8_t) override { return ++bytes_ == 1; }
    uint8_t busRead() override { return 0; }

private:
    int bytes_ = 0;
};

// Runs the set-up in the firmware's thread on a board without the codec (with `device`
// on the bus instead, if given) and checks that it stopped in the timeout loop: the last
// write was `lastValue` into the data register, the wait after it polled `polls` + 1
// times at `readsPerPoll` status reads each, and nothing happens on the bus any more.
void expectTimeoutLoop(sim::I2cDevice* device, uint32_t lastValue, uint32_t polls, uint32_t readsPerPoll) {
    sim::BoardOptions options;
    options.codecPresent = false;
    sim::Board board(options);
    if (device) board.i2c1().attachDevice(*device);
    board.recordWrites(true);
    bool returned = false;
    board.startFirmware([&] {
        SystemInit();
        EVAL_AUDIO_Init(3, 85);
        returned = true;
    });
    board.runFor(sim::kCycleHz / 10);  // the long wait takes about 29 ms
    ASSERT_FALSE(returned);
    EXPECT_TRUE(board.firmwareRunning());

    const auto& writes = board.writes();
    ASSERT_FALSE(writes.empty());
    const auto last = writes.back();
    EXPECT_EQ(last.address, I2C1_BASE + 0x10);
    EXPECT_EQ(last.value, lastValue);
    EXPECT_TRUE(board.i2c1().sr1() & I2C_SR1_AF) << "not acknowledged";
    EXPECT_EQ(board.i2c1().lastStatusRead() - last.time, (polls * readsPerPoll - 1) * sim::kStatusReadCost);

    const uint64_t reads = board.i2c1().statusReads();
    const size_t writeCount = writes.size();
    const sim::Cycles before = board.now();
    board.runFor(sim::kCycleHz / 100);
    EXPECT_GT(board.now(), before);
    EXPECT_EQ(board.i2c1().statusReads(), reads);
    EXPECT_EQ(board.writes().size(), writeCount);
    EXPECT_FALSE(returned);
}

}  // namespace

// Nobody acknowledges the address: the wait for the transmitter mode (short budget,
// two status reads per poll) runs out.
TEST(CodecSetup, MissingCodecEndsInTheTimeoutLoop) { expectTimeoutLoop(nullptr, 0x94, 0x1000 + 1, 2); }

// The first value byte is refused: the wait for the byte transfer (long budget, one
// status read per poll) runs out.
TEST(CodecSetup, AByteNeverFinishedEndsInTheTimeoutLoopAfterTheLongBudget) {
    RefusingCodec device;
    expectTimeoutLoop(&device, 0x01, 0x12C000 + 1, 1);
}

TEST(I2cModel, WithoutItsClockTheRegistersTakeNoWriteAndItsResetClearsThem) {
    sim::Board board;
    I2C1->CCR = 210;
    EXPECT_EQ(I2C1->CCR, 0u) << "clock off";
    RCC->APB1ENR = RCC->APB1ENR | (1u << 21);
    I2C1->CCR = 210;
    I2C1->OAR1 = 0x4033;
    EXPECT_EQ(I2C1->CCR, 210u);
    RCC->APB1RSTR = RCC->APB1RSTR | (1u << 21);
    RCC->APB1RSTR = RCC->APB1RSTR & ~(1u << 21);
    EXPECT_EQ(I2C1->CCR, 0u);
    EXPECT_EQ(I2C1->OAR1, 0u);
    EXPECT_EQ(I2C1->TRISE, 2u);
}

extern "C" void (*const g_pfnVectors[98])(void);

TEST(AudioStreamInterrupt, TheStreamsVectorIsItsOwnHandlerThatDoesNothing) {
    sim::Board board;
    EXPECT_EQ(g_pfnVectors[16 + DMA1_Stream7_IRQn], &DMA1_Stream7_IRQHandler);
    board.recordWrites(true);
    DMA1_Stream7_IRQHandler();
    EXPECT_TRUE(board.writes().empty());
}
