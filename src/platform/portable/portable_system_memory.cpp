// Built on every system except Windows; answers where /proc/meminfo exists (Linux).

#include <fstream>
#include <sstream>
#include <string>

#include "platform/system_memory.h"

namespace lumivane {

std::optional<std::uint64_t> available_memory_bytes() {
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

}  // namespace lumivane
