// What a person does on a German PS/2 keyboard (QWERTZ) to type a text: the key presses
// and releases, with Shift or AltGr held around the characters that need them.
#pragma once
#include <string>
#include <vector>

#include "ps2_keyboard.h"

namespace sim {

// Appends the key actions that type `utf8` (newline is Return, tab is Tab). A character the
// layout has no key for leaves `actions` unchanged and returns false with `error` set.
bool germanLayoutType(const std::string& utf8, std::vector<Ps2KeyAction>& actions, std::string& error);

}  // namespace sim
