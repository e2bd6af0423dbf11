// Text from the command line made safe to echo to a terminal.
#pragma once
#include <string>

namespace sim {

// `text` with control characters (C0, DEL, C1) and bytes that are not UTF-8 shown as
// "\xNN", one per byte; the rest of the UTF-8 text as it is.
std::string printable(const std::string& text);

}  // namespace sim
