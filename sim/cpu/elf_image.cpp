#include "elf_image.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace sim {

namespace {

constexpr uint16_t kTypeExec = 2, kMachineArm = 40;
constexpr uint32_t kSegmentLoad = 1;
constexpr uint32_t kSectionSymbols = 2, kSectionNoBits = 8;
constexpr uint32_t kSectionAlloc = 2;
constexpr uint8_t kSymbolFunction = 2;

struct Reader {
    const std::vector<uint8_t>& file;
    bool ok(uint64_t offset, uint64_t size) const { return offset <= file.size() && size <= file.size() - offset; }
    uint16_t u16(uint64_t at) const { return uint16_t(file[at] | file[at + 1] << 8); }
    uint32_t u32(uint64_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
};

std::string cString(const std::vector<uint8_t>& file, uint64_t table, uint64_t tableSize, uint32_t offset) {
    if (offset >= tableSize) return {};
    const char* begin = reinterpret_cast<const char*>(file.data() + table + offset);
    return std::string(begin, strnlen(begin, tableSize - offset));
}

}  // namespace

std::optional<ElfImage> ElfImage::load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const Reader r{file};
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return std::nullopt;
    };
    if (!r.ok(0, 52) || std::memcmp(file.data(), "\x7f" "ELF", 4) != 0) return fail("not an ELF file");
    if (file[4] != 1 || file[5] != 1) return fail("not a 32-bit little-endian ELF file");
    if (r.u16(16) != kTypeExec || r.u16(18) != kMachineArm) return fail("not an ARM executable");

    ElfImage image;
    image.entry_ = r.u32(24);
    const uint32_t phoff = r.u32(28), shoff = r.u32(32);
    const uint16_t phentsize = r.u16(42), phnum = r.u16(44), shentsize = r.u16(46), shnum = r.u16(48),
                   shstrndx = r.u16(50);
    if (phnum && (phentsize < 32 || !r.ok(phoff, uint64_t(phentsize) * phnum))) return fail("bad program headers");
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t h = phoff + uint64_t(i) * phentsize;
        const uint32_t type = r.u32(h), offset = r.u32(h + 4), paddr = r.u32(h + 12), filesz = r.u32(h + 16);
        if (type != kSegmentLoad || filesz == 0) continue;
        if (!r.ok(offset, filesz)) return fail("a segment reaches past the end of the file");
        if (uint64_t(paddr) + filesz > UINT32_MAX + 1ull) return fail("a segment reaches past 4 GB");
        image.segments_.push_back({paddr, std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + filesz)});
    }
    if (image.segments_.empty()) return fail("no loadable bytes");

    if (shnum && (shentsize < 40 || !r.ok(shoff, uint64_t(shentsize) * shnum) || shstrndx >= shnum))
        return fail("bad section headers");
    auto header = [&](uint32_t i) { return shoff + uint64_t(i) * shentsize; };
    uint64_t names = 0, namesSize = 0;
    if (shnum) {
        names = r.u32(header(shstrndx) + 16);
        namesSize = r.u32(header(shstrndx) + 20);
        if (!r.ok(names, namesSize)) return fail("bad section names");
    }
    for (uint16_t i = 0; i < shnum; ++i) {
        const uint64_t h = header(i);
        const uint32_t type = r.u32(h + 4), flags = r.u32(h + 8), addr = r.u32(h + 12), offset = r.u32(h + 16),
                       size = r.u32(h + 20), link = r.u32(h + 24), entsize = r.u32(h + 36);
        if (flags & kSectionAlloc) image.sections_.push_back({cString(file, names, namesSize, r.u32(h)), addr, size});
        if (type != kSectionSymbols) continue;
        if (entsize < 16 || link >= shnum || !r.ok(offset, size)) return fail("bad symbol table");
        const uint64_t strings = r.u32(header(link) + 16), stringsSize = r.u32(header(link) + 20);
        if (r.u32(header(link) + 4) == kSectionNoBits || !r.ok(strings, stringsSize)) return fail("bad symbol names");
        for (uint64_t s = offset; s + entsize <= uint64_t(offset) + size; s += entsize) {
            std::string name = cString(file, strings, stringsSize, r.u32(s));
            if (!name.empty())
                image.symbols_.push_back({std::move(name), r.u32(s + 4), r.u32(s + 8), (file[s + 12] & 0xF) == kSymbolFunction});
        }
    }
    return image;
}

const ElfImage::Section* ElfImage::section(const std::string& name) const {
    for (const Section& s : sections_)
        if (s.name == name) return &s;
    return nullptr;
}

const ElfImage::Symbol* ElfImage::symbol(const std::string& name) const {
    for (const Symbol& s : symbols_)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace sim
