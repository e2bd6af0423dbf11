// Clock set-up on the board model: final clock tree, write order, crystal fall-back.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "core/rcc.h"
#include "core/system.h"
#include "stm32f4xx.h"
#include "system/system_stm32f4xx.h"

namespace {

// Absolute addresses, base plus register offset, matched against the addresses in the board's
// write records.
constexpr uint32_t kRccCr = RCC_BASE + 0x00, kRccPllcfgr = RCC_BASE + 0x04, kRccCfgr = RCC_BASE + 0x08,
                   kRccCir = RCC_BASE + 0x0C, kRccApb1enr = RCC_BASE + 0x40, kRccPlli2s = RCC_BASE + 0x84,
                   kFlashAcr = FLASH_R_BASE + 0x00, kPwrCr = PWR_BASE + 0x00, kVtor = SCB_BASE + 0x08,
                   kCpacr = SCB_BASE + 0x88;

// One expected register write: the bits under `mask` must equal `value`.
struct Write {
    uint32_t address;
    uint32_t mask;
    uint32_t value;
};

// Keeps the recorded order; empty when nothing was written there or recording was off.
std::vector<sim::Board::WriteRecord> writesTo(const sim::Board& board, uint32_t address) {
    std::vector<sim::Board::WriteRecord> out;
    for (const auto& w : board.writes())
        if (w.address == address) out.push_back(w);
    return out;
}

// Returns writes().size() when the address was never written, so a later index comparison against
// a found write fails.
size_t indexOfFirstWrite(const sim::Board& board, uint32_t address) {
    const auto& w = board.writes();
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i].address == address) return i;
    return w.size();
}

}  // namespace

TEST(ClockSetup, CrystalPathEndsAt168MHzWithTheWorkingRegisterValues) {
    sim::Board board;
    SystemInit();
    sim::Rcc& rcc = board.rcc();

    // PLLCFGR traced: PLLM 8, PLLN 336, PLLP /2, source HSE, PLLQ 7, so 168 MHz means an 8 MHz
    // crystal, 8 / 8 * 336 = 336 MHz VCO, / 2 = 168, and / 7 = 48 for pll48.
    EXPECT_DOUBLE_EQ(rcc.sysclkHz(), 168e6);
    EXPECT_DOUBLE_EQ(rcc.hclkHz(), 168e6);
    EXPECT_DOUBLE_EQ(rcc.pclk1Hz(), 42e6);
    EXPECT_DOUBLE_EQ(rcc.pclk2Hz(), 84e6);
    // Each APB timer clock is twice its bus clock because that bus's prescaler is not 1: 42 * 2 =
    // 84 and 84 * 2 = 168.
    EXPECT_DOUBLE_EQ(rcc.apb1TimerHz(), 84e6);
    EXPECT_DOUBLE_EQ(rcc.apb2TimerHz(), 168e6);
    EXPECT_DOUBLE_EQ(rcc.pll48Hz(), 48e6);
    // PLLI2SCFGR 0x40007300 has N 460 and R 4 on the shared 1 MHz PLL input: 460 / 4 = 115 MHz.
    EXPECT_DOUBLE_EQ(rcc.i2sHz(), 115e6);

    EXPECT_EQ(rcc.reg(0x04), 0x07405408u);                    // PLLCFGR
    EXPECT_EQ(rcc.reg(0x08), 0x0000940Au);                    // CFGR: PPRE2 /2, PPRE1 /4, SW = SWS = PLL
    EXPECT_EQ(rcc.reg(0x0C), 0u);                             // CIR
    EXPECT_EQ(rcc.reg(0x84), 0x40007300u);                    // PLLI2SCFGR
    EXPECT_EQ(rcc.reg(0x00) & 0x0F0F0001u, 0x0F030001u);      // HSI, HSE, PLL and PLLI2S on and ready
    EXPECT_EQ(rcc.reg(0x00) & (RCC_CR_CSSON | RCC_CR_HSEBYP), 0u);
    EXPECT_NE(rcc.reg(0x40) & RCC_APB1ENR_PWREN, 0u);
    EXPECT_NE(board.pwr().reg(0x00) & PWR_CR_VOS, 0u);
    // The low field, 5, is the wait-state count that latency() reports in the parameterised test.
    EXPECT_EQ(board.flash().reg(0x00), 0x605u);
    EXPECT_EQ(board.scb().vtor(), 0x08000000u);
    // Bits 20-23 give full access to coprocessors 10 and 11, the FPU.
    EXPECT_EQ(board.scb().cpacr(), 0x00F00000u);
}

TEST(ClockSetup, WritesComeInTheOrderOfTheSteps) {
    sim::Board board;
    board.recordWrites(true);
    SystemInit();

    // A mask of all ones compares the whole written value; a narrower mask checks only the bits
    // that step touches, such as a single enable bit in CR.
    const Write expected[] = {
        {kCpacr, 0x00F00000, 0x00F00000},
        {kRccCr, RCC_CR_HSION, RCC_CR_HSION},
        {kRccCfgr, 0xFFFFFFFF, 0},
        {kRccCr, RCC_CR_HSEON | RCC_CR_CSSON | RCC_CR_PLLON, 0},
        {kRccPllcfgr, 0xFFFFFFFF, 0x24003010},
        {kRccCr, RCC_CR_HSEBYP, 0},
        {kRccCir, 0xFFFFFFFF, 0},
        {kRccCr, RCC_CR_HSEON, RCC_CR_HSEON},
        {kRccApb1enr, RCC_APB1ENR_PWREN, RCC_APB1ENR_PWREN},
        {kPwrCr, PWR_CR_VOS, PWR_CR_VOS},
        {kRccCfgr, 0xFFFFFFFF, 0x0000},  // HPRE /1
        {kRccCfgr, 0xFFFFFFFF, 0x8000},  // PPRE2 /2
        {kRccCfgr, 0xFFFFFFFF, 0x9400},  // PPRE1 /4
        {kRccCfgr, RCC_CFGR_I2SSRC, 0},
        {kRccPllcfgr, 0xFFFFFFFF, 0x07405408},
        {kRccCr, RCC_CR_PLLON, RCC_CR_PLLON},
        {kFlashAcr, 0xFFFFFFFF, 0x605},
        {kRccCfgr, RCC_CFGR_SW, 0},
        {kRccCfgr, RCC_CFGR_SW, RCC_CFGR_SW_PLL},
        {kRccPlli2s, 0xFFFFFFFF, 0x40007300},
        {kRccCr, RCC_CR_PLLI2SON, RCC_CR_PLLI2SON},
        {kVtor, 0xFFFFFFFF, 0x08000000},
    };
    const auto& got = board.writes();
    // Stops before the loop so that a length mismatch cannot index past expected.
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("write " + std::to_string(i));
        EXPECT_EQ(got[i].address, expected[i].address);
        EXPECT_EQ(got[i].value & expected[i].mask, expected[i].value);
    }
}

TEST(ClockSetup, FlashLatencyIsSetBeforeTheSwitchToThePll) {
    sim::Board board;
    board.recordWrites(true);
    SystemInit();
    size_t latency = indexOfFirstWrite(board, kFlashAcr);
    size_t toPll = board.writes().size();
    // Finds the first CFGR write that selects the PLL; the earlier write clearing SW to 0 does not
    // match.
    for (size_t i = 0; i < board.writes().size(); ++i) {
        const auto& w = board.writes()[i];
        if (w.address == kRccCfgr && (w.value & RCC_CFGR_SW) == RCC_CFGR_SW_PLL) {
            toPll = i;
            break;
        }
    }
    // Without a switch, toPll would stay at size() and the order check below would prove nothing.
    ASSERT_LT(toPll, board.writes().size());
    EXPECT_LT(latency, toPll);
}

TEST(ClockSetup, WithoutCrystalStaysOnTheInternalOscillator) {
    sim::BoardOptions options;
    options.crystal = false;
    sim::Board board(options);
    board.recordWrites(true);
    SystemInit();
    sim::Rcc& rcc = board.rcc();

    // Every bus divider stays /1 since CFGR stays 0, so all bus and timer clocks equal the 16 MHz
    // HSI.
    EXPECT_DOUBLE_EQ(rcc.sysclkHz(), 16e6);
    EXPECT_DOUBLE_EQ(rcc.pclk1Hz(), 16e6);
    EXPECT_DOUBLE_EQ(rcc.pclk2Hz(), 16e6);
    EXPECT_DOUBLE_EQ(rcc.apb1TimerHz(), 16e6);
    EXPECT_DOUBLE_EQ(rcc.apb2TimerHz(), 16e6);
    EXPECT_DOUBLE_EQ(rcc.pll48Hz(), 0);
    EXPECT_EQ(board.flash().latency(), 0u);
    EXPECT_EQ(rcc.reg(0x00) & (RCC_CR_PLLON | RCC_CR_PLLRDY), 0u);
    // PLLCFGR keeps the value written in the reset step: PLLM 16, PLLN 192 on HSI, so 16 / 16 *
    // 192 = 192 MHz VCO, with PLLON off so nothing uses it.
    EXPECT_EQ(rcc.reg(0x04), 0x24003010u);
    EXPECT_EQ(rcc.reg(0x08), 0u);
    EXPECT_DOUBLE_EQ(rcc.pllVcoHz(), 192e6);
    // The I2S PLL shares PLLM and the source: HSI / 16 = 1 MHz, VCO 460 MHz, / 4.
    EXPECT_NE(rcc.reg(0x00) & RCC_CR_PLLI2SRDY, 0u);
    EXPECT_DOUBLE_EQ(rcc.i2sHz(), 115e6);
    EXPECT_EQ(board.scb().vtor(), 0x08000000u);
    // Flash latency, voltage scaling and the power clock are written only on the crystal path.
    EXPECT_TRUE(writesTo(board, kFlashAcr).empty());
    EXPECT_TRUE(writesTo(board, kPwrCr).empty());
    EXPECT_TRUE(writesTo(board, kRccApb1enr).empty());
}

// The crystal reports ready from the n-th read of CR after HSEON: the 1280 polls and the
// fresh read that follows them decide.
class CrystalReadyAtRead : public ::testing::TestWithParam<std::pair<uint32_t, bool>> {};

TEST_P(CrystalReadyAtRead, SelectsThePathTheFreshReadSees) {
    sim::BoardOptions options;
    options.hseReadyAtRead = GetParam().first;
    sim::Board board(options);
    SystemInit();
    bool crystal = GetParam().second;
    EXPECT_DOUBLE_EQ(board.rcc().sysclkHz(), crystal ? 168e6 : 16e6);
    // Wait states follow the chosen path: 5 at 168 MHz, 0 on the 16 MHz HSI.
    EXPECT_EQ(board.flash().latency(), crystal ? 5u : 0u);
    EXPECT_DOUBLE_EQ(board.rcc().i2sHz(), 115e6);
}

INSTANTIATE_TEST_SUITE_P(PollBound, CrystalReadyAtRead,
                         ::testing::Values(std::make_pair(1u, true), std::make_pair(1279u, true),
                                           std::make_pair(1280u, true),   // the last poll
                                           std::make_pair(1281u, true),   // only the fresh read
                                           std::make_pair(1282u, false)));  // too late
