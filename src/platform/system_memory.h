#pragma once
// How much memory the system can still give this process, for refusing work that cannot fit before
// it is started. Any thread may call it.

#include <cstdint>
#include <optional>

namespace lumivane {

// The bytes that new allocations may still take before the system runs out: on Linux the memory
// available without swapping plus the free swap space (/proc/meminfo), or less where the process's
// control group (a container) sets a tighter limit (cgroup_memory.h); on Windows what the process
// may still commit. Nothing when the system does not say.
std::optional<std::uint64_t> available_memory_bytes();

}  // namespace lumivane
