#include "stm32f4xx_dma.h"

namespace {

constexpr uint32_t kInitFields = DMA_SxCR_CHSEL | DMA_SxCR_MBURST | DMA_SxCR_PBURST | DMA_SxCR_PL | DMA_SxCR_MSIZE |
                                 DMA_SxCR_PSIZE | DMA_SxCR_MINC | DMA_SxCR_PINC | DMA_SxCR_CIRC | DMA_SxCR_DIR;

uint32_t address(const volatile void* p) { return uint32_t(reinterpret_cast<uintptr_t>(p)); }

// The controller a stream belongs to and the stream's number.
DMA_TypeDef* controller(DMA_Stream_TypeDef* s, int* n) {
    uint32_t a = address(s);
    uint32_t base = a < DMA2_BASE ? DMA1_BASE : DMA2_BASE;
    *n = int((a - base - 0x10u) / 0x18u);
    return reinterpret_cast<DMA_TypeDef*>(uintptr_t(base));
}

}  // namespace

void DMA_Init(DMA_Stream_TypeDef* s, DMA_InitTypeDef* init) {
    uint32_t cr = s->CR;
    cr &= ~kInitFields;
    cr |= init->DMA_Channel | init->DMA_DIR | init->DMA_PeripheralInc | init->DMA_MemoryInc |
          init->DMA_PeripheralDataSize | init->DMA_MemoryDataSize | init->DMA_Mode | init->DMA_Priority |
          init->DMA_MemoryBurst | init->DMA_PeripheralBurst;
    s->CR = cr;
    uint32_t fcr = s->FCR;
    fcr &= ~(DMA_SxFCR_DMDIS | DMA_SxFCR_FTH);
    fcr |= init->DMA_FIFOMode | init->DMA_FIFOThreshold;
    s->FCR = fcr;
    s->NDTR = init->DMA_BufferSize;
    s->PAR = init->DMA_PeripheralBaseAddr;
    s->M0AR = init->DMA_Memory0BaseAddr;
}

void DMA_StructInit(DMA_InitTypeDef* init) {
    *init = DMA_InitTypeDef{};
    init->DMA_Priority = DMA_Priority_Low;
    init->DMA_FIFOThreshold = DMA_FIFOThreshold_1QuarterFull;
}

void DMA_DeInit(DMA_Stream_TypeDef* s) {
    s->CR = s->CR & ~DMA_SxCR_EN;
    s->CR = 0;
    s->NDTR = 0;
    s->PAR = 0;
    s->M0AR = 0;
    s->M1AR = 0;
    s->FCR = 0x00000021u;
    int n;
    DMA_TypeDef* dma = controller(s, &n);
    static const uint32_t kShift[4] = {0, 6, 16, 22};
    uint32_t bits = 0x3Du << kShift[n % 4];
    if (n < 4)
        dma->LIFCR = bits;
    else
        dma->HIFCR = bits;
}

void DMA_Cmd(DMA_Stream_TypeDef* s, FunctionalState state) {
    if (state != DISABLE)
        s->CR |= DMA_SxCR_EN;
    else
        s->CR &= ~DMA_SxCR_EN;
}

FunctionalState DMA_GetCmdStatus(DMA_Stream_TypeDef* s) { return (s->CR & DMA_SxCR_EN) ? ENABLE : DISABLE; }

uint16_t DMA_GetCurrDataCounter(DMA_Stream_TypeDef* s) { return uint16_t(s->NDTR); }

void DMA_ITConfig(DMA_Stream_TypeDef* s, uint32_t it, FunctionalState state) {
    if (state != DISABLE)
        s->CR |= it;
    else
        s->CR &= ~it;
}
