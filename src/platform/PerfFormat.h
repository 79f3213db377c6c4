#pragma once
// The self-describing performance-data block: a PERF_DATA_BLOCK header, then objects, each with
// its counter definitions and its instances, each instance followed by its counter block. The
// layout is the published one; every offset in it is a byte offset from the structure that holds
// it, so a reader must check each one against the bytes it was actually given.

#include <cstddef>

#include "platform/WinTypes.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

struct PERF_DATA_BLOCK {
    WCHAR Signature[4];     // "PERF"
    DWORD LittleEndian;
    DWORD Version;
    DWORD Revision;
    DWORD TotalByteLength;  // the whole block
    DWORD HeaderLength;     // offset of the first object
    DWORD NumObjectTypes;
    LONG DefaultObject;
    SYSTEMTIME SystemTime;
    LARGE_INTEGER PerfTime;
    LARGE_INTEGER PerfFreq;
    LARGE_INTEGER PerfTime100nSec;
    DWORD SystemNameLength;
    DWORD SystemNameOffset;
};

struct PERF_OBJECT_TYPE {
    DWORD TotalByteLength;   // offset of the next object
    DWORD DefinitionLength;  // offset of the first instance
    DWORD HeaderLength;      // offset of the first counter definition
    DWORD ObjectNameTitleIndex;
    DWORD ObjectNameTitle;
    DWORD ObjectHelpTitleIndex;
    DWORD ObjectHelpTitle;
    DWORD DetailLevel;
    DWORD NumCounters;
    LONG DefaultCounter;
    LONG NumInstances;       // PERF_NO_INSTANCES for an object without instances
    DWORD CodePage;
    LARGE_INTEGER PerfTime;  // when the object's data was taken, in PerfFreq units
    LARGE_INTEGER PerfFreq;
};

struct PERF_COUNTER_DEFINITION {
    DWORD ByteLength;  // offset of the next definition
    DWORD CounterNameTitleIndex;
    DWORD CounterNameTitle;
    DWORD CounterHelpTitleIndex;
    DWORD CounterHelpTitle;
    LONG DefaultScale;
    DWORD DetailLevel;
    DWORD CounterType;
    DWORD CounterSize;
    DWORD CounterOffset;  // offset of the value within an instance's counter block
};

struct PERF_INSTANCE_DEFINITION {
    DWORD ByteLength;  // offset of the instance's counter block
    DWORD ParentObjectTitleIndex;
    DWORD ParentObjectInstance;  // position of the parent instance within its object
    LONG UniqueID;
    DWORD NameOffset;  // offset of the zero-terminated UTF-16 name
    DWORD NameLength;  // bytes of the name, terminating zero included
};

struct PERF_COUNTER_BLOCK {
    DWORD ByteLength;  // offset of the next instance
};

constexpr LONG PERF_NO_INSTANCES = -1;
constexpr LONG PERF_NO_UNIQUE_ID = -1;
constexpr DWORD PERF_DETAIL_NOVICE = 100;

constexpr DWORD PERF_COUNTER_RAWCOUNT = 0x00010000;
constexpr DWORD PERF_COUNTER_LARGE_RAWCOUNT = 0x00010100;
constexpr DWORD PERF_100NSEC_TIMER = 0x20510500;
constexpr DWORD PERF_ELAPSED_TIME = 0x30240500;

static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(offsetof(PERF_DATA_BLOCK, HeaderLength) == 24);
static_assert(offsetof(PERF_DATA_BLOCK, NumObjectTypes) == 28);
static_assert(offsetof(PERF_DATA_BLOCK, SystemTime) == 36);
static_assert(offsetof(PERF_DATA_BLOCK, PerfTime) == 56);
static_assert(offsetof(PERF_DATA_BLOCK, SystemNameOffset) == 84);
static_assert(sizeof(PERF_DATA_BLOCK) == 88);
static_assert(offsetof(PERF_OBJECT_TYPE, NumCounters) == 32);
static_assert(offsetof(PERF_OBJECT_TYPE, NumInstances) == 40);
static_assert(offsetof(PERF_OBJECT_TYPE, PerfTime) == 48);
static_assert(sizeof(PERF_OBJECT_TYPE) == 64);
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterOffset) == 36);
static_assert(sizeof(PERF_COUNTER_DEFINITION) == 40);
static_assert(offsetof(PERF_INSTANCE_DEFINITION, NameOffset) == 16);
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == 24);
static_assert(sizeof(PERF_COUNTER_BLOCK) == 4);
