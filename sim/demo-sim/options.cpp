/*
 * Turns the command line into Options and refuses, through usageError with exit code 2, anything
 * it cannot run. Values are read strictly by small hand-written parsers, and each output path is
 * checked for writability as it is met. Checks that depend on several options run after the loop.
 * Times become cycles rounded to the nearest cycle; typings and presses are sorted by time and
 * must neither overlap nor start past the end. Last, no two files may be the same, and no file may
 * land among the frames --png writes.
 */
#include "options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "devices/button.h"
#include "devices/german_layout.h"
#include "output_file.h"
#include "printable.h"
#include "video_encoder.h"

namespace demosim {

namespace {

const char kUsage[] =
    "usage: demo-sim [--frames N | --seconds S] [--no-crystal] [--button-at T[:B]]...\n"
    "                [--keys TIME:TEXT]... [--png DIR [--png-stride N]] [--still T:FILE]...\n"
    "                [--video FILE] [--wav FILE] [--timing] [--no-codec] [--codec-bad-register REG]\n"
    "                [--elf FILE]\n"
    "Times are seconds of simulated time after reset, as decimal numbers (0.25, 21).\n"
    "  --frames N        run N video frames of simulated time (530 x 5338 cycles each)\n"
    "  --seconds S       run S seconds of simulated time\n"
    "                    (default: the whole show, 8313 frames after the first frame\n"
    "                    interrupt, and about a second more: 141.0 s)\n"
    "  --no-crystal      the 8 MHz crystal does not start\n"
    "  --button-at T[:B] press the user button (PA0) at T for 0.1 s; with :B its contact\n"
    "                    bounces B times (B + 1 rising edges, 0.5 ms apart); may be given\n"
    "                    more than once, each press after the one before has ended\n"
    "  --keys TIME:TEXT  type TEXT (UTF-8, German layout) on the PS/2 keyboard from TIME\n"
    "                    on; may be given more than once\n"
    "  --png DIR         write the monitor's pictures to DIR/frame_NNNNNN.png (328 x 480\n"
    "                    samples as the monitor takes them)\n"
    "  --png-stride N    with --png: every N-th frame only (default 1)\n"
    "  --still T:FILE    write the first picture that starts at or after T to FILE as a\n"
    "                    640 x 480 PNG (4:3, as a monitor shows it); may be given more than once\n"
    "  --video FILE      write the pictures (960 x 720, 4:3, at the monitor's 59.38 Hz)\n"
    "                    with the sound as an MP4 file; needs ffmpeg\n"
    "  --wav FILE        write the sound sent to the codec as a 16-bit stereo WAV file\n"
    "  --timing          print the video timing the monitor measured\n"
    "  --no-codec        no codec answers on the control bus\n"
    "  --codec-bad-register REG\n"
    "                    codec register REG reads back wrong; REG in decimal (0 to 52)\n"
    "                    or in hex with 0x (0x00 to 0x34)\n"
    "  --elf FILE        run the chip image FILE (the target build's demo.elf) instruction\n"
    "                    by instruction, with its cycles estimated, instead of the firmware\n"
    "                    built into this program; a regular file of at most 64 MB whose\n"
    "                    loadable bytes all lie in flash\n"
    "Files (the stills and the --png frames too) are written under a temporary name and\n"
    "renamed when the run has ended; a named pipe or device is written directly. A refused\n"
    "run, or one ended by SIGINT, SIGTERM or SIGHUP, leaves existing files as they were and\n"
    "no temporary (a signal ignored when the run starts, as under nohup, stays ignored).\n"
    "No output may name the image or another output (a device such as /dev/null may be\n"
    "given twice). A progress line goes to standard error when it is a terminal.\n"
    "Exit codes: 0 the run ended; 1 an output or the summary could not be written; 2 a bad\n"
    "argument (nothing is run); 3 the chip image's core locked up (why and where on\n"
    "standard error).\n";

// Seconds accepted, below this.
constexpr uint64_t kMaxSeconds = 10000000;

// A decimal number of seconds ("21", "0.25", ".5") to the nearest cycle; false if it is not one.
bool parseTime(const std::string& text, Cycles& out) {
    size_t i = 0;
    uint64_t whole = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Checked per digit, so the whole part stops before it can overflow: "10000000" fails at
        // its last digit, while leading zeros ("007") are fine.
        whole = whole * 10 + uint64_t(text[i++] - '0');
        digits = true;
        if (whole >= kMaxSeconds) return false;
    }
    // The fraction in units of 10^-18 s, enough for whole cycles.
    uint64_t fraction = 0, scale = 100000000000000000ull;
    // Digit k after the point weighs 10^(18-k). After 18 digits scale reaches 0, so any further
    // digits are accepted but add nothing.
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            fraction += uint64_t(text[i++] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    // At least one digit on either side of the point and nothing after it: "5.", ".5" and "0"
    // pass, while "." and "1e3" fail.
    if (!digits || i != text.size()) return false;
    // With 0.25 the fraction is 2.5e17, a quarter of 10^18. Multiplied by the clock rate, plus
    // half of 10^18, then divided by 10^18, it gives a quarter second rounded to the nearest
    // cycle; the 128-bit product keeps this from overflowing.
    const unsigned __int128 cycles =
        (unsigned __int128)fraction * sim::kCycleHz + 500000000000000000ull;  // rounded
    out = whole * sim::kCycleHz + Cycles(cycles / 1000000000000000000ull);
    return true;
}

Cycles timeOption(const std::string& option, const std::string& text) {
    Cycles at;
    // The minus sign is caught first only for a clearer message; parseTime would reject it anyway.
    if (!text.empty() && text[0] == '-')
        usageError(option + " takes a time from 0 on, not the negative '" + text + "'");
    if (!parseTime(text, at))
        usageError("bad time for " + option + ": '" + text + "' (seconds as a decimal number below 10000000)");
    return at;
}

bool parseWhole(const std::string& text, uint64_t limit, uint64_t& out) {
    // At most 19 digits always fit in 64 bits, so only the limit check remains; an empty text
    // fails.
    if (text.empty() || text.size() > 19) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + uint64_t(c - '0');
    }
    return out <= limit;
}

// A register number in decimal or, with 0x, in hex; -1 if it is neither.
long parseRegister(const std::string& text) {
    // It needs three characters, so "0x" alone is read as decimal and fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // Eight characters bound the value at 99999999 or 0xFFFFFF, well inside long; the caller
    // checks the range.
    if (text.empty() || text.size() > 8) return -1;
    long v = 0;
    for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return -1;
        v = v * (hex ? 16 : 10) + d;
    }
    return v;
}

std::string secondsText(Cycles c) {
    char text[32];
    // %.6g keeps messages short: 0.25 prints as 0.25, and 141 as 141.
    std::snprintf(text, sizeof text, "%.6g", double(c) / double(sim::kCycleHz));
    return text;
}

void checkFile(const std::string& option, const std::string& path) {
    std::string error;
    if (path.empty()) usageError(option + " needs a file name");
    if (!sim::checkWritable(path, error)) usageError(option + ": " + error);
}

// The folder for --png: it exists and takes files, or it can be made (the nearest folder
// that exists takes new entries).
void checkFolder(const std::string& dir) {
    struct stat st;
    std::string path = dir;
    auto fail = [&](const std::string& what, int error) {
        usageError("--png: cannot use the folder '" + dir + "': " + what + std::strerror(error));
    };
    // An existing path must be a folder the user can write to and enter.
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) fail("", ENOTDIR);
        if (access(path.c_str(), W_OK | X_OK) != 0) fail("", errno);
        return;
    }
    // Any stat failure other than a missing path is final, such as a component that is a file or
    // one without permission.
    if (errno != ENOENT) fail("", errno);
    // Up to the nearest part of the path that exists.
    for (;;) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        // Trailing slashes are stripped, then one component is dropped: "out/a/b/" tries "out/a",
        // then "out"; a bare name yields ".", and "/x" yields "/".
        const size_t slash = path.find_last_of('/');
        path = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if (stat(path.c_str(), &st) == 0) break;
        if (errno != ENOENT) fail("'" + path + "': ", errno);
    }
    // The existing ancestor must itself be a folder that takes new entries, or create_directories
    // would fail later.
    if (!S_ISDIR(st.st_mode)) fail("'" + path + "': ", ENOTDIR);
    if (access(path.c_str(), W_OK | X_OK) != 0) fail("'" + path + "': ", errno);
}

Typing parseKeys(const std::string& value) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) usageError("--keys takes TIME:TEXT, not '" + value + "'");
    Typing typing;
    // The time text is kept for messages, which quote it as given.
    typing.time = value.substr(0, colon);
    if (!typing.time.empty() && typing.time[0] == '-')
        usageError("--keys takes a time from 0 on, not the negative '" + typing.time + "'");
    // Uses parseTime directly, unlike the other options, so its message carries no range hint.
    if (!parseTime(typing.time, typing.at)) usageError("bad time for --keys: '" + typing.time + "'");
    std::string error;
    // Everything after the first colon is the text, colons included. It becomes key actions now,
    // so an untypable character refuses the run.
    if (!sim::germanLayoutType(value.substr(colon + 1), typing.actions, error)) usageError("--keys: " + error);
    return typing;
}

Press parsePress(const std::string& value) {
    const size_t colon = value.find(':');
    Press press;
    // With no colon, substr up to npos takes the whole value as the time.
    press.time = value.substr(0, colon);
    press.at = timeOption("--button-at", press.time);
    press.bounces = 0;
    if (colon != std::string::npos) {
        uint64_t b;
        if (!parseWhole(value.substr(colon + 1), kMaxBounces, b))
            usageError("--button-at takes T or T:BOUNCES with BOUNCES a whole number from 0 to " +
                       std::to_string(kMaxBounces) + ", not '" + value + "'");
        press.bounces = int(b);
    }
    return press;
}

Still parseStill(const std::string& value) {
    const size_t colon = value.find(':');
    if (colon == std::string::npos) usageError("--still takes T:FILE, not '" + value + "'");
    Still still;
    still.time = value.substr(0, colon);
    still.at = timeOption("--still", still.time);
    // The path is everything after the first colon, so file names may contain colons.
    still.path = value.substr(colon + 1);
    checkFile("--still", still.path);
    return still;
}

// Whether `name` is one that --png writes, "frame_NNNNNN.png" of an index the stride keeps.
bool isFrameName(const std::string& name, uint64_t stride) {
    const std::string prefix = "frame_", suffix = ".png";
    // At least six digits must stand between the prefix and the suffix.
    if (name.size() < prefix.size() + 6 + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    uint64_t index;
    if (!parseWhole(digits, UINT64_MAX, index)) return false;
    char exact[sim::kFrameNameBytes];
    // The index is formatted again and compared, so only the exact spelling frameName gives
    // counts; other zero padding is not a frame.
    sim::frameName(index, exact);
    // With stride 3, frame_000003.png matches and frame_000004.png does not.
    return name == exact && index % stride == 0;
}

// The path with every symbolic link resolved; empty when it does not resolve.
std::string realPath(const std::string& path) {
    // POSIX realpath with a null buffer allocates the result, which is freed here with free; a
    // missing path gives null and so an empty string.
    char* full = realpath(path.c_str(), nullptr);
    const std::string out = full ? full : "";
    std::free(full);
    return out;
}

// Where a file lies after all symbolic links: its folder and its name there.
std::pair<std::string, std::string> placeOf(const std::string& path) {
    std::string full = realPath(path);
    // A file not yet made is placed through its resolved folder plus its own name.
    if (full.empty()) {
        const size_t slash = path.find_last_of('/');
        full = realPath(sim::folderOf(path)) + "/" + path.substr(slash == std::string::npos ? 0 : slash + 1);
    }
    const size_t slash = full.find_last_of('/');
    // A file directly in the root has its slash at index 0, so its folder is "/".
    return {slash == 0 ? "/" : full.substr(0, slash), full.substr(slash + 1)};
}

// No output names an input, another output or a frame that --png writes.
void checkDistinct(const Options& o) {
    struct File {
        std::string what;
        std::string path;
    };
    std::vector<File> files;  // the one input and the outputs
    if (!o.elfPath.empty()) files.push_back({"--elf " + o.elfPath, o.elfPath});
    if (!o.wavPath.empty()) files.push_back({"--wav " + o.wavPath, o.wavPath});
    if (!o.videoPath.empty()) files.push_back({"--video " + o.videoPath, o.videoPath});
    for (const Still& s : o.stills) files.push_back({"--still " + s.time + ":" + s.path, s.path});
    // Only paths for which identify succeeds are compared; the others skip the clash test.
    std::vector<sim::FileIdentity> ids(files.size());
    std::vector<bool> known(files.size());
    for (size_t i = 0; i < files.size(); ++i) known[i] = sim::identify(files[i].path, ids[i]);
    // Each pair is compared once, and the later option is named first in the message.
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (known[i] && known[j] && sim::clashes(ids[i], ids[j]))
                usageError(files[i].what + " names the same file as " + files[j].what);
    if (o.pngDir.empty()) return;
    const std::string frames = realPath(o.pngDir);  // a folder still to be made holds nothing yet
    if (frames.empty()) return;
    for (const File& f : files) {
        const auto [folder, name] = placeOf(f.path);
        // Frames are matched by resolved folder and name, so a link or a path through .. into the
        // folder still counts.
        if (folder == frames && isFrameName(name, o.pngStride))
            usageError(f.what + " names a frame that --png " + o.pngDir + " writes");
    }
}

}  // namespace

Cycles Press::release() const {
    // A press lasts the default hold, or longer when its bounces need more: B bounces span 2B + 1
    // steps, for example 5 steps for B = 2.
    return at + std::max(sim::UserButton::kDefaultHold, Cycles(2 * bounces + 1) * sim::UserButton::kBounceStep);
}

void usageError(const std::string& message) {
    std::fprintf(stderr, "demo-sim: %s\n(demo-sim --help lists the options)\n", sim::printable(message).c_str());
    // Never returns: timeOption and the other callers go on as though the value were good.
    std::exit(2);
}

Options parseArguments(int argc, char** argv) {
    Options o;
    bool durationGiven = false, strideGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Consumes the next argument, moving i past it, or refuses when none is left.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        // Repeats are found by the field already being nonempty; an empty value passes here, and
        // --png, --video and --wav then refuse it themselves.
        auto once = [&](const std::string& current) {
            if (!current.empty()) usageError("give " + arg + " once");
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else if (arg == "--frames" || arg == "--seconds") {
            if (durationGiven) usageError("give --frames or --seconds once");
            const std::string text = value();
            if (arg == "--frames") {
                uint64_t n;
                // The frame limit keeps N times kFrameCycles below kMaxSeconds of cycles, so the
                // product cannot overflow.
                if (!parseWhole(text, kMaxSeconds * sim::kCycleHz / sim::kFrameCycles, n))
                    usageError("--frames takes a whole number of frames, not '" + text + "'");
                o.duration = n * sim::kFrameCycles;
            } else {
                o.duration = timeOption("--seconds", text);
            }
            durationGiven = true;
        } else if (arg == "--no-crystal") {
            o.board.crystal = false;
        } else if (arg == "--button-at") {
            o.presses.push_back(parsePress(value()));
        } else if (arg == "--keys") {
            o.typings.push_back(parseKeys(value()));
        } else if (arg == "--png") {
            once(o.pngDir);
            o.pngDir = value();
            if (o.pngDir.empty()) usageError("--png needs a directory");
        } else if (arg == "--png-stride") {
            const std::string text = value();
            // parseWhole bounds the stride at UINT32_MAX; zero is refused separately, since
            // isFrameName takes the remainder by it.
            if (!parseWhole(text, UINT32_MAX, o.pngStride) || o.pngStride < 1)
                usageError("--png-stride takes a whole number of frames from 1: '" + text + "'");
            strideGiven = true;
        } else if (arg == "--still") {
            o.stills.push_back(parseStill(value()));
        } else if (arg == "--video") {
            once(o.videoPath);
            o.videoPath = value();
            checkFile("--video", o.videoPath);
        } else if (arg == "--wav") {
            once(o.wavPath);
            o.wavPath = value();
            checkFile("--wav", o.wavPath);
        } else if (arg == "--timing") {
            o.timing = true;
        } else if (arg == "--elf") {
            once(o.elfPath);
            o.elfPath = value();
            std::string error;
            // The image is loaded during parsing, so a bad file refuses the run before anything is
            // opened.
            o.image = sim::ElfImage::load(o.elfPath, error);
            if (!o.image) usageError("--elf: " + error);
        } else if (arg == "--no-codec") {
            o.board.codecPresent = false;
        } else if (arg == "--codec-bad-register") {
            const std::string text = value();
            const long reg = parseRegister(text);
            // 0x34 is 52, the highest register the option accepts.
            if (reg < 0 || reg > 0x34)
                usageError("bad register for --codec-bad-register: '" + text +
                           "' (decimal 0 to 52, or hex 0x00 to 0x34)");
            o.board.codecBadRegister = int(reg);
        } else {
            usageError("unknown argument '" + arg + "'");
        }
    }

    // These checks wait for the end of the loop because they depend on options given in any order.
    if (strideGiven && o.pngDir.empty()) usageError("--png-stride needs --png");
    if (!o.pngDir.empty()) checkFolder(o.pngDir);
    if (!o.videoPath.empty()) {
        struct stat st;
        // A path that does not exist yet passes; an existing one must be a regular file.
        if (stat(o.videoPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            usageError("--video: '" + o.videoPath + "' is not a regular file; an MP4 file needs one");
        if (sim::VideoEncoder::findFfmpeg().empty()) usageError("--video needs ffmpeg, which is not on PATH");
    }

    // Each typing and press starts within the run, after the one before has ended.
    std::stable_sort(o.typings.begin(), o.typings.end(), [](const Typing& a, const Typing& b) { return a.at < b.at; });
    // stable_sort keeps command-line order among equal times, so of two typings at one time, the
    // second is the one refused.
    for (size_t i = 0; i < o.typings.size(); ++i) {
        const Typing& t = o.typings[i];
        if (t.at >= o.duration) usageError("--keys at " + t.time + " s starts after the end of the run");
        if (i > 0) {
            const Typing& before = o.typings[i - 1];
            // A typing lasts one kKeyActionCycles per action, so the next one may begin exactly
            // when the previous one ends.
            if (t.at < before.at + before.actions.size() * kKeyActionCycles)
                usageError("--keys at " + t.time + " s starts while the typing from " + before.time +
                           " s is still going on");
        }
    }
    std::stable_sort(o.presses.begin(), o.presses.end(), [](const Press& a, const Press& b) { return a.at < b.at; });
    for (size_t i = 0; i < o.presses.size(); ++i) {
        const Press& p = o.presses[i];
        if (p.at >= o.duration)
            usageError("--button-at " + p.time + " s is past the end of the run (" + secondsText(o.duration) + " s)");
        // Presses must start strictly after the previous release: equal times are refused, unlike
        // typings.
        if (i > 0 && p.at <= o.presses[i - 1].release())
            usageError("--button-at " + p.time + " s overlaps the press at " + o.presses[i - 1].time +
                       " s, which lasts until " + secondsText(o.presses[i - 1].release()) + " s");
    }
    for (const Still& s : o.stills)
        if (s.at >= o.duration)
            usageError("--still at " + s.time + " s is past the end of the run (" + secondsText(o.duration) + " s)");

    // Comes last because it needs every path, the stride and the png folder.
    checkDistinct(o);
    return o;
}

}  // namespace demosim
