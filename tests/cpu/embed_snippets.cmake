# Writes OUT: the bytes of BIN and, from SYMS (nm -S), each sized symbol's offset and size.
file(READ ${BIN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(STRINGS ${SYMS} lines)
set(table "")
foreach(line ${lines})
    if(line MATCHES "^([0-9a-f]+) ([0-9a-f]+) [tT] ([a-z_0-9]+)$")
        string(APPEND table "    {\"${CMAKE_MATCH_3}\", 0x${CMAKE_MATCH_1}, 0x${CMAKE_MATCH_2}},\n")
    endif()
endforeach()
file(WRITE ${OUT} "// Generated from snippets.s.\n#pragma once\n#include <cstdint>\n"
    "struct Snippet {\n    const char* name;\n    uint32_t offset;\n    uint32_t size;\n};\n"
    "inline constexpr uint8_t kSnippetCode[] = {${bytes}};\n"
    "inline constexpr Snippet kSnippets[] = {\n${table}};\n")
