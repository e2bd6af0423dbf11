/*
 * Stream-level DMA control. DMA_DeInit puts a stream's registers back to their reset values and
 * clears its flags, DMA_Init writes the configuration fields of CR and FCR together with the count
 * and addresses, and DMA_Cmd sets or clears EN. DMA_Init leaves the CR bits outside its fields, EN
 * among them, as they were.
 */
#include "stm32f4xx_dma.h"

namespace {
// The fields of CR that DMA_Init writes.
constexpr uint32_t kCrInitFields = DMA_SxCR_CHSEL | DMA_SxCR_MBURST | DMA_SxCR_PBURST | DMA_SxCR_PL | DMA_SxCR_MSIZE |
                                   DMA_SxCR_PSIZE | DMA_SxCR_MINC | DMA_SxCR_PINC | DMA_SxCR_CIRC | DMA_SxCR_DIR;
constexpr uint32_t kFcrResetValue = 0x00000021u;
// Flags of one stream (FEIF, DMEIF, TEIF, HTIF, TCIF) at its offset in LISR/HISR.
constexpr uint32_t kStreamFlags = 0x3Du;
// Bit offset of streams 0 to 3 in LISR/LIFCR; streams 4 to 7 use the same offsets in HISR/HIFCR.
constexpr uint8_t kFlagOffset[4] = {0, 6, 16, 22};

inline uint32_t streamAddress(DMA_Stream_TypeDef* s) { return uint32_t(reinterpret_cast<uintptr_t>(s)); }
}  // namespace

void DMA_DeInit(DMA_Stream_TypeDef* stream) {
    stream->CR &= ~DMA_SxCR_EN;
    stream->CR = 0u;
    stream->NDTR = 0u;
    stream->PAR = 0u;
    stream->M0AR = 0u;
    stream->M1AR = 0u;
    stream->FCR = kFcrResetValue;

    uint32_t address = streamAddress(stream);
    uint32_t controller = address < DMA2_BASE ? DMA1_BASE : DMA2_BASE;
    // Stream registers start 0x10 past the controller base and are 0x18 apart: DMA2_BASE + 0x88 =
    // 0x10 + 5 × 0x18 gives index 5.
    uint32_t index = (address - controller - 0x10u) / 0x18u;
    DMA_TypeDef* dma = reinterpret_cast<DMA_TypeDef*>(uintptr_t(controller));
    // For index 5 the offset is kFlagOffset[1] = 6, so 0x3D << 6 is written to HIFCR.
    uint32_t bits = kStreamFlags << kFlagOffset[index & 3u];
    if (index < 4u)
        dma->LIFCR = bits;
    else
        dma->HIFCR = bits;
}

void DMA_Init(DMA_Stream_TypeDef* stream, DMA_InitTypeDef* init) {
    // Bits outside kCrInitFields, such as EN and the interrupt enables, keep their values.
    uint32_t cr = stream->CR & ~kCrInitFields;
    cr |= init->DMA_Channel | init->DMA_DIR | init->DMA_PeripheralInc | init->DMA_MemoryInc |
          init->DMA_PeripheralDataSize | init->DMA_MemoryDataSize | init->DMA_Mode | init->DMA_Priority |
          init->DMA_MemoryBurst | init->DMA_PeripheralBurst;
    stream->CR = cr;
    // Only the direct-mode disable and the threshold change; the rest of FCR stays.
    stream->FCR = (stream->FCR & ~(DMA_SxFCR_DMDIS | DMA_SxFCR_FTH)) | init->DMA_FIFOMode | init->DMA_FIFOThreshold;
    stream->NDTR = init->DMA_BufferSize;
    stream->PAR = init->DMA_PeripheralBaseAddr;
    stream->M0AR = init->DMA_Memory0BaseAddr;
}

void DMA_Cmd(DMA_Stream_TypeDef* stream, FunctionalState state) {
    platformSetBits(stream->CR, DMA_SxCR_EN, state);
}

