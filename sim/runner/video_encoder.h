// The show as an MP4 file: the monitor's pictures at its frame rate, scaled to 4:3, with
// the speaker's sound, encoded by ffmpeg. The pictures go to ffmpeg as raw RGB over a pipe
// while the board runs; the sound goes to a temporary WAV file, and a second ffmpeg run
// puts both into the MP4 at the end.
//
// The video's time is the board's: slot k shows the frame whose vertical sync came in
// [k, k + 1) frame periods after reset. Slots before the first frame are black; a slot
// that no frame started in repeats the picture before it for up to two slots, then black.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "devices/monitor.h"
#include "devices/wav_writer.h"
#include "output_file.h"

namespace sim {

class VideoEncoder {
public:
    // The frame period the video is cut into, in cycles.
    VideoEncoder(Board& board, Cycles framePeriod);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Where ffmpeg is found on PATH; empty when it is not.
    static std::string findFfmpeg();

    // Opens the output and its temporaries and starts ffmpeg; false with `error` set.
    bool start(const std::string& path, std::string& error);
    // Fills the video up to `end`, ends the encoding, joins the sound in and puts the file
    // in place; false with `error` set.
    bool finish(Cycles end, std::string& error);

    uint64_t slotsWritten() const { return slots_; }

private:
    void onFrame(const Monitor::Frame& frame);
    void fillTo(uint64_t slot);
    void writeSlot(const std::vector<uint8_t>& rgb);

    Board& board_;
    Cycles period_;
    std::string ffmpeg_;
    OutputFile out_;
    TemporaryFile pictures_, sound_;
    std::unique_ptr<WavWriter> wav_;
    pid_t child_ = -1;
    int pipe_ = -1;
    int writeError_ = 0;
    uint64_t slots_ = 0;     // slots written
    uint64_t lastSlot_ = 0;  // the slot of the last picture
    std::vector<uint8_t> last_, black_;
    bool havePicture_ = false;
};

}  // namespace sim
