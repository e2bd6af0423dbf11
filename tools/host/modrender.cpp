// Runs the firmware's module player on a module file and writes what it renders as a WAV
// file: 16-bit stereo at the board's I2S frame rate, written as it is rendered.
//
//   modrender [--seconds S] MODULE OUT.wav     (OUT.wav "-": standard output)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/speaker.h"
#include "devices/wav_writer.h"
#include "output_file.h"
#include "printable.h"
#include "soundengine/audio_render.h"
#include "synths/modplayer/modplayer.h"

namespace {

constexpr uint32_t kFrameRate = sim::Speaker::kWavRate;  // 115 MHz / (256 x 13)
constexpr uint32_t kMaxModuleBytes = 1u << 20;           // the chip's flash
constexpr double kMaxSeconds = 3600.0;
constexpr uint32_t kBlock = 512;  // values rendered at a time, as the firmware does

const char kUsage[] =
    "usage: modrender [--seconds S] MODULE OUT.wav\n"
    "  Plays MODULE through the firmware's player and writes S seconds (default 120, at most\n"
    "  3600) as a 16-bit stereo WAV file at 34555 frames per second. OUT.wav \"-\" writes to\n"
    "  standard output. A file is written under a temporary name and renamed at the end, so\n"
    "  a refused, failed or interrupted run leaves an existing OUT.wav as it was.\n";

// Exit status 2 marks a refused command line; the message goes through sim::printable before
// printing because it can hold bytes taken from the arguments.
int usage(const std::string& message) {
    std::fprintf(stderr, "modrender: %s\n%s", sim::printable(message).c_str(), kUsage);
    return 2;
}

// Callers pass 2 for bad input and 1 for a failed write, so the exit status tells the two apart.
int failure(const std::string& message, int code) {
    std::fprintf(stderr, "modrender: %s\n", sim::printable(message).c_str());
    return code;
}

// Reads the whole module; false with `error` set.
bool readModule(const std::string& path, std::vector<char>& module, std::string& error) {
    // O_CLOEXEC keeps the descriptor from being inherited by any program this process starts.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // A directory can be opened read-only, so it is caught here with EISDIR for a clear message;
    // if fstat itself fails the code goes on and lets read report the problem.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        error = "cannot read '" + path + "': " + std::strerror(EISDIR);
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read '" + path + "': " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0) break;
        module.insert(module.end(), chunk, chunk + n);
        // The size is checked after each 64 KiB chunk, so an oversized file is dropped at most one
        // chunk past the limit instead of being loaded whole; a file of exactly kMaxModuleBytes
        // passes.
        if (module.size() > kMaxModuleBytes) {
            error = "'" + path + "' is larger than " + std::to_string(kMaxModuleBytes) +
                    " bytes, more than the firmware can hold";
            close(fd);
            return false;
        }
    }
    close(fd);
    if (module.empty()) {
        error = "'" + path + "' is empty";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 120.0;
    std::string secondsText = "120";
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--seconds") {
            if (i + 1 >= argc) return usage("--seconds needs a value");
            char* end = nullptr;
            errno = 0;
            // The text is kept as typed so the message at the frame check can echo it.
            secondsText = argv[++i];
            seconds = std::strtod(argv[i], &end);
            // Rejects range errors, empty or trailing text such as "10s", and NaN, because !(NaN >
            // 0) is true; "inf" fails the upper bound.
            if (errno != 0 || end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > kMaxSeconds)
                return usage("--seconds takes a number above 0 and at most 3600");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return usage("expected a module file and an output file");
    // Truncated to whole frames: 120 s gives 120 × 34555 = 4146600 frames, while 0.00001 s gives
    // 0.35, which becomes 0 and is refused below.
    const uint64_t frames = uint64_t(seconds * kFrameRate);
    if (frames == 0) return usage("--seconds " + secondsText + " is less than one frame of sound");
    if (files[0] == "-") return usage("the module is read from a file, not from standard input");
    const bool toStdout = files[1] == "-";
    if (toStdout && isatty(STDOUT_FILENO)) return usage("standard output is a terminal, not a place for a WAV file");
    std::string error;
    // Checked before the module is read, so an unwritable output fails before any rendering
    // starts.
    if (!toStdout && !sim::checkWritable(files[1], error)) return failure(error, 2);
    sim::FileIdentity input, output;
    // The clash test runs only when both paths can be identified; if either cannot be, no clash is
    // reported.
    if (!toStdout && sim::identify(files[0], input) && sim::identify(files[1], output) && sim::clashes(input, output))
        return failure("the output '" + files[1] + "' names the same file as the module '" + files[0] + "'", 2);

    std::vector<char> module;
    if (!readModule(files[0], module, error)) return failure(error, 2);

    // Installed before the temporary output is opened, so an interrupted run removes it.
    sim::removeTemporariesOnSignal();
    sim::OutputFile out;
    std::FILE* stream = stdout;
    if (!toStdout) {
        if (!out.open(files[1], error)) return failure(error, 2);
        stream = out.stream();
    }
    const std::string name = toStdout ? "standard output" : "'" + files[1] + "'";

    modplayerInit();
    modplayerLoadModule(module.data(), (uint32_t)module.size());
    // The writer is given the total frame count up front, so the WAV can be streamed as it is
    // rendered.
    sim::WavWriter wav(stream, kFrameRate, frames);
    int16_t pcm[kBlock];
    // left counts int16 values, two per stereo frame, so each block of up to 512 values is 256
    // frames; for 3 frames, left is 6, one block of 6 is rendered and 3 frames are written. The
    // loop stops early once the writer reports an error.
    for (uint64_t left = 2 * frames; left > 0 && wav.ok();) {
        const uint32_t n = left < kBlock ? uint32_t(left) : kBlock;
        audioRender(pcm, n);
        wav.write(pcm, n / 2);
        left -= n;
    }
    // Write failures are reported here, after the loop, with the writer's errno.
    if (!wav.finish()) return failure("cannot write " + name + ": " + std::strerror(wav.error()), 1);
    // Standard output has no temporary file, so there is nothing to commit.
    if (toStdout) return 0;
    if (!out.commit(error)) return failure(error, 1);
    return 0;
}
