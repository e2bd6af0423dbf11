// SPI and I2S: reset, DMA requests, the I2S enable.
#pragma once
#include "stm32f4xx.h"

#define SPI_I2S_DMAReq_Tx (SPI_CR2_TXDMAEN)
#define SPI_I2S_DMAReq_Rx (SPI_CR2_RXDMAEN)

// Resets the peripheral through its RCC reset bit.
void SPI_I2S_DeInit(SPI_TypeDef* SPIx);
// Enables or disables the transmit and/or receive DMA requests (SPI_I2S_DMAReq_*).
void SPI_I2S_DMACmd(SPI_TypeDef* SPIx, uint16_t SPI_I2S_DMAReq, FunctionalState NewState);
// Switches the I2S interface on or off (I2SE in I2SCFGR).
void I2S_Cmd(SPI_TypeDef* SPIx, FunctionalState NewState);
