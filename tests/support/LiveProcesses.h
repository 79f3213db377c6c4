#pragma once
// The processes of this machine as /proc shows them, less those that have exited and only wait
// for their parent to reap them (zombies): the Process object and the lists leave those out.

#include <dirent.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "platform/ProcFiles.h"
#include "platform/ProcParsers.h"
#include "platform/WinTypes.h"

inline std::set<DWORD> ProcessIdsInProc()
{
    std::set<DWORD> ids;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string path = "/proc/" + std::string(entry->d_name) + "/stat";
        const std::optional<std::string> stat = ReadProcFile(path.c_str(), 4096);
        const std::optional<TaskLife> life = stat ? ParseTaskLife(*stat) : std::nullopt;
        if (life && !HasExited(life->state, life->threads))
            ids.insert(static_cast<DWORD>(id));
    }
    if (proc)
        closedir(proc);
    return ids;
}
