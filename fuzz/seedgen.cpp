// Writes the seed corpus: blocks and name tables as the live source would make them, a settings
// file with every section, /proc texts as the kernel writes them, icons in the transfer form and
// as a window property, a desktop entry, host strings and remote task answers. Run once from the
// fuzz build; its output is committed.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>

#include "model/ProcessOps.h"
#include "support/FakeMachine.h"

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

// Input for a FuzzedDataProvider: strings from the front as Field writes them, integers from
// the end, the last byte the most significant, so the first integer taken is the last in the file.
struct ProviderInput {
    std::string front;
    std::string back;

    void Integer(unsigned long long value, int bytes)
    {
        std::string encoded;
        for (int i = 0; i < bytes; ++i)
            encoded += static_cast<char>((value >> (8 * i)) & 0xFF);
        back = encoded + back;
    }
    void Text(const std::string& text) { front += Field(text); }
    std::string Bytes() const { return front + back; }
};

struct LedgerTask {
    unsigned pid, tgid, timeMs, startMs;
    const char* name;
};

// One fetch as fuzz_pcp_task_ledger reads it.
void AddFetch(ProviderInput& input, unsigned mode, const std::vector<LedgerTask>& tasks, const std::string& arguments)
{
    input.Integer(mode, 1);
    input.Integer(tasks.size(), 1);
    for (const LedgerTask& task : tasks) {
        input.Integer(task.pid, 2);
        input.Integer(task.tgid, 2);
        input.Integer(task.timeMs, 4);
        input.Integer(task.startMs, 4);
        input.Text(task.name);
    }
    input.Text(arguments);
}

void WriteRemoteSeeds(const std::string& dir)
{
    ProviderInput ledger;
    AddFetch(ledger, 3, {{5, 5, 100, 10, "gsd-housekeepin"}, {6, 5, 30, 10, "worker"}, {7, 7, 50, 20, "short"}},
             "/usr/libexec/gsd-housekeeping --flag");
    AddFetch(ledger, 1, {{5, 5, 120, 10, "gsd-housekeepin"}, {7, 7, 60, 20, "short"}, {9, 8, 1, 1, "orphan"}}, "");
    Write(dir + "/pcp_task_ledger/thread_mode", ledger.Bytes());
    Write(dir + "/machine_spec/login", "pcps://box:44321,44322@proxy:44320?username=ann&password=se,cret&method=plain");
    Write(dir + "/machine_spec/odd", "  [fe80::1%eth0]?pass%77ord=x&&password=a=b/rest&container=web ");
}

std::string BytesOfArray(VARIANT& array)
{
    std::string bytes;
    if (array.vt == (VT_ARRAY | VT_UI1))
        bytes.assign(static_cast<const char*>(array.parray->pvData), array.parray->rgsabound[0].cElements);
    VariantClear(&array);
    return bytes;
}

// Every other pixel opaque, so the mask has both values in it.
QImage Picture(int side)
{
    QImage picture(side, side, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int i = 0; i < side * side; i += 2)
        picture.setPixel(i % side, i / side, qRgba(16 * (i % side), 16 * (i / side), 100, 255));
    return picture;
}

// The mask and colour arrays of an icon, in the order fuzz_task_icon takes them: the mask as one
// string, the colour as the rest, the monochrome choice as the last byte.
std::string IconSeed(HICON icon)
{
    VARIANT mask;
    VARIANT colour;
    if (!ProcessOps::IconToArrays(icon, &mask, &colour))
        return {};
    const bool monochrome = colour.vt == VT_EMPTY;
    return Field(BytesOfArray(mask)) + BytesOfArray(colour) + std::string(1, monochrome ? 1 : 0);
}

std::string BitmapSeed(const QImage& image)
{
    HBITMAP bitmap = CreateBitmapFromImage(image);
    VARIANT array;
    VariantInit(&array);
    ProcessOps::BitmapToArray(bitmap, &array);
    DeleteObject(bitmap);
    return Field(BytesOfArray(array)) + std::string(1, 1);
}

void WriteTaskIconSeeds(const std::string& dir)
{
    Write(dir + "/task_icon/colour16", IconSeed(CreateIconFromImage(Picture(16))));
    QImage indexed = Picture(8).convertToFormat(QImage::Format_Indexed8);
    Write(dir + "/task_icon/indexed8", BitmapSeed(indexed));
    Write(dir + "/task_icon/mono", BitmapSeed(Picture(8).convertToFormat(QImage::Format_Mono)));
}

std::string Values(const std::vector<std::uint32_t>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

void WriteProcSeeds(const std::string& dir)
{
    const std::string maps =
        "55d0c0a00000-55d0c0a02000 r--p 00000000 08:01 1311 /usr/bin/vt helper (a)\n"
        "55d0c0a02000-55d0c0a05000 r-xp 00002000 08:01 1311 /usr/bin/vt helper (a)\n"
        "55d0c1000000-55d0c1021000 rw-p 00000000 00:00 0    [heap]\n"
        "7f1e2a000000-7f1e2a028000 r--p 00000000 08:01 2048 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f1e2a028000-7f1e2a1bd000 r-xp 00028000 08:01 2048 /usr/lib/x86_64-linux-gnu/libc.so.6\n"
        "7f1e2a300000-7f1e2a301000 rw-s 00000000 00:05 9    /dev/zero (deleted)\n"
        "7ffd3c1e0000-7ffd3c201000 rw-p 00000000 00:00 0    [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
    const std::string meminfo =
        "MemTotal:       16318412 kB\nMemFree:         1204312 kB\nMemAvailable:    9876543 kB\n"
        "Buffers:          345678 kB\nSwapTotal:       2097148 kB\nSwapFree:        2000000 kB\n";
    const std::string reserved("\0\0\0\x10\0\0\0\0", 8);
    const std::string stat = "4711 (vt helper (a)) Z 1 4711 4711 0 -1 4227148 53 0 0 0 0 0 0 0 20 0 1 0 66350 0 0\n";
    Write(dir + "/proc_ops/process", Field("4711 1234 567 89 0 1024 0\n") + Field(meminfo) +
                                         Field("/usr/bin/vt helper (a)") + Field(stat) + maps + "\x01" + reserved);

    const std::vector<std::uint32_t> twoSizes = {2, 2, 0xFF0000FF, 0x80FFFFFF, 0, 0xFFFFFFFF, 1, 1, 0xFF00FF00};
    Write(dir + "/window_icons/two", Values(twoSizes));
    Write(dir + "/window_icons/lying", Values({16, 16, 1, 2, 3}));

    Write(dir + "/desktop_entry/app",
          "[Desktop Entry]\nType=Application\nName=Helper\nExec=\"/opt/my app/run\" --flag %U\n"
          "TryExec=vt_helper_child\nIcon=utilities-system-monitor\n[Desktop Action New]\nExec=other\n");

    Write(dir + "/icon_theme/index",
          "[Icon Theme]\nName=Own\nInherits=Adwaita,hicolor\nDirectories=16x16/apps,16x16@2/apps,scalable/apps\n"
          "[16x16/apps]\nSize=16\nType=Fixed\n[16x16@2/apps]\nSize=16\nScale=2\n"
          "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n");
}

// A file of the tree as fuzz_proc_source takes it: a text and how many times it is repeated.
void AddContents(ProviderInput& input, const std::string& piece, unsigned copies = 1)
{
    input.Text(piece);
    input.Integer(copies - 1, 1);
}

std::string StatLine(unsigned pid, const std::string& comm, unsigned utime, unsigned startCode, char state = 'S',
                     unsigned threads = 2)
{
    return std::to_string(pid) + " (" + comm + ") " + state + " 1 7 7 0 -1 4194560 500 0 0 0 " +
           std::to_string(utime) + " 34 0 0 20 0 " + std::to_string(threads) + " 0 123456 1000000 200 " +
           "18446744073709551615 " + std::to_string(startCode) + " 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0\n";
}

// The files of fuzz_proc_source's tree in its order: 7 (threads 7 and 8), 9, 300, the machine's;
// then whether it is read as procfs.
void AddTree(ProviderInput& input, const std::string& cpuLines, unsigned cpuCopies, bool likeProcfs = true)
{
    AddContents(input, StatLine(7, "vt_helper_perf_", 12, 94000000));
    AddContents(input, "1000 250 100 10 0 300 0\n");
    AddContents(input, std::string("/usr/bin/vt_helper_perf_child\0-x\0", 34));
    AddContents(input, StatLine(7, "vt_helper_perf_", 10, 94000000));
    AddContents(input, StatLine(8, "worker (a) b", 2, 94000000));
    AddContents(input, StatLine(9, "kworker/0:1", 5, 0));
    AddContents(input, "0 0 0 0 0 0 0\n");
    AddContents(input, "");
    AddContents(input, StatLine(9, "kworker/0:1", 5, 0));
    AddContents(input, StatLine(300, "secret", 1, 1));
    AddContents(input, "2000 700 50 3 0 900 0\n");
    AddContents(input, "cpu  1 2 3 4 5 6 7 0 0 0\n" + cpuLines, cpuCopies);
    AddContents(input, "12345.67 54321.00\n");
    input.Integer(likeProcfs ? 0 : 1, 1);
}

// A scan of fuzz_proc_source: the hidden entries (bits: 7, 9, 300, thread 8), then a walk of the
// reader (0 the processes, 1 the threads of a position, 2 the threads of one of 7, 9, 300, 0).
void AddWalk(ProviderInput& input, unsigned hidden, unsigned walk, unsigned choice = 0)
{
    input.Integer(hidden, 1);
    input.Integer(1, 1);
    input.Integer(walk, 1);
    if (walk > 0)
        input.Integer(choice, 1);
}

// Or a query of its own (0 the Process object, 1 both objects, 2 the threads of one process),
// asked for the size first or with a buffer of 100 bytes, grown as the registry's callers grow it.
void AddQuery(ProviderInput& input, unsigned hidden, unsigned form, bool sizeFirst, unsigned pidChoice = 0)
{
    input.Integer(hidden, 1);
    input.Integer(0, 1);
    input.Integer(form, 1);
    if (form == 2)
        input.Integer(pidChoice, 1);
    input.Integer(sizeFirst ? 1 : 0, 1);
    if (!sizeFirst)
        input.Integer(99, 2);
}

void WriteProcSourceSeeds(const std::string& dir)
{
    ProviderInput refreshes;
    AddTree(refreshes, "cpu0 1 2 3 4 5 6 7 0 0 0\ncpu1 9 9 9 9 9 0 0 0 0 0\nintr 1 2 3\n", 1);
    refreshes.Integer(3, 1);  // four scans
    AddWalk(refreshes, 0, 0);
    refreshes.Integer(3, 1);  // the process list's next refresh: files changed in place, 9 a zombie
    refreshes.Integer(0, 1);
    AddContents(refreshes, StatLine(7, "vt_helper_perf_", 40, 94000000));
    refreshes.Integer(1, 1);
    AddContents(refreshes, "1000 260 100 10 0 300 0\n");
    refreshes.Integer(5, 1);
    AddContents(refreshes, StatLine(9, "kworker/0:1", 5, 0, 'Z', 1));
    AddQuery(refreshes, 4, 0, false);
    refreshes.Integer(1, 1);  // the thread list of 7, thread 8 gone
    refreshes.Integer(3, 1);
    AddContents(refreshes, StatLine(7, "vt_helper_perf_", 11, 94000000));
    AddWalk(refreshes, 8, 2, 0);
    refreshes.Integer(0, 1);
    AddQuery(refreshes, 0, 1, true);
    Write(dir + "/proc_source/refreshes", refreshes.Bytes());

    // Files past their read buffers: the machine's stat past 16 KB of processor lines.
    std::string processors;
    for (int cpu = 0; cpu < 32; ++cpu)
        processors += "cpu" + std::to_string(cpu) + " 11 12 13 14 15 16 17 18 0 0\n";
    ProviderInput longFiles;
    AddTree(longFiles, processors, 20);
    longFiles.Integer(1, 1);  // two scans
    AddWalk(longFiles, 0, 0);
    longFiles.Integer(0, 1);
    AddWalk(longFiles, 0, 1, 1);
    Write(dir + "/proc_source/long_files", longFiles.Bytes());

    ProviderInput asFiles;
    AddTree(asFiles, "cpu0 1 2 3 4 5 6 7 0 0 0\n", 1, false);
    asFiles.Integer(1, 1);  // two scans
    AddQuery(asFiles, 0, 0, true);
    asFiles.Integer(0, 1);
    AddWalk(asFiles, 0, 2, 1);
    Write(dir + "/proc_source/as_files", asFiles.Bytes());
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const std::string dir = argc > 1 ? argv[1] : "fuzz/corpus";
    WriteProcSeeds(dir);
    WriteTaskIconSeeds(dir);
    WriteRemoteSeeds(dir);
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
    WriteProcSourceSeeds(dir);
    return 0;
}
