/*
 * Writes 16-bit stereo PCM WAV data. The constructor writes a 44-byte header, holding the final
 * sizes when the frame count is given and kOpenSize otherwise. write appends the frames
 * little-endian in buffered chunks. finish rewrites the header with the real count when the file
 * can seek. The first error is kept, stops all further writing, and is what finish reports.
 */
#include "wav_writer.h"

#include <cerrno>

namespace sim {

namespace {
// Sizes of a header whose length is not known yet: the largest a reader takes, which
// readers of streamed files treat as "up to the end".
constexpr uint32_t kOpenSize = 0xFFFFFFFF;

// Least significant byte first, as WAV stores its numbers.
void put16(uint8_t*& p, uint32_t v) {
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}
void put32(uint8_t*& p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p, v >> 16);
}
void putTag(uint8_t*& p, const char* tag) {
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(tag[i]);
}
}  // namespace

WavWriter::WavWriter(std::FILE* file, uint32_t rate, uint64_t expectedFrames)
    : file_(file), rate_(rate), expected_(expectedFrames) {
    // Past kMaxFrames, 36 + 4 x frames would not fit the header's 32-bit RIFF size.
    if (expected_ != kUnknown && expected_ > kMaxFrames) {
        fail(EFBIG);
        return;
    }
    // When this is -1, finish leaves the open sizes in place.
    start_ = std::ftell(file_);  // -1 on a pipe
    header(expected_);
}

void WavWriter::header(uint64_t frames) {
    uint8_t h[44];
    uint8_t* p = h;
    const bool known = frames != kUnknown;
    // Four bytes a frame: 1000 frames give 4000 data bytes and a RIFF size of 4036.
    const uint32_t dataBytes = known ? uint32_t(frames * 4) : kOpenSize;
    putTag(p, "RIFF");
    put32(p, known ? 36 + dataBytes : kOpenSize);
    putTag(p, "WAVE");
    putTag(p, "fmt ");
    put32(p, 16);
    put16(p, 1);  // PCM
    put16(p, 2);  // stereo
    put32(p, rate_);
    put32(p, rate_ * 4);
    put16(p, 4);   // bytes per frame
    put16(p, 16);  // bits per value
    putTag(p, "data");
    put32(p, dataBytes);
    if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) fail(errno);
}

void WavWriter::fail(int error) {
    // Only the first error is kept, and an errno of 0 becomes EIO so that a failure never reads as
    // success.
    if (error_ == 0) error_ = error ? error : EIO;
}

void WavWriter::write(const int16_t* frames, uint64_t count) {
    if (error_) return;
    // Written as a subtraction so that frames_ + count cannot overflow; since frames_ never passes
    // kMaxFrames, the sum in the second test stays in range too.
    if (count > kMaxFrames - frames_ || (expected_ != kUnknown && frames_ + count > expected_)) {
        fail(EFBIG);
        return;
    }
    uint8_t buffer[4096];
    while (count > 0) {
        // The buffer holds 1024 frames, so larger counts go out in several fwrite calls.
        const uint64_t n = count < sizeof buffer / 4 ? count : sizeof buffer / 4;
        uint8_t* p = buffer;
        for (uint64_t i = 0; i < 2 * n; ++i) put16(p, uint16_t(frames[i]));
        if (std::fwrite(buffer, 4, size_t(n), file_) != size_t(n)) {
            fail(errno);
            return;
        }
        frames += 2 * n;
        count -= n;
        // Counts only chunks that were written whole.
        frames_ += n;
    }
}

bool WavWriter::finish() {
    // A promised count that was not reached is an error, because the header already states it.
    if (expected_ != kUnknown && frames_ != expected_ && !error_) fail(EIO);
    if (!error_ && expected_ == kUnknown && start_ >= 0) {
        if (std::fseek(file_, start_, SEEK_SET) != 0) {
            fail(errno);
        } else {
            header(frames_);
            // Seeks back to the end so that anything appended to the file afterwards lands after
            // the data.
            if (std::fseek(file_, 0, SEEK_END) != 0) fail(errno);
        }
    }
    if (std::fflush(file_) != 0) fail(errno);
    return error_ == 0;
}

}  // namespace sim
