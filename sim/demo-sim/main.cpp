// demo-sim: runs the firmware on the board model.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/rcc.h"
#include "cpu/emulator_cpu.h"
#include "devices/button.h"
#include "devices/leds.h"
#include "devices/monitor.h"
#include "devices/speaker.h"
#include "devices/wav_writer.h"
#include "firmware.h"
#include "options.h"
#include "output_file.h"
#include "printable.h"
#include "devices/ps2_keyboard.h"
#include "video_capture.h"
#include "video_encoder.h"

namespace {

using demosim::Options;
using sim::Cycles;

// Runs longer than this show their progress on a terminal.
constexpr Cycles kProgressFrom = 3 * sim::kCycleHz;

// What a run writes, opened before the board runs and put in place after it.
struct Outputs {
    // Declared before wav, which writes to its stream; members are destroyed in reverse order, so
    // the writer ends before the file.
    sim::OutputFile wavFile;
    std::unique_ptr<sim::WavWriter> wav;
    std::unique_ptr<sim::VideoEncoder> video;
    std::unique_ptr<sim::FrameRecorder> pngs;
    std::unique_ptr<sim::StillRecorder> stills;
};

// Opens every output; the reason when one cannot be opened.
std::string openOutputs(const Options& o, sim::Board& board, Outputs& out) {
    std::string error;
    if (!o.pngDir.empty()) {
        std::error_code ec;
        // Made here rather than at parsing, which only checked that it could be made.
        std::filesystem::create_directories(o.pngDir, ec);
        if (ec) return "--png: cannot make the folder '" + o.pngDir + "': " + ec.message();
        out.pngs = std::make_unique<sim::FrameRecorder>(board, o.pngDir, o.pngStride);
        if (!out.pngs->open(error)) return "--png: " + error;
    }
    if (!o.stills.empty()) {
        std::vector<sim::StillRecorder::Still> stills;
        // Each still starts unwritten with no error; report reads both back after commit.
        for (const demosim::Still& s : o.stills) stills.push_back({s.at, s.path, false, ""});
        out.stills = std::make_unique<sim::StillRecorder>(board, std::move(stills));
    }
    if (!o.videoPath.empty()) {
        out.video = std::make_unique<sim::VideoEncoder>(board, sim::kFrameCycles);
        if (!out.video->start(o.videoPath, error)) return "--video: " + error;
    }
    if (!o.wavPath.empty()) {
        // Last: a named pipe waits here for its reader.
        if (!out.wavFile.open(o.wavPath, error)) return "--wav: " + error;
        out.wav = std::make_unique<sim::WavWriter>(out.wavFile.stream(), sim::Speaker::kWavRate);
        board.speaker().streamTo(*out.wav);
    }
    return "";
}

void schedule(const Options& o, sim::Board& board) {
    // Key actions are spaced kKeyActionCycles apart, the same spacing parseArguments used to keep
    // typings from overlapping.
    for (const demosim::Typing& t : o.typings)
        board.ps2Keyboard().schedule(t.at, t.actions, demosim::kKeyActionCycles);
    for (const demosim::Press& p : o.presses)
        board.button().press(p.at, sim::UserButton::kDefaultHold, p.bounces);
}

// Runs in steps of a simulated second (the same steps with or without a terminal), with a
// progress line on a terminal.
void run(const Options& o, sim::Board& board) {
    // kProgressFrom is three simulated seconds; shorter runs, or a redirected standard error,
    // print nothing.
    const bool progress = o.duration > kProgressFrom && isatty(STDERR_FILENO);
    const double total = double(o.duration) / double(sim::kCycleHz);
    while (board.now() < o.duration) {
        // Each step ends at the next whole simulated second or at the duration. With a 2.5 s
        // duration the runs stop at 1, 2 and 2.5 s; a clock standing exactly on 2 s goes on to 3
        // s.
        board.runUntil(std::min(o.duration, (board.now() / sim::kCycleHz + 1) * sim::kCycleHz));
        if (progress)
            std::fprintf(stderr, "\rdemo-sim: %.0f of %.1f s simulated", double(board.now()) / double(sim::kCycleHz),
                         total);
    }
    // A carriage return and the erase-to-end-of-line escape wipe the progress line before the
    // summary.
    if (progress) std::fprintf(stderr, "\r\033[K");
}

// The chip image's core at the end: in the hard-fault handler (a line of the summary), or
// locked up (why and where, and exit code 3).
int reportCore(sim::Board& board) {
    // Only the instruction-level core reports; the native CPU and any other core give 0.
    const auto* core = dynamic_cast<const sim::EmulatorCpu*>(&board.cpu());
    if (!core) return 0;
    if (!core->firmwareRunning()) {
        std::fprintf(stderr, "demo-sim: the core locked up at PC 0x%08X: %s\n", core->lockupPc(),
                     core->stopReason().c_str());
        return 3;
    }
    if (core->activeVector() == sim::EmulatorCpu::kHardFaultVector)
        std::printf("demo-sim: the core is in the hard-fault handler (0x%08X); the stacked PC is 0x%08X\n",
                    core->vector(sim::EmulatorCpu::kHardFaultVector) & ~1u, core->stackedPc());
    return 0;
}

// Finishes the outputs and prints the summary; the exit code.
int report(const Options& o, sim::Board& board, Outputs& out) {
    int status = 0;
    std::string error;
    const sim::Speaker& speaker = board.speaker();
    std::printf("demo-sim: ran %.3f s of simulated time; system clock %.0f MHz\n",
                double(board.now()) / double(sim::kCycleHz), board.rcc().sysclkHz() / 1e6);
    std::printf("demo-sim: the monitor saw %llu frames; the speaker got %llu frames of sound\n",
                static_cast<unsigned long long>(board.monitor().framesSeen()),
                static_cast<unsigned long long>(speaker.frameCount()));
    std::printf("demo-sim: LEDs: %s\n", board.leds().describe().c_str());
    std::printf("demo-sim: button: %zu presses, %llu rising edges on PA0, %s\n", o.presses.size(),
                static_cast<unsigned long long>(board.button().risingEdges()),
                board.button().pressed() ? "held at the end" : "released");
    if (o.timing) {
        // Without a whole frame there is no timing to describe, so the line says so instead.
        if (board.monitor().hasFrame())
            std::printf("demo-sim: timing: %s\n", sim::describeTiming(board.monitor().lastFrame().timing).c_str());
        else
            std::printf("demo-sim: timing: the monitor saw no complete frame\n");
    }
    // Taken before the outputs are finished, so the lock-up message comes first; its code counts
    // only when every output succeeded.
    const int core = reportCore(board);
    if (out.wav) {
        const bool ok = out.wav->finish();
        // A failed sound stream leaves no file: the temporary is discarded instead of renamed.
        if (!ok) {
            out.wavFile.discard();
            std::fprintf(stderr, "demo-sim: cannot write '%s': %s\n", sim::printable(o.wavPath).c_str(),
                         std::strerror(out.wav->error()));
            status = 1;
        } else if (!out.wavFile.commit(error)) {
            // commit puts the file in place under its name; a failure there still counts as an
            // output error.
            std::fprintf(stderr, "demo-sim: %s\n", sim::printable(error).c_str());
            status = 1;
        } else {
            std::printf("demo-sim: wrote %llu frames of sound to %s\n",
                        static_cast<unsigned long long>(out.wav->frames()), sim::printable(o.wavPath).c_str());
        }
    }
    // A failure here sets status 1, but the outputs after it are still finished.
    if (out.video) {
        if (out.video->finish(board.now(), error)) {
            std::printf("demo-sim: wrote %llu frames of video to %s\n",
                        static_cast<unsigned long long>(out.video->slotsWritten()), sim::printable(o.videoPath).c_str());
        } else {
            std::fprintf(stderr, "demo-sim: %s\n", sim::printable(error).c_str());
            status = 1;
        }
    }
    if (out.stills) {
        // Committed before the loop, which then reports each still; any unwritten one makes the
        // exit code 1.
        out.stills->commit();
        for (const sim::StillRecorder::Still& s : out.stills->stills()) {
            if (s.written) {
                std::printf("demo-sim: wrote the picture at %.3f s to %s\n", double(s.at) / double(sim::kCycleHz),
                            sim::printable(s.path).c_str());
            } else {
                std::fprintf(stderr, "demo-sim: no picture at %.3f s for %s: %s\n", double(s.at) / double(sim::kCycleHz),
                             sim::printable(s.path).c_str(),
                             s.error.empty() ? "no frame started after it in the run" : sim::printable(s.error).c_str());
                status = 1;
            }
        }
    }
    if (out.pngs) {
        if (!out.pngs->commit(error)) {
            std::fprintf(stderr, "demo-sim: %s\n", sim::printable(error).c_str());
            status = 1;
        }
        // The count prints even when commit failed, so the summary shows how far it got.
        std::printf("demo-sim: %llu pictures written to %s\n", static_cast<unsigned long long>(out.pngs->written()),
                    sim::printable(o.pngDir).c_str());
        if (out.pngs->failed()) {
            std::fprintf(stderr, "demo-sim: %llu pictures could not be written, the first: %s\n",
                         static_cast<unsigned long long>(out.pngs->failed()),
                         sim::printable(out.pngs->firstFailure()).c_str());
            status = 1;
        }
    }
    // Flushing catches a write error on the summary itself, which the printf calls above do not
    // check.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "demo-sim: cannot write the summary to standard output: %s\n", std::strerror(errno));
        status = 1;
    }
    // An output error (1) outranks a lock-up (3); a run whose outputs all succeeded but whose core
    // locked up exits 3.
    return status ? status : core;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = demosim::parseArguments(argc, argv);
    sim::removeTemporariesOnSignal();
    Outputs outputs;  // outlives the board, whose devices call into it
    // Made before the outputs, which need the board to attach their recorders and the speaker
    // stream.
    sim::Board board(options.board);
    const std::string error = openOutputs(options, board, outputs);
    if (!error.empty()) {
        // Nothing runs any more: the temporaries go, and existing files stay as they were.
        outputs.video.reset();
        outputs.pngs.reset();
        outputs.wavFile.discard();
        // usageError calls exit, which skips the destructors of these locals, so the releases
        // above must come first.
        demosim::usageError(error);
    }
    // Scheduled before the firmware starts, so the queued presses and typing exist before the
    // first runUntil.
    schedule(options, board);
    // An --elf image runs on the instruction-level core; otherwise the built-in firmware starts
    // from reset.
    if (options.image)
        sim::startChipImage(board, *options.image);
    else
        sim::startFirmwareFromReset(board);
    run(options, board);
    return report(options, board, outputs);
}
