/*
 * Drives ffmpeg to turn a run into an MP4. start() opens the output through OutputFile, makes
 * picture and sound temporaries beside it, streams the speaker into a WAV writer, and spawns a
 * first ffmpeg that encodes raw RGB read from a pipe on descriptor 3. Monitor frames then arrive
 * through onFrame and are cut into slots of one frame period. finish() pads the slots to the end
 * time, closes the pipe, waits for that encoder, completes the WAV, and runs a second ffmpeg that
 * copies the video and adds the sound as AAC into the output's write path before commit() puts it
 * in place.
 */
#include "video_encoder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "devices/speaker.h"

extern char** environ;

namespace sim {

namespace {

constexpr int kOutputWidth = 960, kOutputHeight = 720;  // 4:3
constexpr uint32_t kAudioRate = 48000;                  // what the AAC encoder takes
constexpr Cycles kRepeatSlots = 2;                      // gaps longer than this show black

// Runs `argv` with the pipe's read end (if any) as its descriptor 3 and nothing on its
// standard input, watched for a signal; the process id, or -1 with errno set.
pid_t spawn(const std::vector<std::string>& args, int readEnd) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // ffmpeg gets /dev/null as its standard input, so it cannot read from the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The pipe was made with O_CLOEXEC; the copy made on descriptor 3 lacks that flag, so only it
    // survives the exec.
    if (readEnd >= 0) posix_spawn_file_actions_adddup2(&actions, readEnd, 3);
    pid_t pid = -1;
    // argv[0] must be a full path, since posix_spawn does not search PATH. It returns its error
    // instead of setting errno, so the error is copied into errno for callers.
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        return -1;
    }
    watchChild(pid);
    return pid;
}

// Waits for `pid`; an empty string when it ended with status 0, else how it ended. It is
// forgotten by the signal handler while it can still be waited for, so its id is not
// taken by another process yet.
std::string wait(pid_t pid) {
    siginfo_t info;
    int status = 0;
    while (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0)
        if (errno != EINTR) break;
    forgetChild(pid);
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
    // Only a normal exit with status 0 counts as success; a death by signal is reported by its
    // number.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status)) return "ffmpeg ended with exit code " + std::to_string(WEXITSTATUS(status));
    return std::string("ffmpeg ended by signal ") + std::to_string(WTERMSIG(status));
}

}  // namespace

VideoEncoder::VideoEncoder(Board& board, Cycles framePeriod) : board_(board), period_(framePeriod) {
    // One all-zero rgb24 frame at the monitor's size, used for slots with no picture.
    black_.assign(size_t(Monitor::kWidth) * Monitor::kHeight * 3, 0);
}

VideoEncoder::~VideoEncoder() {
    // The pipe is closed first so ffmpeg sees the end of its input and can exit; waiting with the
    // pipe still open could block forever.
    if (pipe_ >= 0) close(pipe_);
    if (child_ > 0) wait(child_);
}

std::string VideoEncoder::findFfmpeg() {
    const char* path = std::getenv("PATH");
    // An empty PATH entry, as in "/bin::/usr/bin", stands for the current folder, as the shell
    // treats it.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t from = 0;
    for (;;) {
        const size_t colon = dirs.find(':', from);
        std::string dir = dirs.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/ffmpeg";
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

bool VideoEncoder::start(const std::string& path, std::string& error) {
    ffmpeg_ = findFfmpeg();
    if (ffmpeg_.empty()) {
        error = "ffmpeg is not installed (not found on PATH)";
        return false;
    }
    if (!out_.open(path, error)) return false;
    if (out_.direct()) {
        error = "cannot write '" + path + "': an MP4 file is made in a regular file, not in this one";
        return false;
    }
    if (!pictures_.create(path, ".mp4", 0600) || !sound_.create(path, ".wav", 0600)) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    // ffmpeg opens this file by name and overwrites it with -y; the name stays registered so a
    // signal still removes it.
    pictures_.close();  // ffmpeg writes it by name
    wav_ = std::make_unique<WavWriter>(sound_.stream(), Speaker::kWavRate);
    board_.speaker().streamTo(*wav_);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe to ffmpeg: ") + std::strerror(errno);
        return false;
    }
    const std::string size = std::to_string(Monitor::kWidth) + "x" + std::to_string(Monitor::kHeight);
    // The frame rate is the exact fraction kCycleHz / period_, so no rounding creeps into the
    // video's timing.
    const std::string rate = std::to_string(kCycleHz) + "/" + std::to_string(period_);
    const std::string scale = "scale=" + std::to_string(kOutputWidth) + ":" + std::to_string(kOutputHeight) +
                              ":flags=bicubic,setsar=1";
    child_ = spawn({ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostdin", "-f", "rawvideo", "-pix_fmt", "rgb24",
                    "-video_size", size, "-framerate", rate, "-i", "pipe:3", "-vf", scale, "-c:v", "libx264",
                    "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p", "-f", "mp4", "-y",
                    pictures_.path()},
                   fds[0]);
    // errno is saved because close() may change it before it is reported.
    const int spawnError = errno;
    close(fds[0]);
    if (child_ < 0) {
        close(fds[1]);
        error = "cannot start " + ffmpeg_ + ": " + std::strerror(spawnError);
        return false;
    }
    pipe_ = fds[1];
    // With SIGPIPE ignored, an ffmpeg that exits early makes write() fail with EPIPE, recorded in
    // writeError_, instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);  // a failed ffmpeg shows as a write error
    board_.monitor().onFrame([this](const Monitor::Frame& f) { onFrame(f); });
    return true;
}

void VideoEncoder::writeSlot(const std::vector<uint8_t>& rgb) {
    // The slot is counted even when nothing is written, so slot numbering keeps following board
    // time after a write error; the error is reported by finish().
    ++slots_;
    if (writeError_ || pipe_ < 0) return;
    const uint8_t* p = rgb.data();
    size_t left = rgb.size();
    while (left > 0) {
        // A pipe may take only part of a frame per write; the loop resumes at the first byte not
        // yet taken.
        const ssize_t n = ::write(pipe_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            writeError_ = errno;
            return;
        }
        p += n;
        left -= size_t(n);
    }
}

void VideoEncoder::fillTo(uint64_t slot) {
    while (slots_ < slot) {
        // With the last picture in slot 5, slots 6 and 7 repeat it (differences 1 and 2) and slot
        // 8 is black (difference 3).
        const bool repeat = havePicture_ && slots_ - lastSlot_ <= kRepeatSlots;
        writeSlot(repeat ? last_ : black_);
    }
}

void VideoEncoder::onFrame(const Monitor::Frame& frame) {
    // With a period of 1000 cycles, frames starting at 2500 and 2900 both fall in slot 2; after
    // the first, slots_ is 3, so the second is dropped.
    const uint64_t slot = frame.start / period_;
    if (slot < slots_) return;  // a second frame in a slot already shown
    fillTo(slot);
    last_ = frame.rgb();
    havePicture_ = true;
    lastSlot_ = slot;
    writeSlot(last_);
}

bool VideoEncoder::finish(Cycles end, std::string& error) {
    // Slots are written up to, but not including, the slot that `end` falls in.
    fillTo(end / period_);
    close(pipe_);
    pipe_ = -1;
    const std::string ended = wait(child_);
    child_ = -1;
    // When ffmpeg itself failed, its exit status is reported rather than the write error.
    if (!ended.empty() || writeError_) {
        error = "cannot make '" + out_.path() + "': " +
                (ended.empty() ? std::string("writing to ffmpeg: ") + std::strerror(writeError_) : ended);
        return false;
    }
    const Speaker& speaker = board_.speaker();
    if (!wav_->finish() || !sound_.close()) {
        // The writer's own error is preferred; errno covers a failed close of the temporary.
        error = "cannot make '" + out_.path() + "': the sound: " + std::strerror(wav_->error() ? wav_->error() : errno);
        return false;
    }
    std::vector<std::string> args = {ffmpeg_, "-hide_banner", "-loglevel", "error", "-nostdin", "-i", pictures_.path()};
    if (speaker.frameCount() > 0) {
        // The sound starts where its first frame was sent after reset.
        const uint64_t delay = uint64_t((unsigned __int128)speaker.firstTime() * Speaker::kWavRate / kCycleHz);
        args.insert(args.end(), {"-i", sound_.path(), "-map", "0:v:0", "-map", "1:a:0", "-af",
                                 "adelay=delays=" + std::to_string(delay) + "S:all=1,aresample=" +
                                     std::to_string(kAudioRate),
                                 "-c:a", "aac", "-b:a", "192k"});
    } else {
        args.insert(args.end(), {"-map", "0:v:0"});
    }
    // The video stream is copied without re-encoding, and the result goes to the temporary write
    // path, not to the final name.
    args.insert(args.end(), {"-c:v", "copy", "-movflags", "+faststart", "-f", "mp4", "-y", out_.writePath()});
    const pid_t mux = spawn(args, -1);
    if (mux < 0) {
        error = "cannot start " + ffmpeg_ + ": " + std::strerror(errno);
        return false;
    }
    const std::string muxed = wait(mux);
    if (!muxed.empty()) {
        error = "cannot make '" + out_.path() + "': " + muxed;
        return false;
    }
    // On the earlier returns the temporaries are not removed here; they stay until the encoder is
    // destroyed.
    pictures_.remove();
    sound_.remove();
    return out_.commit(error);
}

}  // namespace sim
