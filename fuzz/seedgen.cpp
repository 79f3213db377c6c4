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
    return 0;
}
