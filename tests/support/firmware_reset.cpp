// The firmware's .data and .bss lie between the bounds that firmware_sections.ld defines.
#include "firmware_reset.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" uint8_t firmware_data_start[], firmware_data_end[];
extern "C" uint8_t firmware_bss_start[], firmware_bss_end[];

namespace {

std::vector<uint8_t>& initialData() {
    static std::vector<uint8_t> image;
    return image;
}

// Byte by byte through volatile accesses: the sections include the sanitizer's red zones
// between the variables, which an instrumented copy or memcpy would report.
__attribute__((no_sanitize("address"))) void copyBytes(volatile uint8_t* to, const volatile uint8_t* from,
                                                       size_t n) {
    for (size_t i = 0; i < n; i++) to[i] = from[i];
}

__attribute__((no_sanitize("address"))) void zeroBytes(volatile uint8_t* to, size_t n) {
    for (size_t i = 0; i < n; i++) to[i] = 0;
}

// The initial values, before any constructor or test could change them.
__attribute__((constructor(101))) void takeInitialData() {
    std::vector<uint8_t>& image = initialData();
    image.resize(size_t(firmware_data_end - firmware_data_start));
    copyBytes(image.data(), firmware_data_start, image.size());
}

class ResetBeforeEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { firmwareReset(); }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetBeforeEachTest);
    return true;
}();

}  // namespace

void firmwareReset() {
    const std::vector<uint8_t>& image = initialData();
    copyBytes(firmware_data_start, image.data(), image.size());
    zeroBytes(firmware_bss_start, size_t(firmware_bss_end - firmware_bss_start));
}
