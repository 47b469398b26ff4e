// SPDX-License-Identifier: MIT
#include "canvas/MemoryBudget_p.h"
#include "testing/ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace cellweave {
namespace {

// A file holding this is made a folder instead, which no one can read as a file, root included.
const std::string Unreadable = "<folder>";

// 8,000,000 kB available and 1,000 kB of free swap.
const std::string Meminfo = "MemTotal:       24683500 kB\n"
                            "MemFree:         9000000 kB\n"
                            "MemAvailable:    8000000 kB\n"
                            "SwapTotal:          2000 kB\n"
                            "SwapFree:           1000 kB\n";
constexpr std::uint64_t MachineRoom = 8'001'000ull * 1024;
const std::string Status = "Name:\tcellweave\nVmPeak:\t 1200000 kB\nVmSize:\t 1000000 kB\n";
// The whole v1 hierarchy's root: a limit that is no limit, as the kernel writes it.
const std::map<std::string, std::string> V1Root = {
    {"cg/memory/memory.limit_in_bytes", "9223372036854771712\n"},
    {"cg/memory/memory.usage_in_bytes", "6000000000\n"},
};

struct BudgetCase {
    const char* name;
    std::map<std::string, std::string> files; // below the scratch folder; proc/ and cg/
    std::uint64_t addressSpaceLimit;
    std::uint64_t expected;
};

std::map<std::string, std::string> With(std::map<std::string, std::string> files,
                                        const std::map<std::string, std::string>& more) {
    for (const auto& [path, text] : more) files[path] = text;
    return files;
}

std::map<std::string, std::string> Proc(const std::string& groups) {
    return {{"proc/meminfo", Meminfo}, {"proc/self/status", Status}, {"proc/self/cgroup", groups}};
}

void MakeFiles(const test::ScratchFolder& scratch,
               const std::map<std::string, std::string>& files) {
    for (const auto& [path, text] : files) {
        const std::filesystem::path full = scratch.File(path);
        std::filesystem::create_directories(full.parent_path());
        if (text == Unreadable) {
            std::filesystem::create_directories(full);
        } else {
            test::WriteBytes(full.string(), text);
        }
    }
}

TEST(MemoryBudget, ReadsTheLimitsThatApplyToThisProcess) {
    const std::uint64_t none = UnlimitedMemory;
    const std::string v1Group = "9:name=systemd:/\n4:memory:/jobs/a\n1:cpu:/\n0::/\n";
    const std::string v2Group = "0::/user.slice/job\n";
    const BudgetCase cases[] = {
        {"v1 limit",
         With(With(Proc(v1Group), V1Root),
              {{"cg/memory/jobs/a/memory.limit_in_bytes", "1073741824\n"},
               {"cg/memory/jobs/a/memory.usage_in_bytes", "73741824\n"}}),
         none, 1'000'000'000},
        {"v1 limit among other controllers",
         With(Proc("5:cpu,memory:/jobs/a\n"),
              {{"cg/memory/jobs/a/memory.limit_in_bytes", "2000000000\n"},
               {"cg/memory/jobs/a/memory.usage_in_bytes", "1000\n"}}),
         none, 1'999'999'000},
        {"v1 limit above the machine's room",
         With(Proc(v1Group), {{"cg/memory/jobs/a/memory.limit_in_bytes", "99000000000\n"},
                              {"cg/memory/jobs/a/memory.usage_in_bytes", "1000\n"}}),
         none, MachineRoom},
        {"v2 limit",
         With(Proc(v2Group), {{"cg/user.slice/job/memory.max", "2000000000\n"},
                              {"cg/user.slice/job/memory.current", "500000000\n"}}),
         none, 1'500'000'000},
        {"v2 max",
         With(Proc(v2Group), {{"cg/user.slice/job/memory.max", "max\n"},
                              {"cg/user.slice/job/memory.current", "500000000\n"}}),
         none, MachineRoom},
        {"both absent", Proc("9:name=systemd:/\n1:cpu:/\n"), none, MachineRoom},
        {"no cgroup file", {{"proc/meminfo", Meminfo}}, none, MachineRoom},
        {"v1 limit below usage",
         With(Proc(v1Group), {{"cg/memory/jobs/a/memory.limit_in_bytes", "100000000\n"},
                              {"cg/memory/jobs/a/memory.usage_in_bytes", "100004096\n"}}),
         none, 0},
        {"v2 limit below usage",
         With(Proc(v2Group), {{"cg/user.slice/job/memory.max", "4096\n"},
                              {"cg/user.slice/job/memory.current", "8192\n"}}),
         none, 0},
        {"nested path: a parent's room is the least",
         With(Proc("0::/a/b/c\n"), {{"cg/a/memory.max", "5000000000\n"},
                                    {"cg/a/memory.current", "4500000000\n"},
                                    {"cg/a/b/memory.max", "3000000000\n"},
                                    {"cg/a/b/memory.current", "1000000000\n"},
                                    {"cg/a/b/c/memory.max", "max\n"},
                                    {"cg/a/b/c/memory.current", "900000000\n"}}),
         none, 500'000'000},
        {"nested path: the group's own room is the least",
         With(Proc("0::/a/b\n"), {{"cg/a/memory.max", "5000000000\n"},
                                  {"cg/a/memory.current", "1000000000\n"},
                                  {"cg/a/b/memory.max", "700000000\n"},
                                  {"cg/a/b/memory.current", "600000000\n"}}),
         none, 100'000'000},
        {"nested path: a container sees its own group as the root",
         With(Proc("4:memory:/docker/0123abcd\n"),
              {{"cg/memory/memory.limit_in_bytes", "1073741824\n"},
               {"cg/memory/memory.usage_in_bytes", "1073741\n"}}),
         none, 1'072'668'083},
        {"a group outside the visible hierarchy",
         With(Proc("0::/../../elsewhere\n"),
              {{"cg/memory.max", "1000\n"}, {"cg/memory.current", "10\n"}}),
         none, MachineRoom},
        {"unreadable cgroup files",
         With(Proc(v2Group + "4:memory:/jobs/a\n"),
              {{"cg/user.slice/job/memory.max", Unreadable},
               {"cg/user.slice/job/memory.current", "1000\n"},
               {"cg/memory/jobs/a/memory.limit_in_bytes", "1000000000\n"},
               {"cg/memory/jobs/a/memory.usage_in_bytes", Unreadable}}),
         none, MachineRoom},
        {"unreadable meminfo leaves the cgroup limit",
         With(Proc(v2Group), {{"proc/meminfo", Unreadable},
                              {"cg/user.slice/job/memory.max", "2000000000\n"},
                              {"cg/user.slice/job/memory.current", "500000000\n"}}),
         none, 1'500'000'000},
        {"unreadable cgroup list", With(Proc(""), {{"proc/self/cgroup", Unreadable}}), none,
         MachineRoom},
        {"nothing readable", {}, none, none},
        {"garbage in a limit file",
         With(Proc(v1Group), {{"cg/memory/jobs/a/memory.limit_in_bytes", "lots\n"},
                              {"cg/memory/jobs/a/memory.usage_in_bytes", "1000\n"}}),
         none, MachineRoom},
        {"meminfo without MemAvailable",
         {{"proc/meminfo", "MemTotal: 1000 kB\nSwapFree: 0 kB\n"}},
         none,
         none},
        {"address-space limit less what is mapped", Proc(v2Group), 3'000'000'000,
         3'000'000'000 - 1'024'000'000},
        {"address-space limit below what is mapped", Proc(v2Group), 1'000'000'000, 0},
        {"address-space limit with an unreadable status",
         With(Proc(v2Group), {{"proc/self/status", Unreadable}}), 3'000'000'000, 3'000'000'000},
        {"address-space limit above the other bounds", Proc(v2Group), 100'000'000'000, MachineRoom},
    };
    for (const BudgetCase& c : cases) {
        test::ScratchFolder scratch;
        MakeFiles(scratch, c.files);
        const std::uint64_t got =
            UsableMemoryBytes(scratch.File("proc"), scratch.File("cg"), c.addressSpaceLimit);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(MemoryBudget, SmallAllocationsNeedNoLimitsAndHugeOnesAreRefused) {
    EXPECT_TRUE(CanBackFreshMemory(LargeAllocationBytes - 1));
    EXPECT_FALSE(CanBackFreshMemory(UnlimitedMemory - 1));
    EXPECT_FALSE(CanBackFreshMemory(std::uint64_t{1} << 60));
}

} // namespace
} // namespace cellweave
