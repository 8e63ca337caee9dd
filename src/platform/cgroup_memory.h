#pragma once
// What a Linux control group (a container's, a service's) still lets this process take. The group's
// limit holds however much memory the system has free, so the memory check needs both. Any thread
// may call it.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace lumivane {

// Where the kernel shows this process's groups and their files.
struct CgroupFiles {
    std::filesystem::path membership = "/proc/self/cgroup";
    std::filesystem::path mount = "/sys/fs/cgroup";
};

// The bytes left below the tightest memory limit of the process's group and the groups above it:
// the limit less what the group uses, where the inactive file cache counts as free (the kernel drops
// it before it refuses memory). cgroup v2 (memory.max) and v1 (memory.limit_in_bytes) are read.
// Nothing when no group sets a limit or the files are not there (other systems).
std::optional<std::uint64_t> cgroup_available_memory(const CgroupFiles& files = {});

}  // namespace lumivane
