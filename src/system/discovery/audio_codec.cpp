#include "system/discovery/audio_codec.h"

#include <stddef.h>

#include "stm32f4xx_gpio.h"
#include "stm32f4xx_i2c.h"
#include "stm32f4xx_rcc.h"
#include "stm32f4xx_spi.h"

PLATFORM_SRAM2 int16_t buffer[AUDIO_RING_VALUES];
DMA_InitTypeDef DMA_InitStructure;
volatile uint32_t CODECTimeout;

namespace {

I2C_TypeDef* const CODEC_I2C = I2C1;
SPI_TypeDef* const CODEC_I2S = SPI3;
DMA_Stream_TypeDef* const AUDIO_I2S_DMA_STREAM = DMA1_Stream7;

constexpr uint8_t CODEC_ADDRESS = 0x94;  // 0x4A on the bus, as the address byte for writing
constexpr uint32_t CODEC_FLAG_TIMEOUT = 0x1000;
constexpr uint32_t CODEC_LONG_TIMEOUT = 0x12C000;
constexpr uint32_t CODEC_I2C_SPEED = 100000;
constexpr uint16_t I2C_OWN_ADDRESS = 0x33;
constexpr uint32_t CODEC_RESET_DELAY = 0x4FFF;

// I2S set-up written straight into the registers: Philips standard, 16-bit data in 16-bit
// channel frames, clock idle low; divider 6 with the odd bit (115 MHz / (256 x 13) =
// 34,555 frames per second) and the master clock on.
constexpr uint32_t I2SCFGR_KEEP = 0xF040;  // every configuration field cleared
constexpr uint32_t I2SPR_RESET = 0x0002;
constexpr uint32_t I2SPR_AUDIO = SPI_I2SPR_MCKOE | SPI_I2SPR_ODD | 6u;
constexpr uint32_t I2SCFGR_MASTER_TX = SPI_I2SCFGR_I2SMOD | (2u << SPI_I2SCFGR_I2SCFG_Pos);
static_assert(I2SPR_AUDIO == 0x0306 && I2SCFGR_MASTER_TX == 0x0A00, "I2S register values");

constexpr uint32_t AUDIO_DMA_CHANNEL = DMA_Channel_0;  // SPI3 transmit on Stream 7
constexpr uint32_t AUDIO_DMA_INITIAL_SIZE = 0xFFFE;

// Polls `done` until it holds; after every failed poll the budget is counted down, and a
// failed poll with the budget spent ends in the timeout callback.
template <typename Condition>
inline void codecWait(uint32_t budget, Condition done) {
    CODECTimeout = budget;
    while (!done()) {
        if (CODECTimeout == 0) Codec_TIMEOUT_UserCallback();
        CODECTimeout = CODECTimeout - 1;
    }
}

inline bool codecEvent(uint32_t event) { return I2C_CheckEvent(CODEC_I2C, event) == SUCCESS; }
inline bool codecFlag(uint32_t flag) { return I2C_GetFlagStatus(CODEC_I2C, flag) == SET; }

// Waits for the bus to be free, then start condition and the codec's address for
// writing, acknowledged: the codec waits for a register address.
void codecAddressForWriting() {
    codecWait(CODEC_LONG_TIMEOUT, [] { return !codecFlag(I2C_FLAG_BUSY); });
    I2C_GenerateSTART(CODEC_I2C, ENABLE);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecEvent(I2C_EVENT_MASTER_MODE_SELECT); });
    I2C_Send7bitAddress(CODEC_I2C, CODEC_ADDRESS, I2C_Direction_Transmitter);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecEvent(I2C_EVENT_MASTER_TRANSMITTER_MODE_SELECTED); });
}

void Delay(volatile uint32_t nCount) {
    for (; nCount != 0; nCount = nCount - 1) {
    }
}

void Codec_GPIO_Init() {
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOD, ENABLE);
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOA | RCC_AHB1Periph_GPIOB | RCC_AHB1Periph_GPIOC, ENABLE);

    GPIO_InitTypeDef pin;
    pin.GPIO_Speed = GPIO_Speed_50MHz;
    pin.GPIO_PuPd = GPIO_PuPd_NOPULL;

    // Codec reset.
    pin.GPIO_Pin = GPIO_Pin_4;
    pin.GPIO_Mode = GPIO_Mode_OUT;
    pin.GPIO_OType = GPIO_OType_PP;
    GPIO_Init(GPIOD, &pin);

    // Control bus: clock and data.
    pin.GPIO_Pin = GPIO_Pin_6 | GPIO_Pin_9;
    pin.GPIO_Mode = GPIO_Mode_AF;
    pin.GPIO_OType = GPIO_OType_OD;
    GPIO_Init(GPIOB, &pin);
    GPIO_PinAFConfig(GPIOB, GPIO_PinSource6, GPIO_AF_I2C1);
    GPIO_PinAFConfig(GPIOB, GPIO_PinSource9, GPIO_AF_I2C1);

    // Audio: bit clock, data, master clock, word select.
    pin.GPIO_OType = GPIO_OType_PP;
    pin.GPIO_Pin = GPIO_Pin_7 | GPIO_Pin_10 | GPIO_Pin_12;
    GPIO_Init(GPIOC, &pin);
    pin.GPIO_Pin = GPIO_Pin_4;
    GPIO_Init(GPIOA, &pin);
    GPIO_PinAFConfig(GPIOC, GPIO_PinSource7, GPIO_AF_SPI3);
    GPIO_PinAFConfig(GPIOC, GPIO_PinSource10, GPIO_AF_SPI3);
    GPIO_PinAFConfig(GPIOC, GPIO_PinSource12, GPIO_AF_SPI3);
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource4, GPIO_AF_SPI3);
}

void Codec_Reset() {
    GPIO_ResetBits(GPIOD, GPIO_Pin_4);
    Delay(CODEC_RESET_DELAY);
    GPIO_SetBits(GPIOD, GPIO_Pin_4);
}

void Codec_CtrlInterface_Init() {
    RCC_APB1PeriphClockCmd(RCC_APB1Periph_I2C1, ENABLE);
    I2C_DeInit(CODEC_I2C);
    I2C_Cmd(CODEC_I2C, ENABLE);

    I2C_InitTypeDef init;
    init.I2C_Mode = I2C_Mode_I2C;
    init.I2C_DutyCycle = I2C_DutyCycle_2;
    init.I2C_OwnAddress1 = I2C_OWN_ADDRESS;
    init.I2C_Ack = I2C_Ack_Enable;
    init.I2C_AcknowledgedAddress = I2C_AcknowledgedAddress_7bit;
    init.I2C_ClockSpeed = CODEC_I2C_SPEED;
    I2C_Init(CODEC_I2C, &init);
}

// Master volume of both channels; the read-back results are returned, not counted.
uint32_t Codec_VolumeCtrl(uint8_t Volume) {
    uint8_t byte = codecVolumeByte(Volume);
    uint32_t counter = Codec_WriteRegister(0x20, byte);
    counter += Codec_WriteRegister(0x21, byte);
    return counter;
}

void Codec_AudioInterface_Init() {
    RCC_APB1PeriphClockCmd(RCC_APB1Periph_SPI3, ENABLE);
    SPI_I2S_DeInit(CODEC_I2S);
    CODEC_I2S->I2SCFGR = CODEC_I2S->I2SCFGR & I2SCFGR_KEEP;
    CODEC_I2S->I2SPR = I2SPR_RESET;
    CODEC_I2S->I2SPR = I2SPR_AUDIO;
    CODEC_I2S->I2SCFGR = CODEC_I2S->I2SCFGR | I2SCFGR_MASTER_TX;
}

// Returns the number of counted writes that read back wrong.
uint32_t Codec_Init(uint8_t Volume) {
    uint32_t counter = 0;
    Codec_GPIO_Init();
    Codec_Reset();
    Codec_CtrlInterface_Init();

    counter += Codec_WriteRegister(0x02, 0x01);  // power control 1: powered down
    counter += Codec_WriteRegister(0x04, 0xAF);  // power control 2: headphones on, speaker off
    counter += Codec_WriteRegister(0x05, 0x81);  // clocking: automatic speed, master clock / 2
    counter += Codec_WriteRegister(0x06, 0x04);  // interface: slave, I2S format
    (void)Codec_VolumeCtrl(Volume);
    counter += Codec_WriteRegister(0x02, 0x9E);  // power control 1: powered up
    counter += Codec_WriteRegister(0x0A, 0x00);  // analog zero-cross and soft ramp
    counter += Codec_WriteRegister(0x0E, 0x04);  // miscellaneous control
    counter += Codec_WriteRegister(0x27, 0x00);  // limiter thresholds
    counter += Codec_WriteRegister(0x1F, 0x0F);  // tone control
    counter += Codec_WriteRegister(0x1A, 0x0A);  // PCM volume A
    counter += Codec_WriteRegister(0x1B, 0x0A);  // PCM volume B

    Codec_AudioInterface_Init();
    return counter;
}

void Audio_MAL_Init() {
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_DMA1, ENABLE);
    DMA_Cmd(AUDIO_I2S_DMA_STREAM, DISABLE);
    DMA_DeInit(AUDIO_I2S_DMA_STREAM);

    DMA_InitStructure.DMA_Channel = AUDIO_DMA_CHANNEL;
    DMA_InitStructure.DMA_PeripheralBaseAddr = SPI3_BASE + offsetof(SPI_TypeDef, DR);
    DMA_InitStructure.DMA_Memory0BaseAddr = 0;
    DMA_InitStructure.DMA_DIR = DMA_DIR_MemoryToPeripheral;
    DMA_InitStructure.DMA_BufferSize = AUDIO_DMA_INITIAL_SIZE;
    DMA_InitStructure.DMA_PeripheralInc = DMA_PeripheralInc_Disable;
    DMA_InitStructure.DMA_MemoryInc = DMA_MemoryInc_Enable;
    DMA_InitStructure.DMA_PeripheralDataSize = DMA_PeripheralDataSize_HalfWord;
    DMA_InitStructure.DMA_MemoryDataSize = DMA_MemoryDataSize_HalfWord;
    DMA_InitStructure.DMA_Mode = DMA_Mode_Circular;
    DMA_InitStructure.DMA_Priority = DMA_Priority_High;
    DMA_InitStructure.DMA_FIFOMode = DMA_FIFOMode_Disable;
    DMA_InitStructure.DMA_FIFOThreshold = DMA_FIFOThreshold_1QuarterFull;
    DMA_InitStructure.DMA_MemoryBurst = DMA_MemoryBurst_Single;
    DMA_InitStructure.DMA_PeripheralBurst = DMA_PeripheralBurst_Single;
    DMA_Init(AUDIO_I2S_DMA_STREAM, &DMA_InitStructure);

    SPI_I2S_DMACmd(CODEC_I2S, SPI_I2S_DMAReq_Tx, ENABLE);
}

}  // namespace

uint32_t EVAL_AUDIO_Init(uint16_t OutputDevice, uint8_t Volume) {
    (void)OutputDevice;
    if (Codec_Init(Volume) != 0) return 1;
    Audio_MAL_Init();
    return 0;
}

void Audio_MAL_Play(void) {
    DMA_InitStructure.DMA_Memory0BaseAddr = uint32_t(uintptr_t(buffer));
    DMA_InitStructure.DMA_BufferSize = AUDIO_RING_VALUES;
    DMA_Init(AUDIO_I2S_DMA_STREAM, &DMA_InitStructure);
    DMA_Cmd(AUDIO_I2S_DMA_STREAM, ENABLE);
    if ((CODEC_I2S->I2SCFGR & SPI_I2SCFGR_I2SE) == 0) I2S_Cmd(CODEC_I2S, ENABLE);
}

void Audio_MAL_Stop(void) { DMA_Cmd(AUDIO_I2S_DMA_STREAM, DISABLE); }

uint32_t Codec_WriteRegister(uint8_t RegisterAddr, uint8_t RegisterValue) {
    codecAddressForWriting();
    I2C_SendData(CODEC_I2C, RegisterAddr);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecEvent(I2C_EVENT_MASTER_BYTE_TRANSMITTING); });
    I2C_SendData(CODEC_I2C, RegisterValue);
    codecWait(CODEC_LONG_TIMEOUT, [] { return codecFlag(I2C_FLAG_BTF); });
    I2C_GenerateSTOP(CODEC_I2C, ENABLE);

    return Codec_ReadRegister(RegisterAddr) == RegisterValue ? 0 : 1;
}

uint32_t Codec_ReadRegister(uint8_t RegisterAddr) {
    codecAddressForWriting();
    I2C_SendData(CODEC_I2C, RegisterAddr);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecFlag(I2C_FLAG_BTF); });

    // Repeated start, then one byte read with no acknowledge and a stop after it.
    I2C_GenerateSTART(CODEC_I2C, ENABLE);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecEvent(I2C_EVENT_MASTER_MODE_SELECT); });
    I2C_Send7bitAddress(CODEC_I2C, CODEC_ADDRESS, I2C_Direction_Receiver);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecFlag(I2C_FLAG_ADDR); });
    I2C_AcknowledgeConfig(CODEC_I2C, DISABLE);
    uint32_t sr2 = CODEC_I2C->SR2;  // reading SR2 after SR1 clears ADDR: the byte comes in
    (void)sr2;
    I2C_GenerateSTOP(CODEC_I2C, ENABLE);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return codecFlag(I2C_FLAG_RXNE); });
    uint32_t value = I2C_ReceiveData(CODEC_I2C);
    codecWait(CODEC_FLAG_TIMEOUT, [] { return (CODEC_I2C->CR1 & I2C_CR1_STOP) == 0; });
    I2C_AcknowledgeConfig(CODEC_I2C, ENABLE);
    I2C_ClearFlag(CODEC_I2C, I2C_FLAG_AF);
    return value;
}

void Codec_TIMEOUT_UserCallback(void) {
    for (;;) PLATFORM_IDLE();
}

extern "C" void DMA1_Stream7_IRQHandler(void) {}
