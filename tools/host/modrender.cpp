// Runs the firmware's module player on a module file and writes what it renders as a WAV
// file: 16-bit stereo at the board's I2S frame rate.
//
//   modrender [--seconds S] MODULE OUT.wav
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "soundengine/audio_render.h"
#include "synths/modplayer/modplayer.h"

namespace {

constexpr uint32_t kFrameRate = 34555;          // 115 MHz / (256 x 13)
constexpr uint32_t kMaxModuleBytes = 1u << 20;  // the chip's flash
constexpr double kMaxSeconds = 3600.0;

int usage(const char* message) {
    std::fprintf(stderr, "modrender: %s\nusage: modrender [--seconds S] MODULE OUT.wav\n", message);
    return 2;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 120.0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--seconds") {
            if (i + 1 >= argc) return usage("--seconds needs a value");
            char* end = nullptr;
            errno = 0;
            seconds = std::strtod(argv[++i], &end);
            if (errno != 0 || end == argv[i] || *end != '\0' || !(seconds > 0.0) || seconds > kMaxSeconds)
                return usage("--seconds takes a number above 0 and at most 3600");
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usage(("unknown option " + arg).c_str());
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return usage("expected a module file and an output file");

    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "modrender: cannot read %s: %s\n", files[0].c_str(), std::strerror(errno));
        return 2;
    }
    std::vector<char> module;
    char chunk[65536];
    while (in.read(chunk, sizeof(chunk)) || in.gcount() > 0) {
        module.insert(module.end(), chunk, chunk + in.gcount());
        if (module.size() > kMaxModuleBytes) {
            std::fprintf(stderr, "modrender: %s is larger than %u bytes, more than the firmware can hold\n",
                         files[0].c_str(), kMaxModuleBytes);
            return 2;
        }
    }
    if (in.bad()) {
        std::fprintf(stderr, "modrender: cannot read %s\n", files[0].c_str());
        return 2;
    }
    if (module.empty()) {
        std::fprintf(stderr, "modrender: %s is empty\n", files[0].c_str());
        return 2;
    }

    modplayerInit();
    modplayerLoadModule(module.data(), (uint32_t)module.size());

    const uint32_t frames = (uint32_t)(seconds * kFrameRate);
    std::vector<int16_t> pcm(2 * (size_t)frames);
    for (size_t at = 0; at < pcm.size(); at += 512) {
        const size_t n = pcm.size() - at < 512 ? pcm.size() - at : 512;
        audioRender(pcm.data() + at, (uint32_t)n);
    }

    std::vector<uint8_t> wav;
    const uint32_t dataBytes = (uint32_t)(pcm.size() * 2);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    put32(wav, 36 + dataBytes);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16);
    put16(wav, 1);  // PCM
    put16(wav, 2);
    put32(wav, kFrameRate);
    put32(wav, kFrameRate * 4);
    put16(wav, 4);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, dataBytes);
    for (int16_t v : pcm) put16(wav, (uint16_t)v);

    std::FILE* out = std::fopen(files[1].c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "modrender: cannot write %s: %s\n", files[1].c_str(), std::strerror(errno));
        return 1;
    }
    const bool ok = std::fwrite(wav.data(), 1, wav.size(), out) == wav.size();
    if (std::fclose(out) != 0 || !ok) {
        std::fprintf(stderr, "modrender: writing %s failed\n", files[1].c_str());
        return 1;
    }
    return 0;
}
