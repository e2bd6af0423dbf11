// DMA stream set-up and control.
#pragma once
#include "stm32f4xx.h"

typedef struct {
    uint32_t DMA_Channel;
    uint32_t DMA_PeripheralBaseAddr;
    uint32_t DMA_Memory0BaseAddr;
    uint32_t DMA_DIR;
    uint32_t DMA_BufferSize;
    uint32_t DMA_PeripheralInc;
    uint32_t DMA_MemoryInc;
    uint32_t DMA_PeripheralDataSize;
    uint32_t DMA_MemoryDataSize;
    uint32_t DMA_Mode;
    uint32_t DMA_Priority;
    uint32_t DMA_FIFOMode;
    uint32_t DMA_FIFOThreshold;
    uint32_t DMA_MemoryBurst;
    uint32_t DMA_PeripheralBurst;
} DMA_InitTypeDef;

// Fields of the stream's control register (CR).
#define DMA_Channel_0 0x00000000u
#define DMA_Channel_1 0x02000000u
#define DMA_Channel_2 0x04000000u
#define DMA_Channel_3 0x06000000u
#define DMA_Channel_4 0x08000000u
#define DMA_Channel_5 0x0A000000u
#define DMA_Channel_6 0x0C000000u
#define DMA_Channel_7 0x0E000000u
#define DMA_DIR_PeripheralToMemory 0x00000000u
#define DMA_DIR_MemoryToPeripheral 0x00000040u
#define DMA_DIR_MemoryToMemory 0x00000080u
#define DMA_PeripheralInc_Disable 0x00000000u
#define DMA_PeripheralInc_Enable 0x00000200u
#define DMA_MemoryInc_Disable 0x00000000u
#define DMA_MemoryInc_Enable 0x00000400u
#define DMA_PeripheralDataSize_Byte 0x00000000u
#define DMA_PeripheralDataSize_HalfWord 0x00000800u
#define DMA_PeripheralDataSize_Word 0x00001000u
#define DMA_MemoryDataSize_Byte 0x00000000u
#define DMA_MemoryDataSize_HalfWord 0x00002000u
#define DMA_MemoryDataSize_Word 0x00004000u
#define DMA_Mode_Normal 0x00000000u
#define DMA_Mode_Circular 0x00000100u
#define DMA_Priority_Low 0x00000000u
#define DMA_Priority_Medium 0x00010000u
#define DMA_Priority_High 0x00020000u
#define DMA_Priority_VeryHigh 0x00030000u
#define DMA_MemoryBurst_Single 0x00000000u
#define DMA_MemoryBurst_INC4 0x00800000u
#define DMA_PeripheralBurst_Single 0x00000000u
#define DMA_PeripheralBurst_INC4 0x00200000u
// FIFO control (FCR).
#define DMA_FIFOMode_Disable 0x00000000u
#define DMA_FIFOMode_Enable 0x00000004u
#define DMA_FIFOThreshold_1QuarterFull 0x00000000u
#define DMA_FIFOThreshold_HalfFull 0x00000001u
#define DMA_FIFOThreshold_3QuartersFull 0x00000002u
#define DMA_FIFOThreshold_Full 0x00000003u
// Interrupt enables of the control register.
#define DMA_IT_TC 0x00000010u
#define DMA_IT_HT 0x00000008u
#define DMA_IT_TE 0x00000004u
#define DMA_IT_DME 0x00000002u

// Writes the set-up into a stream that is disabled (a running stream ignores it).
void DMA_Init(DMA_Stream_TypeDef* DMAy_Streamx, DMA_InitTypeDef* DMA_InitStruct);
void DMA_StructInit(DMA_InitTypeDef* DMA_InitStruct);
// Disables the stream, returns its registers to their reset values and clears its flags.
void DMA_DeInit(DMA_Stream_TypeDef* DMAy_Streamx);
void DMA_Cmd(DMA_Stream_TypeDef* DMAy_Streamx, FunctionalState NewState);
FunctionalState DMA_GetCmdStatus(DMA_Stream_TypeDef* DMAy_Streamx);
uint16_t DMA_GetCurrDataCounter(DMA_Stream_TypeDef* DMAy_Streamx);
void DMA_ITConfig(DMA_Stream_TypeDef* DMAy_Streamx, uint32_t DMA_IT, FunctionalState NewState);
