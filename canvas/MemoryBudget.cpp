// SPDX-License-Identifier: MIT
#include "canvas/MemoryBudget_p.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace cellweave {
namespace {

// Every file read here is a few kilobytes at most; a fake or broken one is not read further.
constexpr std::size_t MaxFileBytes = 1u << 20;

std::optional<std::string> ReadSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0 || text.size() >= MaxFileBytes) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

// The decimal count at the start of the text, after blanks; none when there is no digit or the
// count does not fit.
std::optional<std::uint64_t> LeadingCount(std::string_view text) {
    const auto start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(text.data() + start, text.data() + text.size(), value);
    if (error != std::errc()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> CountInFile(const std::string& path) {
    const std::optional<std::string> text = ReadSmallFile(path);
    if (!text) return std::nullopt;
    return LeadingCount(*text);
}

// The value of a "Key:   123 kB" line of /proc/meminfo or /proc/self/status, in bytes.
std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key &&
            line[key.size()] == ':') {
            const std::optional<std::uint64_t> kilobytes =
                LeadingCount(line.substr(key.size() + 1));
            if (!kilobytes || *kilobytes > UnlimitedMemory / 1024) return std::nullopt;
            return *kilobytes * 1024;
        }
        at = end + 1;
    }
    return std::nullopt;
}

std::uint64_t RoomUnder(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

std::uint64_t MachineRoomBytes(const std::string& procRoot) {
    const std::optional<std::string> meminfo = ReadSmallFile(procRoot + "/meminfo");
    if (!meminfo) return UnlimitedMemory;
    const std::optional<std::uint64_t> available = KilobyteField(*meminfo, "MemAvailable");
    if (!available) return UnlimitedMemory;
    const std::uint64_t swap = KilobyteField(*meminfo, "SwapFree").value_or(0);
    return *available + std::min(swap, UnlimitedMemory - *available);
}

// The folders from the hierarchy's root down to the group itself: a process is held to the
// limit of every group above its own as well. A group outside the visible hierarchy (a path
// with "..", as a cgroup namespace shows it) has no folder here.
std::vector<std::string> GroupFolders(const std::string& hierarchyRoot, std::string_view path) {
    std::vector<std::string> folders{hierarchyRoot};
    std::string folder = hierarchyRoot;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") return {};
        if (!part.empty() && part != ".") {
            folder += "/";
            folder += part;
            folders.push_back(folder);
        }
        at = end + 1;
    }
    return folders;
}

std::uint64_t GroupRoomBytes(const std::string& hierarchyRoot, std::string_view path,
                             const char* limitFile, const char* usageFile) {
    std::uint64_t room = UnlimitedMemory;
    for (const std::string& folder : GroupFolders(hierarchyRoot, path)) {
        // cgroup v2 writes "max" for no limit; v1 a huge number, which needs no special case.
        const std::optional<std::uint64_t> limit = CountInFile(folder + "/" + limitFile);
        const std::optional<std::uint64_t> used = CountInFile(folder + "/" + usageFile);
        if (limit && used) room = std::min(room, RoomUnder(*limit, *used));
    }
    return room;
}

bool NamesMemoryController(std::string_view controllers) {
    for (std::size_t at = 0; at <= controllers.size();) {
        std::size_t end = controllers.find(',', at);
        if (end == std::string_view::npos) end = controllers.size();
        if (controllers.substr(at, end - at) == "memory") return true;
        at = end + 1;
    }
    return false;
}

// Lines of /proc/self/cgroup read "id:controllers:path"; "0::path" is the v2 group, a line that
// names the memory controller the v1 one. A hybrid system has both; the v2 one then carries no
// memory files and so sets no bound.
std::uint64_t CgroupRoomBytes(const std::string& procRoot, const std::string& cgroupRoot) {
    const std::optional<std::string> groups = ReadSmallFile(procRoot + "/self/cgroup");
    if (!groups) return UnlimitedMemory;
    std::uint64_t room = UnlimitedMemory;
    const std::string_view text = *groups;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view id = line.substr(0, first);
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        if (id == "0" && controllers.empty()) {
            room = std::min(room, GroupRoomBytes(cgroupRoot, path, "memory.max", "memory.current"));
        } else if (NamesMemoryController(controllers)) {
            room = std::min(room, GroupRoomBytes(cgroupRoot + "/memory", path,
                                                 "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
    }
    return room;
}

// What the process maps already counts against RLIMIT_AS, touched or not.
std::uint64_t AddressSpaceRoomBytes(const std::string& procRoot, std::uint64_t limit) {
    if (limit == UnlimitedMemory) return UnlimitedMemory;
    const std::optional<std::string> status = ReadSmallFile(procRoot + "/self/status");
    const std::uint64_t mapped =
        status ? KilobyteField(*status, "VmSize").value_or(0) : std::uint64_t{0};
    return RoomUnder(limit, mapped);
}

} // namespace

std::uint64_t UsableMemoryBytes(const std::string& procRoot, const std::string& cgroupRoot,
                                std::uint64_t addressSpaceLimit) {
    return std::min({MachineRoomBytes(procRoot), CgroupRoomBytes(procRoot, cgroupRoot),
                     AddressSpaceRoomBytes(procRoot, addressSpaceLimit)});
}

std::uint64_t UsableMemoryBytes() {
    rlimit limit{};
    std::uint64_t addressSpace = UnlimitedMemory;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        addressSpace = limit.rlim_cur;
    return UsableMemoryBytes("/proc", "/sys/fs/cgroup", addressSpace);
}

bool CanBackFreshMemory(std::uint64_t bytes) {
    return bytes < LargeAllocationBytes || bytes <= UsableMemoryBytes();
}

} // namespace cellweave
