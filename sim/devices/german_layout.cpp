/*
 * Turns UTF-8 text into German-layout PS/2 key actions. Each character is decoded, looked up in a
 * table of set-2 make codes with the modifier it needs, and expanded into a press and a release
 * wrapped by Shift or AltGr. Actions gather in a local list and are appended only once the whole
 * text has passed.
 */
#include "german_layout.h"

#include <cstdio>
#include <string>

namespace sim {

namespace {

// Which key, if any, is held around the character's own key.
enum Modifier : uint8_t { Plain, Shift, AltGr };

struct KeyOf {
    char32_t ch;
    uint8_t code;
    Modifier modifier;
};

constexpr Ps2Key kShiftLeft{0x12};
constexpr Ps2Key kAltGr{0x11, 0xE0};

// Characters and the key (set-2 make code) that gives them.
constexpr KeyOf kKeys[] = {
    {U'^', 0x0E, Plain}, {U'°', 0x0E, Shift},
    {U'1', 0x16, Plain}, {U'!', 0x16, Shift},
    {U'2', 0x1E, Plain}, {U'"', 0x1E, Shift}, {U'²', 0x1E, AltGr},
    {U'3', 0x26, Plain}, {U'§', 0x26, Shift}, {U'³', 0x26, AltGr},
    {U'4', 0x25, Plain}, {U'$', 0x25, Shift},
    {U'5', 0x2E, Plain}, {U'%', 0x2E, Shift},
    {U'6', 0x36, Plain}, {U'&', 0x36, Shift},
    {U'7', 0x3D, Plain}, {U'/', 0x3D, Shift}, {U'{', 0x3D, AltGr},
    {U'8', 0x3E, Plain}, {U'(', 0x3E, Shift}, {U'[', 0x3E, AltGr},
    {U'9', 0x46, Plain}, {U')', 0x46, Shift}, {U']', 0x46, AltGr},
    {U'0', 0x45, Plain}, {U'=', 0x45, Shift}, {U'}', 0x45, AltGr},
    {U'ß', 0x4E, Plain}, {U'?', 0x4E, Shift}, {U'\\', 0x4E, AltGr},
    {U'´', 0x55, Plain}, {U'`', 0x55, Shift},
    {U'q', 0x15, Plain}, {U'@', 0x15, AltGr},
    {U'w', 0x1D, Plain}, {U'e', 0x24, Plain}, {U'€', 0x24, AltGr},
    {U'r', 0x2D, Plain}, {U't', 0x2C, Plain}, {U'z', 0x35, Plain}, {U'u', 0x3C, Plain},
    {U'i', 0x43, Plain}, {U'o', 0x44, Plain}, {U'p', 0x4D, Plain},
    {U'ü', 0x54, Plain}, {U'Ü', 0x54, Shift},
    {U'+', 0x5B, Plain}, {U'*', 0x5B, Shift}, {U'~', 0x5B, AltGr},
    {U'a', 0x1C, Plain}, {U's', 0x1B, Plain}, {U'd', 0x23, Plain}, {U'f', 0x2B, Plain},
    {U'g', 0x34, Plain}, {U'h', 0x33, Plain}, {U'j', 0x3B, Plain}, {U'k', 0x42, Plain},
    {U'l', 0x4B, Plain},
    {U'ö', 0x4C, Plain}, {U'Ö', 0x4C, Shift},
    {U'ä', 0x52, Plain}, {U'Ä', 0x52, Shift},
    {U'#', 0x5D, Plain}, {U'\'', 0x5D, Shift},
    {U'<', 0x61, Plain}, {U'>', 0x61, Shift}, {U'|', 0x61, AltGr},
    {U'y', 0x1A, Plain}, {U'x', 0x22, Plain}, {U'c', 0x21, Plain}, {U'v', 0x2A, Plain},
    {U'b', 0x32, Plain}, {U'n', 0x31, Plain}, {U'm', 0x3A, Plain}, {U'µ', 0x3A, AltGr},
    {U',', 0x41, Plain}, {U';', 0x41, Shift},
    {U'.', 0x49, Plain}, {U':', 0x49, Shift},
    {U'-', 0x4A, Plain}, {U'_', 0x4A, Shift},
    {U' ', 0x29, Plain}, {U'\n', 0x5A, Plain}, {U'\t', 0x0D, Plain},
};

// Linear search that returns the first entry with a matching character.
bool find(char32_t c, KeyOf& out) {
    // Capital ASCII letters use the entry of their lower-case letter and always take Shift; for
    // example, 'Z' becomes key 0x35 with Shift. Other characters must match an entry exactly.
    bool capital = c >= U'A' && c <= U'Z';
    char32_t base = capital ? c - U'A' + U'a' : c;
    for (const KeyOf& k : kKeys)
        if (k.ch == base) {
            // The result keeps the character that was asked for, not its lower-case form.
            out = {c, k.code, capital ? Shift : k.modifier};
            return true;
        }
    return false;
}

// Decodes one UTF-8 character at text[i], advancing i; false on a malformed sequence: a
// stray or missing continuation byte, an overlong form, a surrogate, or a value above
// U+10FFFF.
bool decode(const std::string& text, size_t& i, char32_t& out) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the number of continuation bytes: 0 for 0xxxxxxx, 1 for
    // 110xxxxx, 2 for 1110xxxx, 3 for 11110xxx. A continuation byte or 0xF8 and above gives -1.
    const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence whose last byte would lie past the end of the text is rejected.
    if (extra < 0 || i + size_t(extra) >= text.size()) return false;
    // 0x3F >> extra keeps the lead byte's payload bits: 5 bits for two-byte forms, 4 for three, 3
    // for four.
    char32_t v = extra == 0 ? c : char32_t(c & (0x3F >> extra));
    for (int k = 1; k <= extra; ++k) {
        const unsigned char d = static_cast<unsigned char>(text[i + size_t(k)]);
        if ((d & 0xC0) != 0x80) return false;
        v = (v << 6) | (d & 0x3F);
    }
    // The smallest value that needs that many bytes; C0 80 decodes to 0, below 0x80, so it counts
    // as overlong.
    static constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
    if (v < kSmallest[extra] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return false;
    i += size_t(extra) + 1;
    out = v;
    return true;
}

}  // namespace

bool germanLayoutType(const std::string& utf8, std::vector<Ps2KeyAction>& actions, std::string& error) {
    std::vector<Ps2KeyAction> out;
    for (size_t i = 0; i < utf8.size();) {
        size_t at = i;
        char32_t c;
        if (!decode(utf8, i, c)) {
            // `at` still holds the offset where the failed sequence began, because decode leaves i
            // unchanged on failure.
            error = "malformed UTF-8 at byte " + std::to_string(at);
            return false;
        }
        KeyOf k;
        if (!find(c, k)) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(c));
            // The quoted text is the character's own bytes, from `at` up to where decode advanced
            // i.
            error = std::string("no key for character ") + code + " ('" + utf8.substr(at, i - at) + "')";
            return false;
        }
        Ps2Key key{k.code};
        // For 'A' this gives Shift down, 0x1C down, 0x1C up, Shift up. The modifier is released
        // after the key.
        if (k.modifier == Shift) out.push_back({kShiftLeft, true});
        if (k.modifier == AltGr) out.push_back({kAltGr, true});
        out.push_back({key, true});
        out.push_back({key, false});
        if (k.modifier == Shift) out.push_back({kShiftLeft, false});
        if (k.modifier == AltGr) out.push_back({kAltGr, false});
    }
    // Appending only here keeps `actions` untouched when any character fails.
    actions.insert(actions.end(), out.begin(), out.end());
    return true;
}

}  // namespace sim
