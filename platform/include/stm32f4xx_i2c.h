// I2C bus master: set-up, conditions, address and data bytes, events and flags.
#pragma once
#include "stm32f4xx.h"

typedef struct {
    uint32_t I2C_ClockSpeed;           // SCL frequency in Hz, at most 400,000
    uint16_t I2C_Mode;                 // I2C_Mode_*
    uint16_t I2C_DutyCycle;            // I2C_DutyCycle_* (fast mode only)
    uint16_t I2C_OwnAddress1;          // own address as written to OAR1
    uint16_t I2C_Ack;                  // I2C_Ack_*
    uint16_t I2C_AcknowledgedAddress;  // I2C_AcknowledgedAddress_*
} I2C_InitTypeDef;

#define I2C_Mode_I2C 0x0000u
#define I2C_Mode_SMBusDevice (I2C_CR1_SMBUS)
#define I2C_Mode_SMBusHost (I2C_CR1_SMBUS | I2C_CR1_SMBTYPE)
#define I2C_DutyCycle_16_9 (I2C_CCR_DUTY)  // fast mode Tlow/Thigh = 16/9
#define I2C_DutyCycle_2 0xBFFFu            // fast mode Tlow/Thigh = 2
#define I2C_Ack_Enable (I2C_CR1_ACK)
#define I2C_Ack_Disable 0x0000u
#define I2C_AcknowledgedAddress_7bit 0x4000u  // bit 14 of OAR1 must be kept at 1
#define I2C_AcknowledgedAddress_10bit (0x4000u | I2C_OAR1_ADDMODE)

#define I2C_Direction_Transmitter 0x00u
#define I2C_Direction_Receiver 0x01u

// Events: SR1 in the low half-word, SR2 in the high one (as I2C_CheckEvent combines them).
#define I2C_EVENT_MASTER_MODE_SELECT ((I2C_SR2_BUSY | I2C_SR2_MSL) << 16 | I2C_SR1_SB)
#define I2C_EVENT_MASTER_TRANSMITTER_MODE_SELECTED \
    ((I2C_SR2_BUSY | I2C_SR2_MSL | I2C_SR2_TRA) << 16 | I2C_SR1_ADDR | I2C_SR1_TxE)
#define I2C_EVENT_MASTER_RECEIVER_MODE_SELECTED ((I2C_SR2_BUSY | I2C_SR2_MSL) << 16 | I2C_SR1_ADDR)
#define I2C_EVENT_MASTER_BYTE_RECEIVED ((I2C_SR2_BUSY | I2C_SR2_MSL) << 16 | I2C_SR1_RxNE)
#define I2C_EVENT_MASTER_BYTE_TRANSMITTING ((I2C_SR2_BUSY | I2C_SR2_MSL | I2C_SR2_TRA) << 16 | I2C_SR1_TxE)
#define I2C_EVENT_MASTER_BYTE_TRANSMITTED \
    ((I2C_SR2_BUSY | I2C_SR2_MSL | I2C_SR2_TRA) << 16 | I2C_SR1_TxE | I2C_SR1_BTF)

// Flags: bit 28 marks a flag of SR1; the others are bits of SR2 shifted up by 16.
#define I2C_FLAG_SR1 0x10000000u
#define I2C_FLAG_BUSY (I2C_SR2_BUSY << 16)
#define I2C_FLAG_MSL (I2C_SR2_MSL << 16)
#define I2C_FLAG_TRA (I2C_SR2_TRA << 16)
#define I2C_FLAG_SB (I2C_FLAG_SR1 | I2C_SR1_SB)
#define I2C_FLAG_ADDR (I2C_FLAG_SR1 | I2C_SR1_ADDR)
#define I2C_FLAG_BTF (I2C_FLAG_SR1 | I2C_SR1_BTF)
#define I2C_FLAG_STOPF (I2C_FLAG_SR1 | I2C_SR1_STOPF)
#define I2C_FLAG_RXNE (I2C_FLAG_SR1 | I2C_SR1_RxNE)
#define I2C_FLAG_TXE (I2C_FLAG_SR1 | I2C_SR1_TxE)
#define I2C_FLAG_BERR (I2C_FLAG_SR1 | I2C_SR1_BERR)
#define I2C_FLAG_ARLO (I2C_FLAG_SR1 | I2C_SR1_ARLO)
#define I2C_FLAG_AF (I2C_FLAG_SR1 | I2C_SR1_AF)
#define I2C_FLAG_OVR (I2C_FLAG_SR1 | I2C_SR1_OVR)

// Resets the peripheral through its RCC reset bit.
void I2C_DeInit(I2C_TypeDef* I2Cx);
// Sets the bus clock from PCLK1 (CR2 frequency, CCR, TRISE), then the mode, the
// acknowledge and the own address. Enables the peripheral.
void I2C_Init(I2C_TypeDef* I2Cx, I2C_InitTypeDef* I2C_InitStruct);
void I2C_Cmd(I2C_TypeDef* I2Cx, FunctionalState NewState);
void I2C_GenerateSTART(I2C_TypeDef* I2Cx, FunctionalState NewState);
void I2C_GenerateSTOP(I2C_TypeDef* I2Cx, FunctionalState NewState);
void I2C_AcknowledgeConfig(I2C_TypeDef* I2Cx, FunctionalState NewState);
// Writes the 8-bit bus address with bit 0 set for reading, clear for writing.
void I2C_Send7bitAddress(I2C_TypeDef* I2Cx, uint8_t Address, uint8_t I2C_Direction);
void I2C_SendData(I2C_TypeDef* I2Cx, uint8_t Data);
uint8_t I2C_ReceiveData(I2C_TypeDef* I2Cx);
// Reads SR1 then SR2 (which clears ADDR when it was set) and tells whether every flag
// of the event is set.
ErrorStatus I2C_CheckEvent(I2C_TypeDef* I2Cx, uint32_t I2C_EVENT);
// Reads the one status register the flag lives in.
FlagStatus I2C_GetFlagStatus(I2C_TypeDef* I2Cx, uint32_t I2C_FLAG);
// Clears a write-0-to-clear flag of SR1 (SMBALERT, TIMEOUT, PECERR, OVR, AF, ARLO, BERR).
void I2C_ClearFlag(I2C_TypeDef* I2Cx, uint32_t I2C_FLAG);
