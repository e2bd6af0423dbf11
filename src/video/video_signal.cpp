#include "video/video_signal.h"

// The text row being rendered; a switch into the text mode in the middle of a picture
// renders from the first row until the next row starts.
char* textRowPointer = tram;
uint8_t* textRowPointerFx = tram_fx;
uint16_t textBitmapOffset;

namespace {

void pinInit(GPIO_TypeDef* port, uint32_t pins, GPIOMode_TypeDef mode, GPIOSpeed_TypeDef speed) {
    GPIO_InitTypeDef init;
    init.GPIO_Pin = pins;
    init.GPIO_Mode = mode;
    init.GPIO_Speed = speed;
    init.GPIO_OType = GPIO_OType_PP;
    init.GPIO_PuPd = GPIO_PuPd_NOPULL;
    GPIO_Init(port, &init);
}

void nvicEnable(uint8_t channel, uint8_t preemption, uint8_t sub) {
    NVIC_InitTypeDef init;
    init.NVIC_IRQChannel = channel;
    init.NVIC_IRQChannelPreemptionPriority = preemption;
    init.NVIC_IRQChannelSubPriority = sub;
    init.NVIC_IRQChannelCmd = ENABLE;
    NVIC_Init(&init);
}

void timeBase(TIM_TypeDef* tim, uint16_t prescaler, uint32_t period) {
    TIM_TimeBaseInitTypeDef init;
    init.TIM_Prescaler = prescaler;
    init.TIM_CounterMode = TIM_CounterMode_Up;
    init.TIM_Period = period;
    init.TIM_ClockDivision = TIM_CKD_DIV1;
    init.TIM_RepetitionCounter = 0;
    TIM_TimeBaseInit(tim, &init);
}

}  // namespace

void RGB_GPIO_Config(void) {
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOE, ENABLE);
    pinInit(GPIOE, GPIO_Pin_0 | GPIO_Pin_1 | GPIO_Pin_2 | GPIO_Pin_3 | GPIO_Pin_4 | GPIO_Pin_5 | GPIO_Pin_6 | GPIO_Pin_7,
            GPIO_Mode_OUT, GPIO_Speed_25MHz);
    GPIOE->ODR = 0;
}

void VideoSwitch_GPIO_Config(void) {
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOB, ENABLE);
    pinInit(GPIOB, GPIO_Pin_1, GPIO_Mode_OUT, GPIO_Speed_100MHz);
}

void HSYNC_GPIO_Config(void) {
    RCC_APB2PeriphClockCmd(RCC_APB2Periph_TIM1, ENABLE);
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOA, ENABLE);
    pinInit(GPIOA, GPIO_Pin_8, GPIO_Mode_AF, GPIO_Speed_100MHz);
    GPIO_PinAFConfig(GPIOA, GPIO_PinSource8, GPIO_AF_TIM1);
}

void VSYNC_GPIO_Config(void) {
    RCC_APB1PeriphClockCmd(RCC_APB1Periph_TIM3, ENABLE);
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_GPIOC, ENABLE);
    pinInit(GPIOC, GPIO_Pin_6, GPIO_Mode_AF, GPIO_Speed_100MHz);
    GPIO_PinAFConfig(GPIOC, GPIO_PinSource6, GPIO_AF_TIM3);
}

void Pixel_DMA_Config(uint16_t pixelDmaLength, uint8_t pixelDmaTimerPeriod) {
    RCC_APB2PeriphClockCmd(RCC_APB2Periph_TIM8, ENABLE);
    RCC_AHB1PeriphClockCmd(RCC_AHB1Periph_DMA2, ENABLE);

    timeBase(TIM8, 0, pixelDmaTimerPeriod);
    // Each rising edge of the line timer's channel-4 reference starts the pixel timer.
    TIM_SelectInputTrigger(TIM8, TIM_TS_ITR0);
    TIM_SelectSlaveMode(TIM8, TIM_SlaveMode_Trigger);
    TIM_SelectMasterSlaveMode(TIM8, TIM_MasterSlaveMode_Enable);
    TIM_DMACmd(TIM8, TIM_DMA_Update, ENABLE);

    DMA_InitTypeDef dma;
    dma.DMA_Channel = DMA_Channel_7;
    dma.DMA_PeripheralBaseAddr = videoAddress(&GPIOE->ODR);
    dma.DMA_Memory0BaseAddr = videoAddress(videoInstance.vramDisplay);
    dma.DMA_DIR = DMA_DIR_MemoryToPeripheral;
    dma.DMA_BufferSize = pixelDmaLength;
    dma.DMA_PeripheralInc = DMA_PeripheralInc_Disable;
    dma.DMA_MemoryInc = DMA_MemoryInc_Enable;
    dma.DMA_PeripheralDataSize = DMA_PeripheralDataSize_Byte;
    dma.DMA_MemoryDataSize = DMA_MemoryDataSize_Word;
    dma.DMA_Mode = DMA_Mode_Normal;
    dma.DMA_Priority = DMA_Priority_VeryHigh;
    dma.DMA_FIFOMode = DMA_FIFOMode_Enable;
    dma.DMA_FIFOThreshold = DMA_FIFOThreshold_Full;
    dma.DMA_MemoryBurst = DMA_MemoryBurst_Single;
    dma.DMA_PeripheralBurst = DMA_PeripheralBurst_Single;
    DMA_Init(DMA2_Stream1, &dma);
    // The stream stays disabled: each line arms it.

    nvicEnable(DMA2_Stream1_IRQn, 15, 15);
}

void HSYNC_TIMER_Config(uint16_t pixelDmaStartOffset, uint16_t hsyncTimerPeriod, uint16_t hsyncSyncLength,
                        e_videoSyncPolarity syncPolarity) {
    timeBase(TIM1, 0, hsyncTimerPeriod);

    TIM_OCInitTypeDef oc;
    // Channel 1: the horizontal sync on PA8, active for counts 0 to hsyncSyncLength - 1.
    oc.TIM_OCMode = TIM_OCMode_PWM1;
    oc.TIM_OutputState = TIM_OutputState_Enable;
    oc.TIM_OutputNState = TIM_OutputNState_Disable;
    oc.TIM_Pulse = hsyncSyncLength;
    oc.TIM_OCPolarity = syncPolarity == NEGATIVE ? TIM_OCPolarity_Low : TIM_OCPolarity_High;
    oc.TIM_OCNPolarity = TIM_OCNPolarity_High;
    oc.TIM_OCIdleState = syncPolarity == NEGATIVE ? TIM_OCIdleState_Set : TIM_OCIdleState_Reset;
    oc.TIM_OCNIdleState = TIM_OCNIdleState_Reset;
    TIM_OC1Init(TIM1, &oc);

    // Channel 2: the line interrupt.
    oc.TIM_OCMode = TIM_OCMode_Timing;
    oc.TIM_OutputState = TIM_OutputState_Disable;
    oc.TIM_Pulse = kVideoLineInterruptCount;
    oc.TIM_OCPolarity = TIM_OCPolarity_High;
    oc.TIM_OCIdleState = TIM_OCIdleState_Reset;
    TIM_OC2Init(TIM1, &oc);

    // Channel 4: its reference rises at the pixel start and starts the pixel timer.
    oc.TIM_OCMode = TIM_OCMode_PWM2;
    oc.TIM_OutputState = TIM_OutputState_Enable;
    oc.TIM_Pulse = pixelDmaStartOffset;
    oc.TIM_OCPolarity = TIM_OCPolarity_Low;
    oc.TIM_OCIdleState = TIM_OCIdleState_Reset;
    TIM_OC4Init(TIM1, &oc);

    TIM_SelectOutputTrigger(TIM1, TIM_TRGOSource_OC4Ref);
    TIM_SelectInputTrigger(TIM1, TIM_TS_ITR2);
    TIM_SelectSlaveMode(TIM1, TIM_SlaveMode_Trigger);
    TIM_SelectMasterSlaveMode(TIM1, TIM_MasterSlaveMode_Enable);

    TIM_BDTRInitTypeDef bdtr;
    bdtr.TIM_OSSRState = TIM_OSSRState_Enable;
    bdtr.TIM_OSSIState = TIM_OSSIState_Enable;
    bdtr.TIM_LOCKLevel = TIM_LOCKLevel_OFF;
    bdtr.TIM_DeadTime = 0;
    bdtr.TIM_Break = TIM_Break_Disable;
    bdtr.TIM_BreakPolarity = TIM_BreakPolarity_High;
    bdtr.TIM_AutomaticOutput = TIM_AutomaticOutput_Enable;
    TIM_BDTRConfig(TIM1, &bdtr);

    nvicEnable(TIM1_CC_IRQn, 0, 0);
    TIM_ITConfig(TIM1, TIM_IT_CC2, ENABLE);
    TIM_Cmd(TIM1, DISABLE);
    TIM_CtrlPWMOutputs(TIM1, ENABLE);
}

void VSYNC_TIMER_Config(uint16_t vsyncTimerPeriod, uint16_t vsyncTimerPrescaler, uint16_t vsyncSyncLength,
                        e_videoSyncPolarity syncPolarity) {
    timeBase(TIM3, vsyncTimerPrescaler, vsyncTimerPeriod);

    // Channel 1: the vertical sync on PC6, active for counts 0 to vsyncSyncLength - 1.
    TIM_OCInitTypeDef oc;
    TIM_OCStructInit(&oc);
    oc.TIM_OCMode = TIM_OCMode_PWM1;
    oc.TIM_OutputState = TIM_OutputState_Enable;
    oc.TIM_Pulse = vsyncSyncLength;
    oc.TIM_OCPolarity = syncPolarity == NEGATIVE ? TIM_OCPolarity_Low : TIM_OCPolarity_High;
    TIM_OC1Init(TIM3, &oc);

    TIM_OC1PreloadConfig(TIM3, TIM_OCPreload_Enable);
    TIM_ARRPreloadConfig(TIM3, ENABLE);
    TIM_SelectOutputTrigger(TIM3, TIM_TRGOSource_Update);

    nvicEnable(TIM3_IRQn, 15, 15);
    TIM_ITConfig(TIM3, TIM_IT_Update, ENABLE);
}

extern "C" void TIM1_CC_IRQHandler(void) {
    t_videoInstance& v = videoInstance;
    if (v.textMode == 1)
        HsyncIsrTextMode();
    else
        HsyncIsrPixelMode();
    v.current_y = int16_t(v.current_y + 1);
    TIM1->SR = uint16_t(~TIM_SR_CC2IF);  // 0xFFFB: the channel-2 flag only

    int y = v.current_y;
    for (uint8_t i = 0; i < v.switchToBwAtLineSize; ++i)
        if (v.switchToBwAtLine[i] == y) GPIOB->BSRR = GPIO_Pin_1;
    for (uint8_t i = 0; i < v.switchToColorAtLineSize; ++i)
        if (v.switchToColorAtLine[i] == y) GPIOB->BSRR = uint32_t(GPIO_Pin_1) << 16;
}

extern "C" void DMA2_Stream1_IRQHandler(void) {
    DMA2->LIFCR = DMA_LIFCR_CTCIF1;
    GPIOE->ODR = 0;
    TIM8->CR1 &= ~TIM_CR1_CEN;
}

extern "C" void TIM3_IRQHandler(void) {
    t_videoInstance& v = videoInstance;
    TIM1->CNT = 0;
    // The line compare kept matching while its interrupt was off: drop that flag, so the
    // first line interrupt of the frame comes at its compare and not at once.
    TIM1->SR = uint16_t(~TIM_SR_CC2IF);
    TIM1->DIER |= TIM_IT_CC2;
    TIM_ClearITPendingBit(TIM3, TIM_IT_Update);
    v.current_y = kVideoFirstLine;
    v.current_frame = v.current_frame + 1;
    // 61 frames (0 to 60) to a timecode second and 61 seconds to its minute, although the
    // signal makes 59.38 frames a second: the timecode is a frame count, not a clock.
    if (++v.tc_frame > 60) {
        v.tc_frame = 0;
        if (++v.tc_sec > 60) {
            v.tc_sec = 0;
            ++v.tc_min;
        }
    }
}
