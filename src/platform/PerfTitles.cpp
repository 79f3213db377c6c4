/*
 * Serialises the fixed list of title indexes and names into one text table, built on first request
 * and shared by later callers, and recognises the value name that asks for it.
 */
#include "platform/PerfTitles.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

struct TitleName {
    DWORD index;
    const char* name;
};

constexpr TitleName kTitles[] = {
    {perf_title::kMemory, "Memory"},
    {perf_title::kPhysicalBytes, "Physical Bytes"},
    {perf_title::kAvailableBytes, "Available Bytes"},
    {perf_title::kPagingFileBytes, "Paging File Bytes"},
    {perf_title::kPagingFileFreeBytes, "Paging File Free Bytes"},
    {perf_title::kWorkingSet, "Working Set"},
    {perf_title::kProcessorTime, "% Processor Time"}, {perf_title::kProcess, "Process"},
    {perf_title::kIdProcess, "ID Process"},           {perf_title::kElapsedTime, "Elapsed Time"},
    {perf_title::kThread, "Thread"},                  {perf_title::kIdThread, "ID Thread"},
    {perf_title::kProcessorTimeAgain, "% Processor Time"},
};

std::string BuildNameTable()
{
    std::string table;
    for (const TitleName& title : kTitles) {
        table += std::to_string(title.index);
        table += '\0';
        table += title.name;
        table += '\0';
    }
    // An extra zero after the last pair forms the empty string that tells a reader to stop.
    table += '\0';
    return table;
}

}  // namespace

std::span<const BYTE> PerfNameTable()
{
    // Being static, the table outlives the call, so the returned span stays valid.
    static const std::string table = BuildNameTable();
    return {reinterpret_cast<const BYTE*>(table.data()), table.size()};
}

bool IsNameTableValue(std::string_view valueName)
{
    // Must stay lower case, because only the caller's characters are folded. Names of another
    // length compare unequal.
    constexpr std::string_view kName = "counter 009";
    return std::ranges::equal(valueName, kName, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}
