// A guarded frame buffer with the video record's geometry set to match it.
#pragma once
#include <gtest/gtest.h>

#include "guarded_buffer.h"
#include "video/video.h"

class FrameTest : public ::testing::Test {
protected:
    // Sets the record's geometry for a resx x resy frame and makes a fresh buffer for it.
    void useFrame(uint16_t resx, uint16_t resy, uint8_t fill = 0) {
        videoInstance.resx = resx;
        videoInstance.resy = resy;
        videoInstance.singleVramSize = (uint32_t)resx * resy;
        frame_.reset(new GuardedBuffer(videoInstance.singleVramSize, fill));
        videoInstance.vramTarget = frame_->data();
    }
    void SetUp() override { useFrame(280, 200); }

    GuardedBuffer& frame() { return *frame_; }
    uint8_t* target() { return frame_->data(); }
    uint8_t px(int x, int y) const { return frame_->at(x, y, videoInstance.resx); }

    // Every pixel not listed must still hold fill.
    template <typename Listed>
    void expectOthers(uint8_t fill, Listed listed) const {
        for (int y = 0; y < videoInstance.resy; y++) {
            for (int x = 0; x < videoInstance.resx; x++) {
                if (!listed(x, y)) {
                    ASSERT_EQ(px(x, y), fill) << "pixel " << x << "," << y;
                }
            }
        }
    }

    void TearDown() override { EXPECT_TRUE(frame_->guardsIntact()) << "a write outside the frame"; }

private:
    std::unique_ptr<GuardedBuffer> frame_;
};
