// The firmware image as a flash programmer sees it: the bytes of an ELF file's loadable
// segments at their load addresses (p_paddr), all inside flash, and the symbols and
// sections, for the emulator.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

class ElfImage {
public:
    struct Segment {
        uint32_t loadAddress;  // where the programmer writes the bytes
        std::vector<uint8_t> bytes;
    };
    struct Section {
        std::string name;
        uint32_t address, size;
    };
    struct Symbol {
        std::string name;
        uint32_t value, size;
        bool function;  // code: bit 0 of its value is the Thumb bit, not part of the address
        uint32_t address() const { return function ? value & ~1u : value; }
    };

    // Files accepted, up to this size: far above an image with its debug information.
    static constexpr uint64_t kMaxFileBytes = 64u << 20;

    // Reads a 32-bit little-endian ARM executable from a regular file. Refuses a segment
    // whose bytes would not all land in flash, one with more bytes in the file than in
    // memory, and segments whose bytes overlap. On failure returns nothing and says why in
    // `error`.
    static std::optional<ElfImage> load(const std::string& path, std::string& error);

    uint32_t entry() const { return entry_; }
    // Segments with bytes in the file (the programmer writes nothing for the others).
    const std::vector<Segment>& segments() const { return segments_; }
    const std::vector<Section>& sections() const { return sections_; }
    const Section* section(const std::string& name) const;
    const Symbol* symbol(const std::string& name) const;

private:
    uint32_t entry_ = 0;
    std::vector<Segment> segments_;
    std::vector<Section> sections_;
    std::vector<Symbol> symbols_;
};

}  // namespace sim
