/*
 * Sets the DMA request enables and the I2S enable of an SPI unit; SPI_I2S_DeInit resets SPI3 only,
 * through RCC.
 */
#include "stm32f4xx_spi.h"

#include "stm32f4xx_rcc.h"

void SPI_I2S_DeInit(SPI_TypeDef* SPIx) {
    if (SPIx == SPI3) {
        RCC_APB1PeriphResetCmd(RCC_APB1Periph_SPI3, ENABLE);
        RCC_APB1PeriphResetCmd(RCC_APB1Periph_SPI3, DISABLE);
    }
}

void SPI_I2S_DMACmd(SPI_TypeDef* SPIx, uint16_t requests, FunctionalState state) {
    platformSetBits(SPIx->CR2, requests, state);
}

void I2S_Cmd(SPI_TypeDef* SPIx, FunctionalState state) {
    platformSetBits(SPIx->I2SCFGR, SPI_I2SCFGR_I2SE, state);
}
