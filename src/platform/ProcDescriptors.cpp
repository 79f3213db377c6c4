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
    budget_ = BudgetFor(softLimit);
    floor_ = FloorFor(softLimit);
}

CProcDescriptors::~CProcDescriptors() { SetKeeping(false); }

void CProcDescriptors::SetKeeping(bool keep)
{
    for (Slot& slot : previous_)
        CloseSlot(slot);
    for (Slot& slot : current_)
        CloseSlot(slot);
    previous_.clear();
    current_.clear();
    cursor_ = 0;
    keep_ = keep;
}

void CProcDescriptors::CloseSlot(Slot& slot)
{
    for (int& fd : slot.fd) {
        if (fd >= 0) {
            close(fd);
            --kept_;
        }
        fd = -1;
    }
}

void CProcDescriptors::BeginScan()
{
    cursor_ = 0;
    current_.clear();
}

// The slots of processes the scan has passed by were not read: those processes have gone.
CProcDescriptors::Slot& CProcDescriptors::SlotFor(DWORD pid)
{
    if (!current_.empty() && current_.back().pid == pid)
        return current_.back();
    for (; cursor_ < previous_.size() && previous_[cursor_].pid < pid; ++cursor_)
        CloseSlot(previous_[cursor_]);
    if (cursor_ < previous_.size() && previous_[cursor_].pid == pid)
        current_.push_back(previous_[cursor_++]);
    else
        current_.push_back(Slot{pid, {-1, -1}});
    return current_.back();
}

int CProcDescriptors::Open(int dirFd, const char* path, int flags)
{
    int fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC | flags);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && kept_ > 0) {
        Shed();
        fd = openat(dirFd, path, O_RDONLY | O_CLOEXEC | flags);
    }
    return fd;
}

// Out of descriptors: give back every kept one and keep at most half as many from now on.
void CProcDescriptors::Shed()
{
    budget_ = kept_ / 2;
    for (size_t i = cursor_; i < previous_.size(); ++i)
        CloseSlot(previous_[i]);
    for (Slot& slot : current_)
        CloseSlot(slot);
}

ssize_t CProcDescriptors::Read(int rootFd, DWORD pid, File file, char* buffer, size_t size)
{
    Slot* slot = keep_ ? &SlotFor(pid) : nullptr;
    if (slot && slot->fd[file] >= 0) {
        const ssize_t n = ReadFrom(slot->fd[file], buffer, size);
        if (n >= 0)
            return n;
        close(slot->fd[file]);  // its process has gone; the identifier may have a new one
        slot->fd[file] = -1;
        --kept_;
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
    slot = keep_ ? &current_.back() : nullptr;  // shedding keeps the slots where they are
    if (n >= 0 && slot && kept_ < budget_)
        Keep(*slot, file, fd);
    else
        close(fd);
    return n;
}

// Moved above the floor, the descriptor leaves its number to the rest of the program.
void CProcDescriptors::Keep(Slot& slot, File file, int fd)
{
    if (fd < floor_) {
        const int high = fcntl(fd, F_DUPFD_CLOEXEC, floor_);
        close(fd);
        if (high < 0)
            return;
        fd = high;
    }
    slot.fd[file] = fd;
    ++kept_;
}

void CProcDescriptors::EndScan()
{
    for (; cursor_ < previous_.size(); ++cursor_)
        CloseSlot(previous_[cursor_]);
    std::erase_if(current_, [](const Slot& slot) { return slot.fd[kStat] < 0 && slot.fd[kStatm] < 0; });
    previous_.swap(current_);
    current_.clear();
    cursor_ = 0;
}
