#pragma once
// The operations the program performs on one local process, named by its identifier.
//
// Every operation but the window lookup opens the process afresh and closes it before it
// returns; nothing is kept between calls, so a result depends on the arguments and the system
// alone. Two shortcuts: a working set that the machine's process scan of the last moment read
// (CLocalMachine::ScannedWorkingSet) is that scan's figure, without opening the process;
// and the icon of an executable is looked up once, then copied for every process of that
// executable (at most kIconCacheSize executables are kept; past that the cache starts afresh).
// Failures come back through the results (false, -1, 0, empty text, flag 0, no window);
// nothing is shown, thrown or logged.
//
// The application makes the one instance at start (SetProcessOps) and deletes it at exit; all
// other code reaches it through GetProcessOps.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/TaskIcon.h"
#include "platform/GdiObjects.h"
#include "platform/LocalMachine.h"
#include "platform/Ole.h"
#include "platform/Windows.h"

// Entries of the module handle table one module query fills.
constexpr int ModuleTableEntries = 1024;

class ProcessOps {
public:
    static constexpr size_t kIconCacheSize = 1024;

    // scans: the machine whose process-list scans give working sets without opening the process
    // (it outlives the operations); null: every working set is read from its process.
    explicit ProcessOps(const CLocalMachine* scans = nullptr) : m_scans(scans) {}
    ~ProcessOps();
    ProcessOps(const ProcessOps&) = delete;
    ProcessOps& operator=(const ProcessOps&) = delete;

    // True when the class was set (the kernel's answer, whatever it then grants).
    bool SetPriority(DWORD processId, DWORD priorityClass) const;
    // The priority class; -1 when the process cannot be opened, 0 when the class cannot be read.
    long GetPriority(DWORD processId) const;
    // The executable's full path (at most MAX_PATH - 1 characters); empty on failure.
    std::string GetImagePath(DWORD processId) const;
    // On success *success is 1 and *modules a VT_ARRAY | VT_VARIANT of module paths (VT_BSTR of
    // narrow bytes, VT_EMPTY for an unreadable path, VT_ERROR E_OUTOFMEMORY for a failed string),
    // executable first; the caller owns it. Otherwise *success is 0 and *modules untouched.
    void GetModules(DWORD processId, VARIANT* modules, SHORT* success) const;
    // The resident set in bytes, 64-bit; 0 on any failure.
    ULONGLONG GetWorkingSet(DWORD processId) const;
    // The first of the process's top-level windows as the user sees them (platform/Windows.h),
    // top of the stacking order first; none when it has no window.
    HWND FindProcessWindow(DWORD processId) const;
    // The windows that ask all of them whether the process answers: the top one of each of its
    // X clients (platform/Windows.h, GetProcessClientWindows), top first.
    std::vector<HWND> FindWindowsToAsk(DWORD processId) const;
    // The process icon in the transfer form: mask into *mask, colour into *colour (left empty for
    // a monochrome icon). True when found and converted; the caller owns both variants.
    bool GetIconArrays(DWORD processId, VARIANT* mask, VARIANT* colour) const;

    // The transfer form of one icon; false (variants empty) when a bitmap cannot be converted.
    // Destroys the icon.
    static bool IconToArrays(HICON icon, VARIANT* mask, VARIANT* colour);
    // One bitmap as a bitmap-file byte array in *array; no bitmap, or none convertible, leaves
    // *array untouched.
    static void BitmapToArray(HBITMAP bitmap, VARIANT* array);
    // The bitmap as a packed DIB of its own bit count; none on failure.
    static std::optional<DibBlock> BitmapToDib(HBITMAP bitmap);

private:
    // The executable's desktop-entry icon, else its top-level window's icon; null when neither.
    HICON ExtractProcessIcon(DWORD processId) const;
    // A copy of the icon of the executable at this path; null when it has none.
    HICON ExecutableIcon(const std::string& path) const;
    void ForgetIcons() const;

    // The path the last GetImagePath read, kept only until the next icon lookup (which uses it
    // when it is for the same process): the two calls a new row makes come one after the other.
    struct LastImage {
        DWORD processId = 0;
        std::string path;
    };

    const CLocalMachine* m_scans;                                   // may be null
    mutable std::unordered_map<std::string, HICON> m_iconsByPath;  // owned icons; null: none found
    mutable LastImage m_lastImage;                                  // processId 0: none
};

// The application's instance; null until the application sets it, and again after it clears it
// at exit. The application keeps ownership.
ProcessOps* GetProcessOps();
void SetProcessOps(ProcessOps* processOps);
