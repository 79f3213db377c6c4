// Arbitrary contents of the /proc files the performance source reads (a process's stat and
// cmdline, a thread's stat, the machine's stat and uptime), laid out as a small tree under
// $TMPDIR, then every query form walked by the reader.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "perf/PerfData.h"
#include "platform/LocalMachine.h"

namespace {

void Write(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

const std::string& Root()
{
    static const std::string root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-fuzz-proc-XXXXXX";
        const char* dir = mkdtemp(pattern.data());
        const std::string made = dir ? dir : "/tmp";
        mkdir((made + "/7").c_str(), 0755);
        mkdir((made + "/7/task").c_str(), 0755);
        mkdir((made + "/7/task/7").c_str(), 0755);
        mkdir((made + "/7/task/8").c_str(), 0755);
        return made;
    }();
    // Registered after root exists, so it runs before root is destroyed.
    static const int cleanup = std::atexit([] { std::filesystem::remove_all(Root()); });
    (void)cleanup;
    return root;
}

void Walk(CPerfData& reader)
{
    PerfInstance record;
    for (BOOL ok = reader.GetFirstProcess(record); ok; ok = reader.GetNextProcess(record)) {
    }
    for (BOOL ok = reader.GetFirstThread(1, record); ok; ok = reader.GetNextThread(1, record)) {
    }
    for (BOOL ok = reader.GetFirstThreadOfProcess(7, record); ok; ok = reader.GetNextThreadOfProcess(record)) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string& root = Root();
    // Each file may be longer than the buffer it is read into (stat lines 1024 bytes, the command
    // line 4096, uptime 128), so the cut-short reads are reached too.
    Write(root + "/7/stat", input.ConsumeRandomLengthString(1500));
    Write(root + "/7/cmdline", input.ConsumeRandomLengthString(4500));
    Write(root + "/7/task/7/stat", input.ConsumeRandomLengthString(1500));
    Write(root + "/7/task/8/stat", input.ConsumeRandomLengthString(1500));
    Write(root + "/uptime", input.ConsumeRandomLengthString(200));
    Write(root + "/stat", input.ConsumeRemainingBytesAsString());
    static CLocalMachine machine(root);
    static CPerfData reader(machine);
    static const BOOL connected = reader.ConnectLocal();
    (void)connected;
    Walk(reader);
    return 0;
}
