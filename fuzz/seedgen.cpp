// Writes the seed corpus: blocks and name tables as the live source would make them, and a
// settings file with every section. Run once from the fuzz build; its output is committed.
#include <fstream>
#include <string>
#include <vector>

#include "support/FakePerfRegistry.h"

using namespace fake_perf;

namespace {

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(const std::vector<BYTE>& block) { return {block.begin(), block.end()}; }

// One string as FuzzedDataProvider's ConsumeRandomLengthString takes it: backslashes doubled, and
// a backslash with another character after it ending the string.
std::string Field(const std::string& text)
{
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\\')
            out += c;
    }
    return out + "\\;";
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : "fuzz/corpus";
    const std::vector<Process> processes = {
        {"Idle", 0, 1000}, {"init", 1, (1ull << 32) + 5, 77}, {"a (b) c", 42, 9, 99}, {"_Total", 0, 2000}};
    const std::vector<Thread> threads = {{0, 0, 500}, {1, 1, 7, 1}, {2, 42, 3, 42}, {1, 2, 1, 1}, {3, 0, 0}};
    Write(dir + "/perf_block/processes", Bytes(BuildBlock(processes, nullptr)));
    Write(dir + "/perf_block/both", Bytes(BuildBlock(processes, &threads)));

    const std::string lastCounter("\xe8\x03", 2);  // 1000
    Write(dir + "/name_table/default", lastCounter + NameTable(DefaultNames()));
    Write(dir + "/name_table/repeated", lastCounter + NameTable({{"6", "Process"}, {"6", "Thread"}, {"2000", "x"}}));

    Write(dir + "/settings/full",
          "[Settings]\nText%20Color=00FFFFFF\nHung%20Hi%20Color=00ff0000\n"
          "[Options]\nSort%20Type=3\nShow%20Tasks=0\n"
          "[Window]\nShow=3\nLeft=-10\nBottom=1080\n"
          "[Mach%20Names]\nEntries=2\nEntry%231=\\\\\\\\server\nEntry%232=box\n");
    const std::string stat7 =
        "7 (vt_helper_perf_) S 1 7 7 0 -1 4194560 500 0 0 0 12 34 0 0 20 0 3 0 123456 1000000 200 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0";
    const std::string taskStat = "8 (worker (a) b) S 1 7 7 0 -1 0 0 0 0 0 5 6 0 0 20 0 3 0 123457 0 0";
    Write(dir + "/proc_source/process", Field(stat7) + Field(std::string("/usr/bin/vt_helper_perf_child\0-x\0", 34)) +
                                            Field(taskStat) + Field(taskStat) + Field("12345.67 54321.00\n") +
                                            "cpu  1 2 3 4 5 6 7 0 0 0\ncpu0 1 2 3 4 5 6 7 0 0 0\ncpu1 9 9 9 9 9 0 0 0 0 0\n");
    return 0;
}
