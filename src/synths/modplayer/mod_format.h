// The layout of a four-channel module image: byte offsets and sizes of its parts.
#pragma once
#include <stdint.h>

constexpr uint32_t kModSongNameSize = 20;
constexpr uint32_t kModSampleHeaders = 20;  // the first sample header
constexpr uint32_t kModSampleHeaderSize = 30;
// Within a sample header: the name, then big-endian words and bytes.
constexpr uint32_t kModSampleNameSize = 22;
constexpr uint32_t kModSampleLength = 22;  // in words
constexpr uint32_t kModSampleFinetune = 24;
constexpr uint32_t kModSampleVolume = 25;
constexpr uint32_t kModSampleLoopStart = 26;   // in words
constexpr uint32_t kModSampleLoopLength = 28;  // in words
// After the sample headers: the song length, the restart byte and the order table.
constexpr uint32_t kModSongLength = 0;
constexpr uint32_t kModOrderTable = 2;
constexpr uint32_t kModOrderEntries = 128;
constexpr uint32_t kModSongHeaderSize = 2 + kModOrderEntries;
// A 31-sample image has the tag "M.K." after its order table, then the patterns.
constexpr uint32_t kModTag = kModSampleHeaders + 31 * kModSampleHeaderSize + kModSongHeaderSize;
constexpr uint32_t kModPatterns31 = kModTag + 4;
constexpr uint32_t kModRowsPerPattern = 64;
constexpr uint32_t kModCellSize = 4;
constexpr uint32_t kModRowSize = 4 * kModCellSize;
constexpr uint32_t kModPatternSize = kModRowsPerPattern * kModRowSize;
// Every sample's data begins with 4 bytes that are not played as the sample's start.
constexpr uint32_t kModSampleDataStart = 4;

static_assert(kModTag == 1080 && kModPatterns31 == 1084 && kModPatternSize == 1024, "module layout");
