#pragma once
// Descriptors of the per-process files of /proc, kept open from one scan to the next and read
// again at offset 0: a refresh then costs one read per file instead of an open, a read and a
// close.
//
// A kept descriptor belongs to the process it was opened for. Once that process has been reaped
// its reads fail, even when a new process has taken the identifier, so a failed read closes the
// descriptor and the file is opened again by its path: a new owner of the identifier is read
// afresh, a vanished process is not read at all.
//
// Contract:
// - Scans read processes in ascending identifier order: BeginScan, any Reads, EndScan. EndScan
//   closes the descriptors of every process the scan did not read.
// - Descriptors are kept only for a tree on procfs (SetKeeping); a tree of ordinary files goes
//   on reading a deleted file through its descriptor, so there every read opens by path, unless
//   its owner rewrites its files in place only (CProcPerfSource::TreeReading::kLikeProcfs).
// - At most Budget() descriptors are kept, the soft open-files limit raised to the hard one once
//   per program. When the limit leaves room, kept descriptors take numbers from 1024 up and the
//   numbers below, which select() can watch, stay for the rest of the program; else the budget
//   is the limit less a reserve. When an open finds no descriptor left, every kept one is
//   closed, the budget halves and the read goes on by path: reading never fails for want of
//   descriptors this class holds.
// - Failures come back as -1; nothing is thrown or logged. One thread.

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "platform/WinTypes.h"

class CProcDescriptors {
public:
    enum File : int { kStat = 0, kStatm = 1, kFileCount = 2 };

    CProcDescriptors();
    ~CProcDescriptors();
    CProcDescriptors(const CProcDescriptors&) = delete;
    CProcDescriptors& operator=(const CProcDescriptors&) = delete;

    // Closes every kept descriptor; keeps new ones from now on only when keep is true.
    void SetKeeping(bool keep);

    void BeginScan();
    // The start of the file <pid>/<stat|statm> under rootFd into buffer, at most size bytes.
    // Returns the bytes read, or -1 when the file cannot be opened or read (the task has gone).
    ssize_t Read(int rootFd, DWORD pid, File file, char* buffer, size_t size);
    void EndScan();

    // openat(dirFd, path, O_RDONLY | O_CLOEXEC | flags) for a file read once: when no
    // descriptor is left, the kept ones are given back first. -1 on failure.
    int Open(int dirFd, const char* path, int flags = 0);

    size_t Kept() const { return m_kept; }
    size_t Budget() const { return m_budget; }

private:
    struct Slot {
        DWORD pid;
        int fd[kFileCount];  // -1: not kept
    };

    Slot& SlotFor(DWORD pid);
    void Keep(Slot& slot, File file, int fd);
    void CloseSlot(Slot& slot);
    void Shed();

    bool m_keep = false;
    size_t m_budget = 0;          // most descriptors kept at once
    int m_floor = 0;              // kept descriptors' lowest number: 1024, or 0 under a low limit
    size_t m_kept = 0;            // descriptors open in m_previous and m_current
    std::vector<Slot> m_previous; // the last scan's, ascending pid; consumed from m_cursor on
    size_t m_cursor = 0;
    std::vector<Slot> m_current;  // this scan's, ascending pid
};

// Raises the soft open-files limit to the hard one, once per program; returns the soft limit.
size_t RaiseOpenFileLimit();
