#pragma once
// Self-describing values: VARIANT, one-dimensional SAFEARRAYs and length-prefixed strings.
//
// Only what the program carries exists: VT_EMPTY, VT_ERROR (an SCODE), VT_BSTR (a string whose
// memory may hold narrow bytes), VT_UI1 and VT_VARIANT elements, and VT_ARRAY of those.
//
// Contract:
// - A variant owns what it holds: VariantClear frees its string or destroys its array and
//   leaves it VT_EMPTY. SafeArrayPutElement stores a copy; SafeArrayGetElement hands out a copy
//   the caller clears.
// - Arrays have one dimension. SafeArrayDestroy fails while the data is accessed
//   (SafeArrayAccessData without SafeArrayUnaccessData) and otherwise clears every element.
// - Allocation failure comes back as E_OUTOFMEMORY or a null pointer; nothing is thrown.

#include <cstdint>

#include "platform/WinTypes.h"

using VARTYPE = USHORT;
using SCODE = LONG;
using OLECHAR = WCHAR;
// Points just past a 4-byte byte count; the bytes are followed by two zero bytes.
using BSTR = OLECHAR*;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_VARIANT = 12;
constexpr VARTYPE VT_UI1 = 17;
constexpr VARTYPE VT_ARRAY = 0x2000;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000D);

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY {
    USHORT cDims;         // always 1
    USHORT fFeatures;     // unused: 0
    ULONG cbElements;     // bytes per element
    ULONG cLocks;         // open SafeArrayAccessData calls
    void* pvData;         // cElements * cbElements bytes (may be null for 0 elements)
    VARTYPE vt;           // element type: VT_UI1, VT_BSTR or VT_VARIANT
    SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        BYTE bVal;
        LONG lVal;
        SCODE scode;
        BSTR bstrVal;
        SAFEARRAY* parray;
        std::uint64_t ullVal;
    };
};

void VariantInit(VARIANT* variant);
HRESULT VariantClear(VARIANT* variant);
// Deep copy: strings and arrays are duplicated. The destination is cleared first.
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

// cDims must be 1. Elements start zeroed (VT_EMPTY variants, null strings).
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);

// A string of exactly length bytes copied from bytes (zeros when bytes is null), then two zero
// bytes. Null when it cannot be allocated.
BSTR SysAllocStringByteLen(const char* bytes, UINT length);
UINT SysStringByteLen(BSTR string);
void SysFreeString(BSTR string);
