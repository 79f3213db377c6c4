#include "platform/ProcDescriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace {

// Descriptors left for the rest of the program: its display connection, files, process handles.
constexpr size_t kMinimumReserve = 256;
// Libraries that wait with select() (the performance client's among them) can only watch
// descriptors below this number, so kept ones go above it when the limit leaves room.
constexpr int kSelectable = 1024;
// Above this many, a kept descriptor saves too little to be worth the kernel's memory for it.
constexpr size_t kMostKept = 65536;

constexpr const char* kLeaf[CProcDescriptors::kFileCount] = {"/stat", "/statm"};

// A /proc file is made whole by the read from its start: one read gives all that fits.
ssize_t ReadFrom(int fd, char* buffer, size_t size)
{
    ssize_t n = -1;
    do
        n = pread(fd, buffer, size, 0);
    while (n < 0 && errno == EINTR);
    return n;
}

int FloorFor(size_t softLimit)
{
    return softLimit > static_cast<size_t>(kSelectable) + 2 * kMinimumReserve ? kSelectable : 0;
}

// Above the floor, every number but a reserve there; below it, all but a quarter (at least the
// reserve), since the rest of the program opens its descriptors among the same numbers.
size_t BudgetFor(size_t softLimit)
{
    if (FloorFor(softLimit) > 0)
        return std::min(softLimit - kSelectable - kMinimumReserve, kMostKept);
    const size_t reserve = std::max(kMinimumReserve, softLimit / 4);
    return softLimit > reserve ? std::min(softLimit - reserve, kMostKept) : 0;
}

}  // namespace

size_t RaiseOpenFileLimit()
{
    static const bool raised = [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
            return false;
        limit.rlim_cur = limit.rlim_max;
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    }();
    (void)raised;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return limit.rlim_cur == RLIM_INFINITY ? kMostKept * 2 : static_cast<size_t>(limit.rlim_cur);
}

CProcDescriptors::CProcDescriptors()
{
    const size_t softLimit = RaiseOpenFileLimit();
    m_budget = BudgetFor(softLimit);
    m_floor = FloorFor(softLimit);
}

CProcDescriptors::~CProcDescriptors() { SetKeeping(false); }

void CProcDescriptors::SetKeeping(bool keep)
{
    for (Slot& slot : m_previous)
        CloseSlot(slot);
    for (Slot& slot : m_current)
        CloseSlot(slot);
    m_previous.clear();
    m_current.clear();
    m_cursor = 0;
    m_keep = keep;
}

void CProcDescriptors::CloseSlot(Slot& slot)
{
    for (int& fd : slot.fd) {
        if (fd >= 0) {
            close(fd);
            --m_kept;
        }
        fd = -1;
    }
}

void CProcDescriptors::BeginScan()
{
    m_cursor = 0;
    m_current.clear();
}

// The slots of processes the scan has passed by were not read: those processes have gone.
CProcDescriptors::Slot& CProcDescriptors::SlotFor(DWORD pid)
{
    if (!m_current.empty() && m_current.back().pid == pid)
        return m_current.back();
    for (; m_cursor < m_previous.size() && m_previous[m_cursor].pid < pid; ++m_cursor)
        CloseSlot(m_previous[m_cursor]);
    if (m_cursor < m_previous.size() && m_previous[m_cursor].pid == pid)
        m_current.push_back(m_previous[m_cursor++]);
    else
        m_current.push_back(Slot{pid, {-1, -1}});
    return m_current.back();
}

int CProcDescriptors::Open(int dirFd, const char* path, int flags)
{
    int fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && m_kept > 0) {
        Shed();
        fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC | flags);
    }
    return fd;
}

// Out of descriptors: give back every kept one and keep at most half as many from now on.
void CProcDescriptors::Shed()
{
    m_budget = m_kept / 2;
    for (size_t i = m_cursor; i < m_previous.size(); ++i)
        CloseSlot(m_previous[i]);
    for (Slot& slot : m_current)
        CloseSlot(slot);
}

ssize_t CProcDescriptors::Read(int rootFd, DWORD pid, File file, char* buffer, size_t size)
{
    Slot* slot = m_keep ? &SlotFor(pid) : nullptr;
    if (slot && slot->fd[file] >= 0) {
        const ssize_t n = ReadFrom(slot->fd[file], buffer, size);
        if (n >= 0)
            return n;
        close(slot->fd[file]);  // its process has gone; the identifier may have a new one
        slot->fd[file] = -1;
        --m_kept;
    }
    char path[32];
    char* end = std::to_chars(path, path + 16, pid).ptr;
    for (const char* c = kLeaf[file]; *c != '\0'; ++c)
        *end++ = *c;
    *end = '\0';
    const int fd = Open(rootFd, path);
    if (fd < 0)
        return -1;
    const ssize_t n = ReadFrom(fd, buffer, size);
    slot = m_keep ? &m_current.back() : nullptr;  // shedding keeps the slots where they are
    if (n >= 0 && slot && m_kept < m_budget)
        Keep(*slot, file, fd);
    else
        close(fd);
    return n;
}

// Moved above the floor, the descriptor leaves its number to the rest of the program.
void CProcDescriptors::Keep(Slot& slot, File file, int fd)
{
    if (fd < m_floor) {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, m_floor);
        close(fd);
        if (high < 0)
            return;
        fd = high;
    }
    slot.fd[file] = fd;
    ++m_kept;
}

void CProcDescriptors::EndScan()
{
    for (; m_cursor < m_previous.size(); ++m_cursor)
        CloseSlot(m_previous[m_cursor]);
    std::erase_if(m_current, [](const Slot& slot) { return slot.fd[kStat] < 0 && slot.fd[kStatm] < 0; });
    m_previous.swap(m_current);
    m_current.clear();
    m_cursor = 0;
}
