#include "platform/system_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/cgroup_memory.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

// The batch tool's memory guard depends on this answer; without it every photo would pass unchecked.
// Both systems the program is built for say how much memory is left, and some is always left.
TEST(SystemMemory, TheSystemSaysHowMuchIsAvailable) {
    const std::optional<std::uint64_t> available = available_memory_bytes();
    ASSERT_TRUE(available.has_value());
    EXPECT_GT(*available, std::uint64_t{16} << 20);
}

// A control group's limit counts beside the system's memory: the tightest limit on the way from the
// process's group to the top, less what the group uses; the inactive file cache counts as free.
TEST(CgroupMemory, TheTightestLimitLessWhatIsUsed) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    struct File {
        const char* path;
        std::string text;
    };
    const auto number = [](std::uint64_t mib) { return std::to_string(mib * MIB) + "\n"; };
    const struct {
        const char* name;
        std::string membership;
        std::vector<File> files;
        std::optional<std::uint64_t> available_mib;
    } cases[] = {
        {"v2, own limit",
         "0::/app\n",
         {{"app/memory.max", number(1000)}, {"app/memory.current", number(300)}},
         700},
        {"v2, inactive cache counts as free",
         "0::/app\n",
         {{"app/memory.max", number(1000)},
          {"app/memory.current", number(300)},
          {"app/memory.stat", "anon 1\ninactive_file " + std::to_string(200 * MIB) + "\n"}},
         900},
        {"v2, the parent's limit is tighter",
         "0::/box/app\n",
         {{"box/memory.max", number(500)},
          {"box/memory.current", number(400)},
          {"box/app/memory.max", "max\n"},
          {"box/app/memory.current", number(100)}},
         100},
        {"v2, no limit anywhere",
         "0::/app\n",
         {{"app/memory.max", "max\n"}, {"app/memory.current", number(5)}},
         std::nullopt},
        {"v2, a container's own tree at the top",
         "0::/host/path/not/mounted\n",
         {{"memory.max", number(2048)}, {"memory.current", number(48)}},
         2000},
        {"v1, own limit",
         "12:cpu,cpuacct:/\n4:memory:/job\n",
         {{"memory/job/memory.limit_in_bytes", number(800)},
          {"memory/job/memory.usage_in_bytes", number(500)},
          {"memory/job/memory.stat", "total_inactive_file " + std::to_string(100 * MIB) + "\n"}},
         400},
        {"v1, the hierarchy's limit is tighter",
         "4:memory:/job\n",
         {{"memory/job/memory.limit_in_bytes", "9223372036854771712\n"},
          {"memory/job/memory.usage_in_bytes", number(100)},
          {"memory/job/memory.stat", "hierarchical_memory_limit " + std::to_string(600 * MIB) + "\n"}},
         500},
        {"using more than the limit leaves nothing",
         "0::/app\n",
         {{"app/memory.max", number(100)}, {"app/memory.current", number(150)}},
         0},
        {"no group files", "0::/app\n", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        testing::TemporaryDirectory root;
        testing::write_file(root / "self_cgroup", c.membership);
        std::filesystem::create_directories(root / "mount");
        for (const File& file : c.files) {
            testing::write_file(root / "mount" / file.path, file.text);
        }
        const std::optional<std::uint64_t> available =
            cgroup_available_memory({root / "self_cgroup", root / "mount"});
        const std::optional<std::uint64_t> expected =
            c.available_mib ? std::optional(*c.available_mib * MIB) : std::nullopt;
        EXPECT_EQ(available, expected) << c.name;
    }
}

}  // namespace
}  // namespace lumivane
