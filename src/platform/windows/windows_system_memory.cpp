// The commit charge the process may still take. Built only on Windows.

#include <windows.h>

#include "platform/system_memory.h"

namespace lumivane {

std::optional<std::uint64_t> available_memory_bytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status) == 0) {
        return std::nullopt;
    }
    return status.ullAvailPageFile;
}

}  // namespace lumivane
