// Built on every system except Windows; answers where /proc/meminfo exists (Linux).

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/cgroup_memory.h"
#include "platform/system_memory.h"

namespace lumivane {

namespace {

// The name field keeps its colon because >> splits at whitespace, hence the colon in both
// comparisons. Without the file the loop ends at once and the answer is empty; a missing swap line
// counts as 0. With 2048 available and 1024 of free swap the answer is 3072 * 1024 = 3145728
// bytes.
std::optional<std::uint64_t> system_available_memory() {
    constexpr std::uint64_t BYTES_PER_KIB = 1024;
    std::ifstream meminfo("/proc/meminfo");
    std::optional<std::uint64_t> available_kib;
    std::uint64_t free_swap_kib = 0;
    std::string line;
    while (std::getline(meminfo, line)) {
        std::istringstream fields(line);
        std::string name;
        std::uint64_t kib = 0;
        if (!(fields >> name >> kib)) {
            continue;
        }
        if (name == "MemAvailable:") {
            available_kib = kib;
        } else if (name == "SwapFree:") {
            free_swap_kib = kib;
        }
    }
    if (!available_kib) {
        return std::nullopt;
    }
    return (*available_kib + free_swap_kib) * BYTES_PER_KIB;
}

}  // namespace

// The smaller answer wins because an allocation has to fit under both limits; when one is missing,
// the other stands alone.
std::optional<std::uint64_t> available_memory_bytes() {
    const std::optional<std::uint64_t> system = system_available_memory();
    const std::optional<std::uint64_t> group = cgroup_available_memory();
    if (system && group) {
        return std::min(*system, *group);
    }
    return system ? system : group;
}

}  // namespace lumivane
