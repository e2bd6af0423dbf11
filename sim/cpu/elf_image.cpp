/*
 * Loads a firmware ELF file into its loadable segments, allocated sections and named symbols.
 * readFile reads the whole regular file under a size cap. load checks that the header describes a
 * 32-bit little-endian ARM executable, then copies each PT_LOAD segment's file bytes at its
 * physical address, refusing segments outside flash or overlapping another. It then walks the
 * section headers for allocated sections and symbol tables. Offsets and sizes read from the file
 * are checked with Reader::ok before the bytes they name are read. section and symbol scan
 * linearly and return the first entry with the name.
 */
#include "elf_image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "stm32f4xx.h"

namespace sim {

namespace {

// Standard ELF values: ET_EXEC, EM_ARM, PT_LOAD, SHT_SYMTAB, SHT_NOBITS, SHF_ALLOC and STT_FUNC.
constexpr uint16_t kTypeExec = 2, kMachineArm = 40;
constexpr uint32_t kSegmentLoad = 1;
constexpr uint32_t kSectionSymbols = 2, kSectionNoBits = 8;
constexpr uint32_t kSectionAlloc = 2;
constexpr uint8_t kSymbolFunction = 2;
constexpr uint32_t kFlashBase = FLASH_BASE, kFlashSize = FLASH_SIZE;

struct Reader {
    const std::vector<uint8_t>& file;
    // The test is written as size <= file.size() - offset so that offset + size cannot overflow.
    // u16 and u32 read little-endian and check nothing themselves.
    bool ok(uint64_t offset, uint64_t size) const { return offset <= file.size() && size <= file.size() - offset; }
    uint16_t u16(uint64_t at) const { return uint16_t(file[at] | file[at + 1] << 8); }
    uint32_t u32(uint64_t at) const { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; }
};

// Cuts at the first NUL or at the table's end; an offset past the table gives an empty name. The
// caller must already have checked that the table lies inside the file.
std::string cString(const std::vector<uint8_t>& file, uint64_t table, uint64_t tableSize, uint32_t offset) {
    if (offset >= tableSize) return {};
    const char* begin = reinterpret_cast<const char*>(file.data() + table + offset);
    return std::string(begin, strnlen(begin, tableSize - offset));
}

std::string hex(uint64_t value) {
    char text[16];
    // "0x" plus 8 digits plus the NUL fits in 16 bytes for any 32-bit value.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

// The whole of a regular file of at most kMaxFileBytes; false with `error` set. Opened
// without blocking, so a named pipe is refused rather than waited on.
bool readFile(const std::string& path, std::vector<uint8_t>& file, std::string& error) {
    // O_CLOEXEC keeps the descriptor from passing to a child process.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    bool ok = false;
    if (fstat(fd, &st) != 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
    } else if (uint64_t(st.st_size) > ElfImage::kMaxFileBytes) {
        error = path + ": larger than " + std::to_string(ElfImage::kMaxFileBytes >> 20) + " MB";
    } else {
        // One byte more than the size tells a file that grew while it was read.
        file.resize(size_t(st.st_size) + 1);
        size_t have = 0;
        ssize_t n = 1;
        // The loop stops at end of file (n == 0) or a full buffer. EINTR is retried; any other
        // error leaves n < 0.
        while (have < file.size() && n != 0) {
            n = read(fd, file.data() + have, file.size() - have);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) have += size_t(n);
        }
        if (n < 0)
            error = "cannot read " + path + ": " + std::strerror(errno);
        else if (have > size_t(st.st_size))
            error = path + ": changed while it was read";
        else
            ok = true;
        // The vector is cut to what was actually read; a file that shrank gives a shorter vector,
        // which the ELF checks later judge.
        file.resize(have);
    }
    close(fd);
    return ok;
}

}  // namespace

std::optional<ElfImage> ElfImage::load(const std::string& path, std::string& error) {
    std::vector<uint8_t> file;
    if (!readFile(path, file, error)) return std::nullopt;
    const Reader r{file};
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return std::nullopt;
    };
    // 52 bytes is the size of an ELF32 header.
    if (!r.ok(0, 52) || std::memcmp(file.data(), "\x7f" "ELF", 4) != 0) return fail("not an ELF file");
    // EI_CLASS 1 means 32-bit and EI_DATA 1 means little-endian.
    if (file[4] != 1 || file[5] != 1) return fail("not a 32-bit little-endian ELF file");
    if (r.u16(16) != kTypeExec || r.u16(18) != kMachineArm) return fail("not an ARM executable");

    ElfImage image;
    image.entry_ = r.u32(24);
    const uint32_t phoff = r.u32(28), shoff = r.u32(32);
    const uint16_t phentsize = r.u16(42), phnum = r.u16(44), shentsize = r.u16(46), shnum = r.u16(48),
                   shstrndx = r.u16(50);
    // phentsize >= 32 keeps the fields read (up to offset 24) inside each entry, and the product
    // is formed in 64 bits.
    if (phnum && (phentsize < 32 || !r.ok(phoff, uint64_t(phentsize) * phnum))) return fail("bad program headers");
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t h = phoff + uint64_t(i) * phentsize;
        // The load address (p_paddr) is where the bytes go; the run address (p_vaddr) is
        // where the start-up code copies them, which is its business.
        const uint32_t type = r.u32(h), offset = r.u32(h + 4), paddr = r.u32(h + 12), filesz = r.u32(h + 16),
                       memsz = r.u32(h + 20);
        if (type != kSegmentLoad) continue;
        if (filesz > memsz) return fail("segment " + std::to_string(i) + " has more bytes in the file than in memory");
        // A segment with no file bytes (bss only) adds nothing.
        if (filesz == 0) continue;
        if (!r.ok(offset, filesz)) return fail("a segment reaches past the end of the file");
        // end is formed in 64 bits so that a segment near 4 GiB cannot wrap past the flash check.
        const uint64_t end = uint64_t(paddr) + filesz;
        if (paddr < kFlashBase || end > uint64_t(kFlashBase) + kFlashSize)
            return fail("segment " + std::to_string(i) + " loads at " + hex(paddr) + " to " + hex(end - 1) +
                        ", outside flash (" + hex(kFlashBase) + " to " + hex(kFlashBase + kFlashSize - 1) + ")");
        for (const Segment& s : image.segments_)
            if (paddr < s.loadAddress + s.bytes.size() && s.loadAddress < end)
                return fail("segment " + std::to_string(i) + " at " + hex(paddr) + " overlaps the one at " +
                            hex(s.loadAddress));
        image.segments_.push_back({paddr, std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + filesz)});
    }
    if (image.segments_.empty()) return fail("no loadable bytes");

    // Section headers are optional; shentsize >= 40 keeps reads up to offset 40 inside each entry.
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
        // Allocated sections are recorded whatever their type; a name offset past the names table
        // gives an empty name.
        if (flags & kSectionAlloc) image.sections_.push_back({cString(file, names, namesSize, r.u32(h)), addr, size});
        if (type != kSectionSymbols) continue;
        // 16 bytes is an Elf32_Sym, and link names the symbol table's string table.
        if (entsize < 16 || link >= shnum || !r.ok(offset, size)) return fail("bad symbol table");
        const uint64_t strings = r.u32(header(link) + 16), stringsSize = r.u32(header(link) + 20);
        // A NOBITS string table has no bytes in the file to read names from.
        if (r.u32(header(link) + 4) == kSectionNoBits || !r.ok(strings, stringsSize)) return fail("bad symbol names");
        // Only whole entries are read: with size 40 and entsize 16, the entries are at 0 and 16,
        // and the last 8 bytes are skipped.
        for (uint64_t s = offset; s + entsize <= uint64_t(offset) + size; s += entsize) {
            std::string name = cString(file, strings, stringsSize, r.u32(s));
            // Unnamed symbols, such as the null entry, are dropped; the function flag comes from
            // the type in the low 4 bits of st_info.
            if (!name.empty())
                image.symbols_.push_back({std::move(name), r.u32(s + 4), r.u32(s + 8), (file[s + 12] & 0xF) == kSymbolFunction});
        }
    }
    return image;
}

// The pointer is into the image's own list, so it lives only as long as the image and its lists.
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
