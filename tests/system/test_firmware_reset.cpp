// The reset before each test: the firmware's memory as the chip's reset leaves it.
#include <gtest/gtest.h>

#include "board/board.h"
#include "firmware_reset.h"
#include "keyboard/keyboard.h"
#include "synths/modplayer/modplayer.h"
#include "system/discovery/audio_codec.h"
#include "video/video.h"

TEST(FirmwareReset, ZeroesTheBssAndReloadsTheDataButLeavesTheUnloadedSections) {
    modplayerInstance.speed = 3;
    modplayerInstance.channelstate[3].volume = 64;
    videoInstance.resx = 123;
    keyboardFifoBufferSpace = 0;
    tram[5] = 'x';
    buffer[7] = 1234;
    firmwareReset();
    EXPECT_EQ(modplayerInstance.speed, 0);
    EXPECT_EQ(modplayerInstance.channelstate[3].volume, 0);
    EXPECT_EQ(videoInstance.resx, 0);
    EXPECT_EQ(keyboardFifoBufferSpace, KEYBOARD_FIFO_SIZE);
    EXPECT_EQ(tram[5], 'x');  // text planes and the audio ring: neither loaded nor zeroed
    EXPECT_EQ(buffer[7], 1234);
}

TEST(FirmwareReset, LeavesTheBoardModelAlone) {
    sim::Board board;
    board.runFor(1000);
    firmwareReset();
    EXPECT_EQ(sim::Board::current(), &board);
    EXPECT_EQ(board.now(), 1000u);
}
