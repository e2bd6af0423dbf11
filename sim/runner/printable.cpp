/*
 * Turns arbitrary bytes into text that a terminal can echo as plain characters. At each position,
 * sequence() decodes one UTF-8 sequence, and printable() either copies it whole or writes each of
 * its bytes as "\xNN". A byte that starts no valid sequence is escaped on its own and the scan
 * moves on by one byte, so a broken sequence never swallows the bytes after it.
 */
#include "printable.h"

#include <cstdint>

namespace sim {

namespace {

// The length of the UTF-8 sequence at `at` and its code point; 0 when it is not one
// (overlong, a surrogate, past U+10FFFF or cut short).
size_t sequence(const std::string& text, size_t at, uint32_t& code) {
    const uint8_t lead = uint8_t(text[at]);
    size_t length;
    uint32_t min;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = uint8_t(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Rejects overlong forms, such as C0 80 giving code 0 below min 0x80, as well as surrogates
    // and values past U+10FFFF.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string printable(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = sequence(text, at, code);
        if (length > 0 && code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0)) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        // A valid but control sequence is escaped byte by byte: C2 85 (U+0085, a C1 control)
        // becomes "\xc2\x85".
        for (size_t i = 0; i < (length ? length : 1); ++i) {
            const uint8_t byte = uint8_t(text[at + i]);
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
        at += length ? length : 1;
    }
    return out;
}

}  // namespace sim
