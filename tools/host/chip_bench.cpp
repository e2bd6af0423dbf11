// chip_bench: the real-time budgets of the chip image, measured in emulated cycles on the
// board model, as a table. Not a timing of the host: the figures are the same on every run.
//
// From the show's image (demo.elf, from reset to the end of the show): the line interrupt
// in the show's mode, the frames per scene, missed frames, the audio worker, the stack and
// the memory. From the probe image (probe.elf): the line interrupt in every video mode and
// the text mode's line rendering, with keys typed on the console.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "core/chip.h"
#include "cpu/emulator_cpu.h"
#include "devices/german_layout.h"
#include "devices/ps2_keyboard.h"
#include "devices/speaker.h"
#include "firmware.h"
#include "stm32f4xx.h"

namespace {

using sim::Cycles;

const char kUsage[] =
    "usage: chip_bench DEMO_ELF PROBE_ELF [--seconds S]\n"
    "  runs the show's image DEMO_ELF from reset for S simulated seconds (default: the whole\n"
    "  show, 141 s) and the probe image PROBE_ELF through its video modes, and prints each\n"
    "  real-time figure with its budget and their ratio\n";

// 530 lines × 5338 cycles.
constexpr Cycles kFrameBudget = sim::kFrameCycles;  // 2,829,140 cycles
// 2,829,140 / 530 = 5338 cycles per line.
constexpr Cycles kLineCycles = sim::kFrameCycles / 530;
// Milliseconds per frame, used to turn the frame loop's millisecond count into frames.
constexpr double kMsPerFrame = 16.6667;  // the frame loop's clock
// Exception numbers are interrupt numbers plus the core's 16 own exceptions. This one is TIM1's
// capture/compare interrupt, which runs the line interrupt.
constexpr int kLineVector = 16 + TIM1_CC_IRQn;
// Lines within this long after a mode switch are not counted: the switch itself runs then.
constexpr Cycles kSettle = 2 * sim::kFrameCycles;

// Indexed by the mode number taken from videoMode's argument; index 7 is the text mode.
const char* const kModeNames[] = {"280x200x8D", "280x200x8VD", "320x240x8", "320x240x8V",
                                  "280x400x8",  "280x400x8V",  "400 lines free-run", "text 40x30"};
constexpr uint32_t kTextMode = 7;

// Count, sum and maximum of a series; mean returns 0 for an empty series.
struct Stat {
    uint64_t count = 0;
    double sum = 0;
    uint64_t max = 0;
    void add(uint64_t v) {
        ++count;
        sum += double(v);
        max = std::max(max, v);
    }
    double mean() const { return count ? sum / double(count) : 0; }
};

// Prints the message and ends the process with status 2.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "chip_bench: %s\n", message.c_str());
    std::exit(2);
}

// The CPU's stop reason, followed by the program counter where it locked up as eight hex digits.
std::string lockup(const sim::EmulatorCpu& cpu) {
    char pc[24];
    std::snprintf(pc, sizeof pc, " at PC 0x%08X", cpu.lockupPc());
    return cpu.stopReason() + pc;
}

// The address of a named symbol; a missing symbol ends the run.
uint32_t symbol(const sim::ElfImage& image, const char* name) {
    const sim::ElfImage::Symbol* s = image.symbol(name);
    if (!s) fail(std::string("the image has no symbol ") + name);
    return s->address();
}

// The return sites of the calls (BL) in function `caller` to `callee`: the instructions
// after them.
std::vector<uint32_t> returnSites(const sim::ElfImage& image, const char* caller, const char* callee) {
    const sim::ElfImage::Symbol* from = image.symbol(caller);
    const uint32_t target = symbol(image, callee);
    std::vector<uint32_t> sites;
    if (!from) fail(std::string("the image has no symbol ") + caller);
    for (const sim::ElfImage::Segment& seg : image.segments()) {
        const uint32_t begin = from->address(), end = begin + from->size;
        // Scans only segments that hold the caller whole. Halfwords are read little-endian.
        if (begin < seg.loadAddress || end > seg.loadAddress + seg.bytes.size()) continue;
        auto half = [&](uint32_t a) {
            const uint8_t* p = seg.bytes.data() + (a - seg.loadAddress);
            return uint32_t(p[0] | p[1] << 8);
        };
        // Steps by halfwords because Thumb instructions are 2-byte aligned; a + 4 <= end keeps
        // both halfwords inside the caller.
        for (uint32_t a = begin; a + 4 <= end; a += 2) {
            const uint32_t h1 = half(a), h2 = half(a + 2);
            // A 32-bit BL has 11110 in the top five bits of the first halfword and 1, 1, 1 in bits
            // 15, 14 and 12 of the second.
            if ((h1 & 0xF800) != 0xF000 || (h2 & 0xD000) != 0xD000) continue;  // BL T1
            const uint32_t s = (h1 >> 10) & 1, j1 = (h2 >> 13) & 1, j2 = (h2 >> 11) & 1;
            // I1 and I2 are NOT(J1 XOR S) and NOT(J2 XOR S).
            const uint32_t i1 = !(j1 ^ s), i2 = !(j2 ^ s);
            // Rebuilds the halfword-aligned 25-bit offset from S, I1, I2, imm10 and imm11,
            // sign-extending it when S is set.
            uint32_t offset = s << 24 | i1 << 23 | i2 << 22 | (h1 & 0x3FF) << 12 | (h2 & 0x7FF) << 1;
            if (s) offset |= 0xFE000000u;
            // The target is relative to the instruction's address plus 4, which is also the return
            // site. For example, a BL at 0x1000 with offset 0x1FC reaches 0x1200 and returns to
            // 0x1004.
            if (a + 4 + offset == target) sites.push_back(a + 4);
        }
    }
    if (sites.empty()) fail(std::string("no call of ") + callee + " in " + caller);
    return sites;
}

// Prints the ratio as 0 when a row has no budget, as in the missed-frames row.
void row(const char* figure, double value, const char* unit, double budget, const char* budgetText) {
    std::printf("  %-64s %10.0f %-7s %10.0f %-16s %6.3f\n", figure, value, unit, budget, budgetText,
                budget > 0 ? value / budget : 0.0);
}

void header(const char* title) {
    std::printf("\n%s\n  %-64s %10s %-7s %10s %-16s %6s\n", title, "figure", "value", "", "budget", "", "ratio");
}

// The line interrupt: from the compare to the stream's enable write and to the end of the
// arming (the pixel timer reset), and the handler's whole run, per video mode.
struct LineStats {
    // enable runs from the compare to the stream's enable write, armed to the pixel timer's count
    // write after it, and handler covers the whole handler from the start of stacking to its exit.
    Stat enable, armed, handler;
    // Taken as TIM1's CCR4 − CCR2 at the enable write.
    Cycles left = 0;  // from the compare to the first pixel
};

// Follows the line interrupt through the exception and bus-write callbacks and files its times
// under the current video mode.
struct LineProbe {
    sim::Chip& chip;
    sim::EmulatorCpu& cpu;
    std::map<uint32_t, LineStats>& perMode;
    // Stays 0xFF until videoMode is first entered, so nothing counts before that.
    uint32_t mode = 0xFF;
    Cycles modeSince = 0;
    Cycles request = 0, entry = 0;
    bool inLine = false, enabled = false;

    void attach(const sim::ElfImage& image) {
        // On entry to videoMode, r0 holds its argument, the mode; the entry time starts the
        // settling window.
        cpu.atAddress(symbol(image, "_Z9videoMode11e_videoMode"), [this](Cycles t) {
            mode = cpu.coreRegister(0) & 0xFF;
            modeSince = t;
        });
    }
    // Counts only modes 0 to 7, and only requests made at least two frames after the switch.
    bool counted(Cycles t) const { return mode < 8 && t >= modeSince + kSettle; }
    void exception(const sim::EmulatorCpu::ExceptionEvent& e) {
        if (e.vector != kLineVector) return;
        if (e.entry) {
            inLine = true;
            enabled = false;
            request = e.requested;
            // The exit time minus the stacking cycles: when the core began taking the exception.
            entry = e.time - e.entryCycles();
        } else if (inLine) {
            inLine = false;
            // The handler's time counts only if its request fell in a counted window.
            if (counted(request)) perMode[mode].handler.add(e.time - entry);
        }
    }
    void write(uint32_t address, uint32_t value, Cycles t) {
        if (!inLine || !counted(request)) return;
        LineStats& s = perMode[mode];
        // Matches the first write in this handler that sets EN in DMA2 stream 1's CR.
        if (address == DMA_STREAM_BASE(DMA2_BASE, 1) + offsetof(DMA_Stream_TypeDef, CR) && (value & DMA_SxCR_EN) && !enabled) {
            enabled = true;
            s.enable.add(t - request);
            const uint32_t ccr2 = chip.read(TIM1_BASE + offsetof(TIM_TypeDef, CCR2), 4);
            const uint32_t ccr4 = chip.read(TIM1_BASE + offsetof(TIM_TypeDef, CCR4), 4);
            // The budget: cycles from the compare to the first pixel, from the timer's two compare
            // registers.
            s.left = ccr4 - ccr2;
        } else if (address == TIM8_BASE + offsetof(TIM_TypeDef, CNT) && enabled) {
            s.armed.add(t - request);
        }
    }
};

void printLines(const char* where, const std::map<uint32_t, LineStats>& perMode) {
    // Prints rows only for modes with samples: the stream and arming times against the
    // compare-to-pixel budget, the handler against a line.
    for (const auto& [mode, s] : perMode) {
        if (!s.enable.count && !s.handler.count) continue;
        const std::string m = std::string(kModeNames[mode]) + " (" + where + ")";
        row(("line irq to stream enable, worst, " + m).c_str(), double(s.enable.max), "cycles", double(s.left),
            "to first pixel");
        row(("line irq to stream enable, mean, " + m).c_str(), s.enable.mean(), "cycles", double(s.left),
            "to first pixel");
        row(("line irq to line armed, worst, " + m).c_str(), double(s.armed.max), "cycles", double(s.left),
            "to first pixel");
        // In the text mode the handler also renders the line, so its rows carry that label.
        const char* what = mode == kTextMode ? "text line rendering (handler), worst, " : "line handler, worst, ";
        row((what + m).c_str(), double(s.handler.max), "cycles", double(kLineCycles), "a line");
        row(((mode == kTextMode ? "text line rendering (handler), mean, " : "line handler, mean, ") + m).c_str(),
            s.handler.mean(), "cycles", double(kLineCycles), "a line");
    }
}

// A board running an image under the emulator, with the line interrupt watched.
struct ChipRun {
    // Members are built in declaration order: the board, then the CPU installed into it, then the
    // map and the probe that refer to both. The probe's hook on videoMode is set once all of them
    // exist.
    explicit ChipRun(const sim::ElfImage& image) : cpu(install(board, image)) { line.attach(image); }
    // Hands ownership of the CPU to the board and keeps a raw pointer for the callbacks.
    static sim::EmulatorCpu* install(sim::Board& board, const sim::ElfImage& image) {
        auto cpu = std::make_unique<sim::EmulatorCpu>(board.chip(), image);
        sim::EmulatorCpu* raw = cpu.get();
        board.useCpu(std::move(cpu));
        return raw;
    }
    sim::Board board;
    sim::EmulatorCpu* cpu;
    std::map<uint32_t, LineStats> lines;
    LineProbe line{board.chip(), *cpu, lines};
};

// Loads the ELF image, or ends the run with the loader's message.
sim::ElfImage load(const char* path) {
    std::string error;
    std::optional<sim::ElfImage> image = sim::ElfImage::load(path, error);
    if (!image) fail(error);
    return *image;
}

void runShow(const sim::ElfImage& image, Cycles duration) {
    ChipRun run(image);
    sim::Board& board = run.board;
    sim::EmulatorCpu& cpu = *run.cpu;
    LineProbe& line = run.line;

    // Time the core spends in handlers, so the worker's own cycles can be told apart.
    Cycles handlerTotal = 0, handlerFrom = 0;
    // Nesting depth: handlerFrom marks entry to the outermost handler and handlerTotal grows on
    // its exit, so nested handlers count once.
    int depth = 0;
    cpu.onException([&](const sim::EmulatorCpu::ExceptionEvent& e) {
        line.exception(e);
        if (e.entry && depth++ == 0) handlerFrom = e.time - e.entryCycles();
        if (!e.entry && --depth == 0) handlerTotal += e.time - handlerFrom;
    });
    cpu.onBusWrite([&](uint32_t a, uint32_t v, Cycles t) { line.write(a, v, t); });

    // The frame's work: from the end of the audio worker's call in the pass (or the test
    // picture's start) to the end of the timecode, by the scene whose draw ran.
    struct Scene {
        const char* name;
        const char* symbol;
    };
    // Draw functions by symbol; entering one names the scene for the frame under way.
    const Scene scenes[] = {{"intro", "_Z14sceneIntroDrawt"},
                            {"laser circles", "_Z17sceneLaserDrawVart17laserSceneVariant"},
                            {"line cubes", "_Z17sceneLineCubeDrawt"},
                            {"star and scrollers", "_Z19sceneZorbelStarDrawt"},
                            {"test picture", "_Z15drawTestGraphicPh"}};
    std::map<std::string, Stat> frames;
    std::string scene = "title and end (no scene)";
    Cycles passStart = 0;
    uint64_t missed = 0, passes = 0;
    for (const Scene& s : scenes) {
        const bool test = std::strcmp(s.name, "test picture") == 0;
        // Entering the test picture's drawing also restarts the frame's timing.
        cpu.atAddress(symbol(image, s.symbol), [&, s, test](Cycles t) {
            scene = s.name;
            if (test) passStart = t;
        });
    }
    // The audio worker's rendering (its calls of audioRender) and the worker with its polls
    // of the stream's position, both without the handlers that interrupt them.
    struct Span {
        // from is the entry time, handlersAtStart is handlerTotal at that moment, and total is the
        // sum over calls minus handler time.
        Cycles from = 0, handlersAtStart = 0, total = 0;
    };
    Span worker, render;
    // Hooks the function's entry and each of its return sites in the caller. Each return adds the
    // call's cycles minus the handler cycles in between; with pass set, a return also starts the
    // frame's timing.
    auto time = [&](const char* function, const char* caller, Span& span, bool pass) {
        cpu.atAddress(symbol(image, function), [&](Cycles t) {
            span.from = t;
            span.handlersAtStart = handlerTotal;
        });
        for (uint32_t site : returnSites(image, caller, function))
            cpu.atAddress(site, [&, pass](Cycles t) {
                span.total += (t - span.from) - (handlerTotal - span.handlersAtStart);
                if (pass) passStart = t;
            });
    };
    // audioWorker's returns in main start a frame's pass.
    time("_Z11audioWorkerv", "main", worker, true);
    time("_Z11audioRenderPsm", "_Z11audioWorkerv", render, false);
    cpu.atAddress(symbol(image, "_Z25performanceMeteringRendert"), [&](Cycles) {
        // The low 16 bits of r0, the first argument, give the milliseconds the frame took.
        const uint32_t timeGone = cpu.coreRegister(0) & 0xFFFF;
        // Rounds to frames: 50 ms gives 50 / 16.6667 = 3.0, three frames, of which two count as
        // missed. The first call is skipped.
        const uint64_t advanced = uint64_t(double(timeGone) / kMsPerFrame + 0.5);
        if (passes++ && advanced > 1) missed += advanced - 1;
    });
    for (uint32_t site : returnSites(image, "main", "_Z25performanceMeteringRendert"))
        cpu.atAddress(site, [&](Cycles t) {
            // On the return to main the frame ends: its cycles since the pass started go to the
            // scene, whose name then falls back to the default.
            frames[scene].add(t - passStart);
            scene = "title and end (no scene)";
        });

    // Runs in one-second steps, printing progress when stderr is a terminal.
    const Cycles step = sim::kCycleHz;
    const bool progress = isatty(STDERR_FILENO);
    while (board.now() < duration) {
        board.runUntil(std::min(duration, board.now() + step));
        if (progress)
            std::fprintf(stderr, "\rchip_bench: the show, %.0f of %.0f s", double(board.now()) / double(sim::kCycleHz),
                         double(duration) / double(sim::kCycleHz));
    }
    // Returns to the start of the line and erases it.
    if (progress) std::fprintf(stderr, "\r\033[K");
    // A stopped core ends the tool, with the place where it locked up.
    if (!cpu.firmwareRunning()) fail("the show's image locked up: " + lockup(cpu));

    std::printf("the show's image, %.1f s from reset, %llu instructions, %.3f cycles each\n",
                double(duration) / double(sim::kCycleHz), static_cast<unsigned long long>(cpu.instructions()),
                double(cpu.clock()) / double(cpu.instructions()));
    header("frames (drawing, badge and timecode; from the pass's start to the timecode's end)");
    for (const auto& [name, s] : frames) {
        row((name + ", worst").c_str(), double(s.max), "cycles", double(kFrameBudget), "a frame");
        row((name + ", mean").c_str(), s.mean(), "cycles", double(kFrameBudget), "a frame");
    }
    row("frames missed over the run", double(missed), "frames", 0, "none");
    header("line interrupt in the show");
    printLines("show", run.lines);
    header("sound");
    const uint64_t outFrames = board.speaker().frameCount();
    // Cycles per speaker output frame at the speaker's WAV rate.
    const double perFrame = double(sim::kCycleHz) / double(sim::Speaker::kWavRate);
    row("audio rendering per output frame", outFrames ? double(render.total) / double(outFrames) : 0, "cycles",
        perFrame, "an output frame");
    row("audio rendering, share of the processor, per mille", 1000.0 * double(render.total) / double(cpu.clock()), "",
        1000, "all of it");
    row("audio worker with its polls, share, per mille", 1000.0 * double(worker.total) / double(cpu.clock()), "",
        1000, "all of it");
    header("stack and memory");
    const sim::ElfImage::Section* stack = image.section(".co_stack");
    if (!stack) fail("the image has no .co_stack section");
    // The lowest address written in .co_stack. The stack grows down from its end, so the end minus
    // that address is the deepest use.
    const uint32_t lowest = cpu.lowestWritten(stack->address, stack->address + stack->size);
    row("stack, deepest use", double(stack->address + stack->size - lowest), "bytes", double(stack->size), "the stack");
    uint64_t flash = 0, ccm = 0, sram = 0;
    // Flash use comes from loadable segments at or above the flash base; RAM use comes from
    // sections, by address range.
    for (const sim::ElfImage::Segment& s : image.segments())
        if (s.loadAddress >= sim::EmulatorCpu::kFlashBase) flash += s.bytes.size();
    for (const sim::ElfImage::Section& s : image.sections()) {
        if (s.address >= sim::EmulatorCpu::kCcmBase && s.address < sim::EmulatorCpu::kCcmBase + sim::EmulatorCpu::kCcmSize)
            ccm += s.size;
        if (s.address >= sim::EmulatorCpu::kSramBase && s.address < sim::EmulatorCpu::kSramBase + sim::EmulatorCpu::kSramSize)
            sram += s.size;
    }
    row("flash", double(flash), "bytes", double(sim::EmulatorCpu::kFlashSize), "1 MB");
    row("CCM RAM", double(ccm), "bytes", double(sim::EmulatorCpu::kCcmSize), "64 KB");
    row("SRAM1 and SRAM2", double(sram), "bytes", double(sim::EmulatorCpu::kSramSize), "128 KB");
}

void runProbe(const sim::ElfImage& image) {
    ChipRun run(image);
    sim::Board& board = run.board;
    sim::EmulatorCpu& cpu = *run.cpu;
    LineProbe& line = run.line;
    cpu.onException([&](const sim::EmulatorCpu::ExceptionEvent& e) { line.exception(e); });
    cpu.onBusWrite([&](uint32_t a, uint32_t v, Cycles t) { line.write(a, v, t); });
    // Six graphics modes of 30 frames, then the text mode: keys typed on its console.
    const Cycles textFrom = 7 * 30 * sim::kFrameCycles;
    // The keys start 7 × 30 frames after reset.
    std::vector<sim::Ps2KeyAction> keys;
    std::string error;
    // Turns the text into PS/2 key actions for a German layout; failure ends the run.
    if (!sim::germanLayoutType("Hallo, Welt! 0123456789", keys, error)) fail(error);
    // kCycleHz / 50 cycles is passed as the third argument.
    board.ps2Keyboard().schedule(textFrom, keys, sim::kCycleHz / 50);
    // Runs two simulated seconds past the start of typing.
    board.runUntil(textFrom + 2 * sim::kCycleHz);
    if (!cpu.firmwareRunning()) fail("the probe image locked up: " + lockup(cpu));
    header("line interrupt in every mode (probe image)");
    printLines("probe", run.lines);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> files;
    // By default, 8314 frames plus one simulated second.
    Cycles duration = (8313 + 1) * sim::kFrameCycles + sim::kCycleHz;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--seconds") {
            if (i + 1 >= argc) fail("--seconds needs a value");
            char* end = nullptr;
            errno = 0;
            // strtod must consume the whole argument without a range error. !(s > 0) also rejects
            // NaN, and values above 1000 are refused.
            const double s = std::strtod(argv[++i], &end);
            if (errno || !end || *end || !(s > 0) || s > 1000)
                fail(std::string("--seconds takes a number above 0 up to 1000, not '") + argv[i] + "'");
            duration = Cycles(s * double(sim::kCycleHz));
        } else if (!arg.empty() && arg[0] == '-') {
            fail("unknown option '" + arg + "'\n" + kUsage);
        } else {
            files.push_back(argv[i]);
        }
    }
    // Exactly two images are needed, the show first.
    if (files.size() != 2) fail(std::string("needs the show's image and the probe image\n") + kUsage);
    const sim::ElfImage show = load(files[0]), probe = load(files[1]);
    // The show runs first and the probe after, each on its own board.
    runShow(show, duration);
    runProbe(probe);
    return 0;
}
