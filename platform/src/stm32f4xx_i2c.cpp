/*
 * I2C master set-up and byte-level access. I2C_Init takes the APB1 clock from RCC_GetClocksFreq
 * and derives FREQ, CCR and TRISE from it and the requested speed, then writes the mode,
 * acknowledge and own address. The caller drives each transfer with the START, address, data and
 * STOP calls, checking between steps with I2C_CheckEvent or I2C_GetFlagStatus. I2C_DeInit resets
 * I2C1 only, by pulsing its RCC reset bit.
 */
#include "stm32f4xx_i2c.h"

#include "stm32f4xx_rcc.h"

namespace {
constexpr uint32_t kStandardModeMaxHz = 100000u;
constexpr uint32_t kCcrField = 0x0FFFu;    // CCR: clock control value
constexpr uint32_t kTriseField = 0x003Fu;  // TRISE: maximum rise time in PCLK1 cycles
}  // namespace

void I2C_DeInit(I2C_TypeDef* I2Cx) {
    if (I2Cx == I2C1) {
        RCC_APB1PeriphResetCmd(RCC_APB1Periph_I2C1, ENABLE);
        RCC_APB1PeriphResetCmd(RCC_APB1Periph_I2C1, DISABLE);
    }
}

void I2C_Init(I2C_TypeDef* I2Cx, I2C_InitTypeDef* init) {
    RCC_ClocksTypeDef clocks;
    RCC_GetClocksFreq(&clocks);
    const uint32_t pclk1 = clocks.PCLK1_Frequency;
    // Whole megahertz, so a 42 MHz PCLK1 gives FREQ 42.
    const uint32_t freqMHz = pclk1 / 1000000u;
    // A speed of zero becomes 1 Hz, so the divisions below never divide by zero.
    const uint32_t speed = init->I2C_ClockSpeed ? init->I2C_ClockSpeed : 1u;

    I2Cx->CR2 = (I2Cx->CR2 & ~I2C_CR2_FREQ) | (freqMHz & I2C_CR2_FREQ);

    // The clock control and rise time registers take writes only while the peripheral is off.
    I2Cx->CR1 &= ~I2C_CR1_PE;
    uint32_t ccr;
    uint32_t trise;
    if (speed <= kStandardModeMaxHz) {
        // With 42 MHz and 100 kHz this gives 42000000 / 200000 = 210; the result is never allowed
        // below 4.
        ccr = pclk1 / (speed * 2u);  // Thigh = Tlow = CCR x Tpclk1
        if (ccr < 4u) ccr = 4u;
        // At 42 MHz, TRISE is 43.
        trise = freqMHz + 1u;  // 1000 ns maximum rise time
    } else {
        if (init->I2C_DutyCycle == I2C_DutyCycle_2) {
            ccr = pclk1 / (speed * 3u);  // Tlow = 2 Thigh
        } else {
            // At 42 MHz and 400 kHz this gives 42000000 / 10000000 = 4, with DUTY set.
            ccr = (pclk1 / (speed * 25u)) | I2C_CCR_DUTY;  // Tlow/Thigh = 16/9
        }
        // A divider that rounds down to zero becomes 1, so the CCR field is never left at zero.
        if ((ccr & kCcrField) == 0u) ccr |= 1u;
        ccr |= I2C_CCR_F_S;
        // At 42 MHz this gives 42 × 300 / 1000 + 1 = 13.
        trise = freqMHz * 300u / 1000u + 1u;  // 300 ns maximum rise time
    }
    I2Cx->CCR = ccr & (I2C_CCR_F_S | I2C_CCR_DUTY | kCcrField);
    I2Cx->TRISE = trise & kTriseField;
    I2Cx->CR1 |= I2C_CR1_PE;

    I2Cx->CR1 = (I2Cx->CR1 & ~(I2C_CR1_ACK | I2C_CR1_SMBTYPE | I2C_CR1_SMBUS)) | init->I2C_Mode | init->I2C_Ack;
    I2Cx->OAR1 = uint32_t(init->I2C_AcknowledgedAddress) | init->I2C_OwnAddress1;
}

void I2C_Cmd(I2C_TypeDef* I2Cx, FunctionalState s) { platformSetBits(I2Cx->CR1, I2C_CR1_PE, s); }
void I2C_GenerateSTART(I2C_TypeDef* I2Cx, FunctionalState s) { platformSetBits(I2Cx->CR1, I2C_CR1_START, s); }
void I2C_GenerateSTOP(I2C_TypeDef* I2Cx, FunctionalState s) { platformSetBits(I2Cx->CR1, I2C_CR1_STOP, s); }
void I2C_AcknowledgeConfig(I2C_TypeDef* I2Cx, FunctionalState s) { platformSetBits(I2Cx->CR1, I2C_CR1_ACK, s); }

void I2C_Send7bitAddress(I2C_TypeDef* I2Cx, uint8_t address, uint8_t direction) {
    // Bit 0 of the byte carries the direction: it is set for receive and cleared for transmit, so
    // the 7-bit address must already sit in bits 7 to 1.
    if (direction != I2C_Direction_Transmitter)
        address = uint8_t(address | 0x01u);
    else
        address = uint8_t(address & ~0x01u);
    I2Cx->DR = address;
}

void I2C_SendData(I2C_TypeDef* I2Cx, uint8_t data) { I2Cx->DR = data; }
uint8_t I2C_ReceiveData(I2C_TypeDef* I2Cx) { return uint8_t(I2Cx->DR); }

ErrorStatus I2C_CheckEvent(I2C_TypeDef* I2Cx, uint32_t event) {
    uint32_t sr1 = I2Cx->SR1;
    uint32_t sr2 = I2Cx->SR2;
    // SR1 fills the low half and SR2 fills bits 16 to 23, which is the layout the event constants
    // are compared against.
    uint32_t last = (sr1 | (sr2 << 16)) & 0x00FFFFFFu;
    // An event matches when all of its bits are set; any other set bits are ignored.
    return (last & event) == event ? SUCCESS : ERROR;
}

FlagStatus I2C_GetFlagStatus(I2C_TypeDef* I2Cx, uint32_t flag) {
    // Flags that carry the I2C_FLAG_SR1 marker are looked up in SR1; every other flag is looked up
    // in SR2, moved up to bits 16 and above.
    uint32_t value = (flag & I2C_FLAG_SR1) ? uint32_t(I2Cx->SR1) : (uint32_t(I2Cx->SR2) << 16);
    return (value & flag & 0x00FFFFFFu) ? SET : RESET;
}

// Writes 0 to the given SR1 flags and 1 to all the others.
void I2C_ClearFlag(I2C_TypeDef* I2Cx, uint32_t flag) { I2Cx->SR1 = ~(flag & 0x00FFFFFFu) & 0xFFFFu; }
