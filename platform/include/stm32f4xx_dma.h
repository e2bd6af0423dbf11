// DMA streams: set-up, enable, reset.
#pragma once
#include "stm32f4xx.h"

typedef struct {
    uint32_t DMA_Channel;             // DMA_Channel_0..7: the request the stream serves
    uint32_t DMA_PeripheralBaseAddr;  // PAR
    uint32_t DMA_Memory0BaseAddr;     // M0AR
    uint32_t DMA_DIR;                 // DMA_DIR_*
    uint32_t DMA_BufferSize;          // NDTR: items of the peripheral's size, 0..65535
    uint32_t DMA_PeripheralInc;       // DMA_PeripheralInc_*
    uint32_t DMA_MemoryInc;           // DMA_MemoryInc_*
    uint32_t DMA_PeripheralDataSize;  // DMA_PeripheralDataSize_*
    uint32_t DMA_MemoryDataSize;      // DMA_MemoryDataSize_*
    uint32_t DMA_Mode;                // DMA_Mode_Normal or DMA_Mode_Circular
    uint32_t DMA_Priority;            // DMA_Priority_*
    uint32_t DMA_FIFOMode;            // DMA_FIFOMode_Disable (direct mode) or _Enable
    uint32_t DMA_FIFOThreshold;       // DMA_FIFOThreshold_*
    uint32_t DMA_MemoryBurst;         // DMA_MemoryBurst_*
    uint32_t DMA_PeripheralBurst;     // DMA_PeripheralBurst_*
} DMA_InitTypeDef;

#define DMA_Channel_0 0x00000000u
#define DMA_Channel_1 (1u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_2 (2u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_3 (3u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_4 (4u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_5 (5u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_6 (6u << DMA_SxCR_CHSEL_Pos)
#define DMA_Channel_7 (7u << DMA_SxCR_CHSEL_Pos)

#define DMA_DIR_PeripheralToMemory 0x00000000u
#define DMA_DIR_MemoryToPeripheral (1u << DMA_SxCR_DIR_Pos)
#define DMA_DIR_MemoryToMemory (2u << DMA_SxCR_DIR_Pos)

#define DMA_PeripheralInc_Enable (DMA_SxCR_PINC)
#define DMA_PeripheralInc_Disable 0x00000000u
#define DMA_MemoryInc_Enable (DMA_SxCR_MINC)
#define DMA_MemoryInc_Disable 0x00000000u

#define DMA_PeripheralDataSize_Byte 0x00000000u
#define DMA_PeripheralDataSize_HalfWord (1u << DMA_SxCR_PSIZE_Pos)
#define DMA_PeripheralDataSize_Word (2u << DMA_SxCR_PSIZE_Pos)
#define DMA_MemoryDataSize_Byte 0x00000000u
#define DMA_MemoryDataSize_HalfWord (1u << DMA_SxCR_MSIZE_Pos)
#define DMA_MemoryDataSize_Word (2u << DMA_SxCR_MSIZE_Pos)

#define DMA_Mode_Normal 0x00000000u
#define DMA_Mode_Circular (DMA_SxCR_CIRC)

#define DMA_Priority_Low 0x00000000u
#define DMA_Priority_Medium (1u << DMA_SxCR_PL_Pos)
#define DMA_Priority_High (2u << DMA_SxCR_PL_Pos)
#define DMA_Priority_VeryHigh (3u << DMA_SxCR_PL_Pos)

#define DMA_FIFOMode_Disable 0x00000000u
#define DMA_FIFOMode_Enable (DMA_SxFCR_DMDIS)

#define DMA_FIFOThreshold_1QuarterFull 0x00000000u
#define DMA_FIFOThreshold_HalfFull 0x00000001u
#define DMA_FIFOThreshold_3QuartersFull 0x00000002u
#define DMA_FIFOThreshold_Full 0x00000003u

#define DMA_MemoryBurst_Single 0x00000000u
#define DMA_MemoryBurst_INC4 (1u << DMA_SxCR_MBURST_Pos)
#define DMA_MemoryBurst_INC8 (2u << DMA_SxCR_MBURST_Pos)
#define DMA_MemoryBurst_INC16 (3u << DMA_SxCR_MBURST_Pos)
#define DMA_PeripheralBurst_Single 0x00000000u
#define DMA_PeripheralBurst_INC4 (1u << DMA_SxCR_PBURST_Pos)
#define DMA_PeripheralBurst_INC8 (2u << DMA_SxCR_PBURST_Pos)
#define DMA_PeripheralBurst_INC16 (3u << DMA_SxCR_PBURST_Pos)

// Interrupt enables of the control register.
#define DMA_IT_TC DMA_SxCR_TCIE
#define DMA_IT_HT DMA_SxCR_HTIE
#define DMA_IT_TE DMA_SxCR_TEIE
#define DMA_IT_DME DMA_SxCR_DMEIE

// Disables the stream, sets its registers to their reset values and clears its flags.
void DMA_DeInit(DMA_Stream_TypeDef* DMAy_Streamx);
// Writes the stream's configuration, FIFO control, item count and both addresses. The
// stream must be disabled.
void DMA_Init(DMA_Stream_TypeDef* DMAy_Streamx, DMA_InitTypeDef* DMA_InitStruct);
void DMA_Cmd(DMA_Stream_TypeDef* DMAy_Streamx, FunctionalState NewState);
