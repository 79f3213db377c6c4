#pragma once
// The configuration and performance registry of a machine.
//
// Two trees a machine: its configuration tree (platform/MachineTree.h) and its performance tree,
// which serves "Counter 009", the English name table, and, for a value name made of decimal
// title indexes, one performance block (platform/PerfFormat.h) holding those objects. The
// predefined keys HKEY_LOCAL_MACHINE and HKEY_PERFORMANCE_DATA only name a tree: this machine's
// root keys come from its CLocalMachine (platform/LocalMachine.h, Key), another machine's from
// RegConnectRegistryA; a predefined key itself is opened or queried by nothing
// (ERROR_INVALID_HANDLE).
//
// Contract:
// - RegQueryValueExA with a null data pointer stores the value's size in *cbData and succeeds;
//   with a buffer smaller than the value it stores the size and returns ERROR_MORE_DATA.
// - A performance query that gets ERROR_MORE_DATA (or only the size) keeps the block it built,
//   and serves it to the following retry with the same value name, so /proc is scanned once per
//   refresh. The value names the /proc source accepts are described in platform/ProcPerfSource.h.
// - This machine's query of the Process object alone (the process list's) is scanned beside the
//   caller, on a thread of its source's own, and answered from the newest scan finished
//   (platform/LocalPerfSource.h): it waits only for the very first scan, or after
//   RegRequestFreshPerformanceData. Other performance queries are scanned at once.
// - Key paths and value names compare without regard to case.
// - Failures come back as Win32 error codes; nothing is thrown or logged.
// - Single-threaded: callers use the registry from the user-interface thread only.
//
// Remote machines: RegConnectRegistryA gives the HKEY_LOCAL_MACHINE or HKEY_PERFORMANCE_DATA of
// another machine, read through Performance Co-Pilot (platform/PcpPerfSource.h). Its tree is
// the configuration tree with "NUMBER_OF_PROCESSORS" the machine's hinv.ncpu (missing until it
// has first answered); its performance values are built from that machine's newest answer and
// never wait for the network. Both keys of one machine share one connection, which lasts until
// the last key of it is closed.

#include <optional>
#include <string>

#include "platform/MachineStatus.h"
#include "platform/MachineTree.h"
#include "platform/ProcessDetails.h"
#include "platform/WinTypes.h"

struct RegKeyNode;
using HKEY = RegKeyNode*;
using REGSAM = DWORD;

extern const HKEY HKEY_LOCAL_MACHINE;
extern const HKEY HKEY_PERFORMANCE_DATA;

constexpr REGSAM KEY_READ = 0x20019;

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM desired, HKEY* result);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* cbData);
LONG RegCloseKey(HKEY key);

// machineName: a host string (platform/MachineSpec.h), with or without two leading
// backslashes; null or empty is ERROR_INVALID_PARAMETER (this machine's keys come from its
// CLocalMachine). key: HKEY_LOCAL_MACHINE or HKEY_PERFORMANCE_DATA. Succeeds at once for any
// other name, because connecting goes on in the background: an unknown host, a refused
// connection or a bad address show in the status. The key is closed with RegCloseKey.
LONG RegConnectRegistryA(const char* machineName, HKEY key, HKEY* result);

// The next query of the Process object through this HKEY_PERFORMANCE_DATA key is answered from a
// scan begun after this call, waiting for it (within CLocalPerfSource::kFreshWithin), instead of
// from the newest scan finished: for a list shown again after a while. A remote machine's key
// gains nothing (its queries never wait). ERROR_INVALID_HANDLE for any other key.
LONG RegRequestFreshPerformanceData(HKEY key);

// The state of the machine whose key this is (or of a key opened below it); kLocal for this
// machine's keys, the predefined keys and a null key.
MachineStatus RegQueryMachineStatus(HKEY key);

// What the remote machine of this key gave of the process with this identifier and start (its
// block's Elapsed Time) beyond its figures: owner, command line and wall-clock start
// (platform/PcpPerfSource.h). nullopt for this machine's keys, for a null key and when the
// machine gave nothing of that process.
std::optional<ProcessDetails> RegQueryProcessDetails(HKEY key, DWORD id, LONGLONG startTime);
