#include "platform/system_memory.h"

#include <gtest/gtest.h>

namespace lumivane {
namespace {

// The batch tool's memory guard depends on this answer; without it every photo would pass unchecked.
// Both systems the program is built for say how much memory is left, and some is always left.
TEST(SystemMemory, TheSystemSaysHowMuchIsAvailable) {
    const std::optional<std::uint64_t> available = available_memory_bytes();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, std::uint64_t{16} << 20);
}

}  // namespace
}  // namespace lumivane
