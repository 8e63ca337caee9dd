#include "platform/cgroup_memory.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace lumivane {

namespace fs = std::filesystem;

namespace {

// The first number of a file, or nothing (no file, "max", anything else).
std::optional<std::uint64_t> read_number(const fs::path& path) {
    std::ifstream file(path);
    std::uint64_t value = 0;
    if (file >> value) {
        return value;
    }
    return std::nullopt;
}

// The value of one "name value" line of a memory.stat file.
std::optional<std::uint64_t> stat_value(const fs::path& path, const std::string& name) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t value = 0;
        if (fields >> key >> value && key == name) {
            return value;
        }
    }
    return std::nullopt;
}

bool folder_exists(const fs::path& path) {
    std::error_code ignored;
    return fs::is_directory(path, ignored);
}

// The group's folder below the controller's mount. Inside a container without its own cgroup
// namespace the path names the host's tree, which is not mounted there: the mount's top is then
// the container's own group.
fs::path group_folder(const fs::path& mount, const std::string& group) {
    const fs::path folder = mount / fs::path(group).relative_path();
    return folder_exists(folder) ? folder : mount;
}

struct GroupUse {
    std::uint64_t limit;
    std::uint64_t used;
};

std::optional<std::uint64_t> left_below(const std::optional<GroupUse>& use) {
    if (!use) {
        return std::nullopt;
    }
    return use->limit > use->used ? use->limit - use->used : 0;
}

std::optional<std::uint64_t> tighter(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
    if (a && b) {
        return std::min(*a, *b);
    }
    return a ? a : b;
}

std::uint64_t used_without_cache(std::uint64_t current, std::optional<std::uint64_t> inactive_file) {
    const std::uint64_t cache = inactive_file.value_or(0);
    return current > cache ? current - cache : 0;
}

// v2: every group from the process's own up to the mount's top may set memory.max.
std::optional<std::uint64_t> v2_available(const fs::path& mount, const std::string& group) {
    std::optional<std::uint64_t> available;
    fs::path folder = group_folder(mount, group);
    while (true) {
        const std::optional<std::uint64_t> limit = read_number(folder / "memory.max");
        const std::optional<std::uint64_t> current = read_number(folder / "memory.current");
        if (limit && current) {
            const std::uint64_t used =
                used_without_cache(*current, stat_value(folder / "memory.stat", "inactive_file"));
            available = tighter(available, left_below(GroupUse{*limit, used}));
        }
        if (folder == mount || !folder.has_relative_path() || folder.parent_path() == folder) {
            return available;
        }
        folder = folder.parent_path();
    }
}

// v1: the group's own limit, or the tighter one above it that memory.stat reports.
std::optional<std::uint64_t> v1_available(const fs::path& mount, const std::string& group) {
    const fs::path folder = group_folder(mount / "memory", group);
    const fs::path stat = folder / "memory.stat";
    const std::optional<std::uint64_t> limit =
        tighter(read_number(folder / "memory.limit_in_bytes"), stat_value(stat, "hierarchical_memory_limit"));
    const std::optional<std::uint64_t> usage = read_number(folder / "memory.usage_in_bytes");
    if (!limit || !usage) {
        return std::nullopt;
    }
    return left_below(GroupUse{*limit, used_without_cache(*usage, stat_value(stat, "total_inactive_file"))});
}

bool names_memory_controller(const std::string& controllers) {
    std::istringstream list(controllers);
    std::string controller;
    while (std::getline(list, controller, ',')) {
        if (controller == "memory") {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::uint64_t> cgroup_available_memory(const CgroupFiles& files) {
    std::ifstream membership(files.membership);
    std::optional<std::uint64_t> available;
    std::string line;
    // Lines read "hierarchy:controllers:path"; v2's has hierarchy 0 and no controllers.
    while (std::getline(membership, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string hierarchy = line.substr(0, first);
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string group = line.substr(second + 1);
        if (hierarchy == "0" && controllers.empty()) {
            for (const fs::path& mount : {files.mount, files.mount / "unified"}) {
                available = tighter(available, v2_available(mount, group));
            }
        } else if (names_memory_controller(controllers)) {
            available = tighter(available, v1_available(files.mount, group));
        }
    }
    return available;
}

}  // namespace lumivane
