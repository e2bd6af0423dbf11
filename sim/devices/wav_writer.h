// 16-bit stereo WAV files written as the sound comes: the header first with its sizes
// open, the frames after it, the sizes filled in at the end where the file can seek.
#pragma once
#include <cstdint>
#include <cstdio>

namespace sim {

class WavWriter {
public:
    static constexpr uint64_t kUnknown = ~uint64_t(0);
    // The most frames the header's 32-bit sizes can count.
    static constexpr uint64_t kMaxFrames = (0xFFFFFFFFull - 36) / 4;

    // Writes the header to `file` (which stays the caller's). With `expectedFrames` known
    // the header holds the final sizes at once, so a pipe gets a complete header too.
    WavWriter(std::FILE* file, uint32_t rate, uint64_t expectedFrames = kUnknown);
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `count` frames of interleaved left and right values.
    void write(const int16_t* frames, uint64_t count);
    void write(int16_t left, int16_t right) {
        const int16_t f[2] = {left, right};
        write(f, 1);
    }
    // Fills in the sizes (when the file can seek and they were not known) and flushes.
    // False when anything failed; error() then holds the errno value.
    bool finish();

    uint64_t frames() const { return frames_; }
    bool ok() const { return error_ == 0; }
    int error() const { return error_; }

private:
    void header(uint64_t frames);
    void fail(int error);

    std::FILE* file_;
    uint32_t rate_;
    uint64_t expected_;
    uint64_t frames_ = 0;
    long start_ = -1;  // where the header starts, -1 when the file cannot seek
    int error_ = 0;
};

}  // namespace sim
