// The probe image on the chip: every video mode with the test picture against the native
// firmware in that mode, then the text mode as a console showing the keys typed.
#include <cstring>

#include "chip_fixture.h"
#include "devices/german_layout.h"
#include "devices/ps2_keyboard.h"
#include "effects/fixedfont.h"
#include "effects/tests.h"
#include "firmware_reset.h"
#include "font_glyphs.h"
#include "system/system_stm32f4xx.h"
#include "video/video.h"

using namespace chiptest;

namespace {

// Frames from this long after a mode switch show the mode settled.
constexpr Cycles kSettle = 3 * sim::kFrameCycles;
// How far the vsync handler's delay to its reset of TIM1's counter varies on the chip (as in
// the show's timing test): under two monitor pixels.
constexpr Cycles kResetJitter = 2 * sim::Monitor::kPixelCycles - 1;

// The modes with where their lines' pixels start (counts of the line timer) and how many.
struct ModeCase {
    const char* name;
    e_videoMode mode;
    Cycles firstPixel;
    int width;
};
constexpr ModeCase kModes[] = {{"280x200x8D", V280x200x8D, 1213, 280},  {"280x200x8VD", V280x200x8VD, 1213, 280},
                               {"320x240x8", V320x240x8, 974, 320},     {"320x240x8V", V320x240x8V, 974, 320},
                               {"280x400x8", V280x400x8, 1213, 280},    {"280x400x8V", V280x400x8V, 1213, 280}};
// The blanking interrupt's handler on the chip clears the port at most this long after the
// native one.
constexpr Cycles kBlankingDelay = 3 * sim::Monitor::kPixelCycles - 1;

// The native firmware on a board of its own: a mode set up as the probe does it, and the
// frame the monitor shows once it has settled.
sim::Monitor::Frame nativeFrame(e_videoMode mode, const char* textPlane = nullptr, const char* textFx = nullptr) {
    firmwareReset();
    sim::Board board;
    sim::connectFirmware(board);
    SystemInit();
    std::vector<sim::Monitor::Frame> frames;
    recordFrames(board.monitor(), frames);
    videoInit();
    videoMode(mode);
    t_videoInstance& v = videoInstance;
    if (textPlane) {
        std::memcpy(tram, textPlane, kVideoTextCells);
        std::memcpy(tram_fx, textFx, kVideoTextCells);
        v.textCursor = kVideoTextCells;  // no cell shows the cursor
    } else {
        drawTestGraphic(v.vramTarget);
        if (v.doubleBuffer) std::memcpy(vram + v.singleVramSize, vram, v.singleVramSize);
    }
    for (int guard = 0; frames.size() < 5 && guard < 5000; ++guard) board.runFor(5338);
    EXPECT_GE(frames.size(), 5u) << "no native frames in mode " << int(mode);
    return frames.empty() ? sim::Monitor::Frame{} : frames.back();
}

// The native timing but for the vsync handler's jitter, the blanking delay and the first
// pixel as sameFirstPixel allows.
::testing::AssertionResult sameTimingAsNative(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native) {
    TimingSlack slack;
    slack.linePeriod = kResetJitter;
    slack.lastPixelEnd = kBlankingDelay;
    slack.anyFirstPixel = true;
    if (::testing::AssertionResult timing = sameTiming(chip.timing, native.timing, slack); !timing) return timing;
    return sameFirstPixel(chip, native);
}

// The same picture but for row 0 one column off and the last pixel held on after each line.
::testing::AssertionResult samePictureHeld(const sim::Monitor::Frame& chip, const sim::Monitor::Frame& native,
                                           const ModeCase& m) {
    const int last = sim::Monitor::columnAt(m.firstPixel) + m.width - 1;
    for (int y = 1; y < sim::Monitor::kHeight; ++y)
        for (int x = 0; x < sim::Monitor::kWidth; ++x) {
            if (chip.bwAt(x, y) != native.bwAt(x, y))
                return ::testing::AssertionFailure() << "the black-and-white switch at " << x << ", " << y;
            if (chip.at(x, y) != native.at(x, y) && !heldLastPixel(chip, native, x, y, last))
                return ::testing::AssertionFailure() << "pixel " << x << " of row " << y << ": " << int(chip.at(x, y))
                                                     << " for " << int(native.at(x, y));
        }
    if (rowZeroWithinAColumn(chip, native, last)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "picture row 0 differs";
}

class ChipProbe : public ::testing::Test {
protected:
    // The probe's run: the frames, the time of each videoMode call with its mode, the text
    // planes and the picture after the keys.
    struct Run {
        std::vector<sim::Monitor::Frame> frames;
        std::vector<std::pair<Cycles, int>> modeCalls;
        std::string tram, tramFx;
        sim::Monitor::Frame text;
        bool running = false;
        ::testing::AssertionResult ramOutsideSections = ::testing::AssertionSuccess();
    };
    static constexpr const char* kTyped = "a@";

    static void SetUpTestSuite() {
        run_ = new Run;
        std::string error;
        std::optional<sim::ElfImage> image = sim::ElfImage::load(DEMO_PROBE_ELF, error);
        if (!image) {
            error_ = new std::string("cannot read the probe image " DEMO_PROBE_ELF ": " + error);
            return;
        }
        const sim::ElfImage::Symbol *modeFn = image->symbol("_Z9videoMode11e_videoMode"), *tram = image->symbol("tram"),
                                    *tramFx = image->symbol("tram_fx");
        if (!modeFn || !tram || !tramFx) {
            error_ = new std::string("the probe image lacks videoMode, tram or tram_fx");
            return;
        }
        ChipBoard chip(*image);
        Run& r = *run_;
        chip.cpu->atAddress(modeFn->address(),
                            [&](Cycles t) { r.modeCalls.emplace_back(t, int(chip.cpu->coreRegister(0) & 0xFF)); });
        recordFrames(chip.board.monitor(), r.frames);
        auto inTextMode = [&r] { return !r.modeCalls.empty() && r.modeCalls.back().second == VT40x30; };
        for (int i = 0; i < 500 && !inTextMode(); ++i) chip.board.runFor(10 * kMs);
        if (!inTextMode()) {
            error_ = new std::string("the probe never switched to the text mode");
            return;
        }
        std::vector<sim::Ps2KeyAction> actions;
        if (!sim::germanLayoutType(kTyped, actions, error)) {
            error_ = new std::string(error);
            return;
        }
        chip.board.ps2Keyboard().schedule(chip.board.now() + 30 * kMs, actions, 5 * kMs);
        chip.board.runFor(35 * kMs);
        while (!chip.board.ps2Keyboard().idle()) chip.board.runFor(kMs);
        chip.board.runFor(60 * kMs);
        r.running = chip.board.firmwareRunning();
        r.ramOutsideSections = ramOutsideSectionsUnwritten(*image, *chip.cpu);
        r.text = r.frames.back();
        r.tram.resize(kVideoTextCells);
        r.tramFx.resize(kVideoTextCells);
        chip.cpu->readMemory(tram->address(), r.tram.data(), kVideoTextCells);
        chip.cpu->readMemory(tramFx->address(), r.tramFx.data(), kVideoTextCells);
    }
    static void TearDownTestSuite() {
        delete run_;
        delete error_;
        run_ = nullptr;
        error_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(error_, nullptr) << *error_; }

    // The text of row r of the chip's text plane, up to its first code 0.
    static std::string row(int r) {
        std::string s;
        for (int c = 0; c < 40 && run_->tram[size_t(r * 40 + c)]; ++c) s += run_->tram[size_t(r * 40 + c)];
        return s;
    }
    static std::vector<int> attributes(int r, int n) {
        return std::vector<int>(run_->tramFx.begin() + r * 40, run_->tramFx.begin() + r * 40 + n);
    }

    static Run* run_;
    static std::string* error_;
};

ChipProbe::Run* ChipProbe::run_ = nullptr;
std::string* ChipProbe::error_ = nullptr;

}  // namespace

// In each mode's frames, once settled, the timing and the picture are the native firmware's
// in that mode (but for the vsync handler's jitter and picture row 0, as in the show).
TEST_F(ChipProbe, EveryModeShowsTheTestPictureAsTheNativeFirmware) {
    EXPECT_TRUE(run_->running);
    const std::vector<std::pair<Cycles, int>>& calls = run_->modeCalls;
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.name);
        // The probe's call for this mode, and the call after it.
        size_t k = 0;
        while (k < calls.size() && calls[k].second != m.mode) ++k;
        ASSERT_LT(k + 1, calls.size()) << "the probe did not show the mode";
        const Cycles from = calls[k].first + kSettle, to = calls[k + 1].first;
        const sim::Monitor::Frame native = nativeFrame(m.mode);
        int checked = 0;
        for (const sim::Monitor::Frame& f : run_->frames) {
            if (f.start < from || f.start + sim::kFrameCycles > to) continue;
            SCOPED_TRACE("frame " + std::to_string(f.index));
            const ::testing::AssertionResult timing = sameTimingAsNative(f, native);
            const ::testing::AssertionResult picture = samePictureHeld(f, native, m);
            if (!picture) {
                savePicture(f, std::string("probe_") + m.name + "_chip");
                savePicture(native, std::string("probe_") + m.name + "_native");
            }
            ASSERT_TRUE(timing);
            ASSERT_TRUE(picture);
            ++checked;
        }
        EXPECT_GE(checked, 20) << "of the mode's 30 frames";
    }
    // Drawing the picture in every mode and the text wrote nothing outside the sections.
    EXPECT_TRUE(run_->ramOutsideSections);
}

// The text mode: the probe's line and one line per key event as the keyboard parser shows
// them, the monitor's text row in the glyphs of the font bitmap, and the whole screen as the
// native firmware shows the same text planes.
TEST_F(ChipProbe, TheTextConsoleShowsItsLineAndTheKeysTyped) {
    EXPECT_TRUE(run_->running);
    EXPECT_EQ(row(0), "PROBE: THE TEXT MODE");
    // 'a', then AltGr + q for '@' (German layout), in scan code set 2.
    const char* expected[] = {"Keydown: 1c", "Keyup:   1c", "Keydown: e0 11", "Keydown: 15", "Keyup:   15",
                              "Keyup:   e0 11"};
    for (int r = 0; r < 6; ++r) EXPECT_EQ(row(r + 1), expected[r]) << "row " << r + 1;
    EXPECT_EQ(row(7), "");
    EXPECT_EQ(attributes(0, 20), std::vector<int>(20, 7));
    auto runs = [](std::initializer_list<std::pair<int, int>> spans) {
        std::vector<int> out;
        for (auto [fx, n] : spans) out.insert(out.end(), size_t(n), fx);
        return out;
    };
    EXPECT_EQ(attributes(1, 11), runs({{11, 9}, {14, 2}}));
    EXPECT_EQ(attributes(2, 11), runs({{12, 9}, {14, 2}}));
    EXPECT_EQ(attributes(3, 14), runs({{11, 9}, {13, 3}, {14, 2}}));

    // The probe's line on the monitor: each cell the glyph's pixels in colour 7 (light grey,
    // the byte 0xAD), 16 lines a row, from window column 1 (count 974); line 0 may be a
    // column off and is left out.
    const sim::Monitor::Frame& f = run_->text;
    const int x0 = sim::Monitor::columnAt(974);
    const std::string line = "PROBE: THE TEXT MODE";
    for (int col = 0; col < 40; ++col) {
        const uint8_t code = col < int(line.size()) ? uint8_t(line[size_t(col)]) : 0;
        for (int r = 1; r < 16; ++r)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(f.at(x0 + col * 8 + x, r), uint8_t(glyphPixel(code, x, r) & 0xAD))
                    << "cell " << col << ", glyph line " << r << ", pixel " << x;
    }

    // The whole screen against the native text mode with the same planes (no cursor there):
    // equal but for the cursor's cell, row 7's first, which shows blank or the cursor.
    const sim::Monitor::Frame native = nativeFrame(VT40x30, run_->tram.data(), run_->tramFx.data());
    EXPECT_TRUE(sameTimingAsNative(f, native));
    const int cursorX = x0, cursorY = 7 * 16;
    uint8_t cursor = f.at(cursorX, cursorY + 1);
    EXPECT_TRUE(cursor == 0 || cursor == 255);
    for (int y = 1; y < sim::Monitor::kHeight; ++y)
        for (int x = 0; x < sim::Monitor::kWidth; ++x) {
            if (x >= cursorX && x < cursorX + 8 && y >= cursorY && y < cursorY + 16) {
                ASSERT_EQ(f.at(x, y), cursor) << "the cursor's cell at " << x << ", " << y;
                continue;
            }
            ASSERT_EQ(f.at(x, y), native.at(x, y)) << "pixel " << x << " of line " << y;
            ASSERT_EQ(f.bwAt(x, y), native.bwAt(x, y)) << "pixel " << x << " of line " << y;
        }
    EXPECT_NE(rowShift(f, native, 0), 2) << "line 0";
}
