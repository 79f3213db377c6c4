/*
 * Builds, copies and frees variants, arrays and length-prefixed strings on the heap. Copying and
 * destroying recurse, since a variant may hold an array whose elements are variants: VariantCopy
 * reaches SafeArrayPutElement through CopyArray, and VariantClear and SafeArrayDestroy call each
 * other. An open SafeArrayAccessData makes SafeArrayDestroy refuse, and with it VariantClear.
 */
#include "platform/Ole.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// 0 marks a type that arrays cannot hold; SafeArrayCreate refuses it.
ULONG ElementSize(VARTYPE vt)
{
    switch (vt) {
    case VT_UI1: return 1;
    case VT_BSTR: return sizeof(BSTR);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

// The element at an index, or null when the index is outside the bounds.
void* ElementAt(SAFEARRAY* array, const LONG* indices)
{
    if (!array || !indices)
        return nullptr;
    const SAFEARRAYBOUND& bound = array->rgsabound[0];
    // Widened first so that the subtraction cannot overflow. With lower bound 5, index 7 gives
    // offset 2; an empty array rejects every index, so its null data is never used.
    const long long offset = static_cast<long long>(*indices) - bound.lLbound;
    if (offset < 0 || offset >= static_cast<long long>(bound.cElements))
        return nullptr;
    return static_cast<BYTE*>(array->pvData) + offset * array->cbElements;
}

// Copies by byte count, so zeros inside the string and odd lengths survive. Null gives null, so a
// caller must look at the source to tell that from a failed allocation.
BSTR CopyString(BSTR string)
{
    return string ? SysAllocStringByteLen(reinterpret_cast<const char*>(string), SysStringByteLen(string))
                  : nullptr;
}

HRESULT CopyArray(SAFEARRAY* source, SAFEARRAY** copy)
{
    SAFEARRAY* made = SafeArrayCreateVector(source->vt, source->rgsabound[0].lLbound,
                                            source->rgsabound[0].cElements);
    if (!made)
        return E_OUTOFMEMORY;
    for (ULONG i = 0; i < source->rgsabound[0].cElements; ++i) {
        // Elements are addressed by the caller's numbering: lower bound 1 and three elements give
        // indices 1, 2 and 3.
        LONG index = source->rgsabound[0].lLbound + static_cast<LONG>(i);
        const HRESULT stored = SafeArrayPutElement(made, &index, ElementAt(source, &index));
        if (stored != S_OK) {
            // The half-filled array is destroyed and *copy left as it was, so the caller has
            // nothing to free.
            SafeArrayDestroy(made);
            return stored;
        }
    }
    *copy = made;
    return S_OK;
}

// Dimensions count from 1. The upper bound is inclusive, so an empty array with lower bound 0
// reports -1.
HRESULT BoundOf(SAFEARRAY* array, UINT dimension, LONG* bound, bool upper)
{
    if (!array || !bound)
        return E_INVALIDARG;
    if (dimension != 1)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& range = array->rgsabound[0];
    *bound = upper ? static_cast<LONG>(range.lLbound + static_cast<long long>(range.cElements) - 1) : range.lLbound;
    return S_OK;
}

}  // namespace

// For raw storage: whatever the variant held is overwritten, not freed.
void VariantInit(VARIANT* variant)
{
    if (!variant)
        return;
    std::memset(variant, 0, sizeof *variant);
    variant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* variant)
{
    if (!variant)
        return E_INVALIDARG;
    if (variant->vt == VT_BSTR) {
        SysFreeString(variant->bstrVal);
    } else if (variant->vt & VT_ARRAY) {
        // On a locked array the variant keeps its type and pointer, so it can be cleared again
        // once the data is released.
        const HRESULT destroyed = SafeArrayDestroy(variant->parray);
        if (destroyed != S_OK)
            return destroyed;
    }
    VariantInit(variant);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    if (destination == source)
        return S_OK;
    // Plain values are complete with this member-wise copy; an owned string or array is then
    // replaced by a duplicate. The destination is touched only after that succeeds, so a failure
    // leaves its value alone, and the source may even lie inside the array the destination holds.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal) {
        copy.bstrVal = CopyString(source->bstrVal);
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if ((source->vt & VT_ARRAY) && source->parray) {
        const HRESULT copied = CopyArray(source->parray, &copy.parray);
        if (copied != S_OK)
            return copied;
    }
    VariantClear(destination);
    *destination = copy;
    return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds)
{
    const ULONG size = ElementSize(vt);
    if (cDims != 1 || !bounds || size == 0)
        return nullptr;
    auto* array = new (std::nothrow) SAFEARRAY{1, 0, size, 0, nullptr, vt, {bounds[0]}};
    if (!array)
        return nullptr;
    if (bounds[0].cElements > 0) {
        // Zeroed memory makes each element a valid empty value, which SafeArrayPutElement and
        // SafeArrayDestroy rely on when they release what an element holds.
        array->pvData = std::calloc(bounds[0].cElements, size);
        if (!array->pvData) {
            delete array;
            return nullptr;
        }
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements)
{
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array)
{
    if (!array)
        return S_OK;
    // Checked before anything is freed, so a refused call leaves the array whole.
    if (array->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
        BYTE* element = static_cast<BYTE*>(array->pvData) + i * array->cbElements;
        if (array->vt == VT_VARIANT)
            VariantClear(reinterpret_cast<VARIANT*>(element));
        else if (array->vt == VT_BSTR)
            SysFreeString(*reinterpret_cast<BSTR*>(element));
    }
    std::free(array->pvData);
    delete array;
    return S_OK;
}

// For a string array, value is the BSTR itself; for other types it points to the value.
// SafeArrayGetElement differs: there value points to the BSTR that receives the copy.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value)
{
    void* element = ElementAt(array, indices);
    if (!element)
        return array && indices ? DISP_E_BADINDEX : E_INVALIDARG;
    if (!value)
        return E_INVALIDARG;
    if (array->vt == VT_VARIANT)
        return VariantCopy(static_cast<VARIANT*>(element), static_cast<const VARIANT*>(value));
    if (array->vt == VT_BSTR) {
        BSTR copy = CopyString(static_cast<BSTR>(value));
        if (value && !copy)
            return E_OUTOFMEMORY;
        // The old string goes only after the copy exists, so a failed allocation keeps the
        // element.
        SysFreeString(*static_cast<BSTR*>(element));
        *static_cast<BSTR*>(element) = copy;
        return S_OK;
    }
    std::memcpy(element, value, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value)
{
    void* element = ElementAt(array, indices);
    if (!element)
        return array && indices ? DISP_E_BADINDEX : E_INVALIDARG;
    if (!value)
        return E_INVALIDARG;
    if (array->vt == VT_VARIANT) {
        auto* out = static_cast<VARIANT*>(value);
        // The caller's storage may be uninitialised, and VariantCopy clears its destination, which
        // would otherwise free a garbage pointer.
        VariantInit(out);
        return VariantCopy(out, static_cast<const VARIANT*>(element));
    }
    if (array->vt == VT_BSTR) {
        BSTR source = *static_cast<BSTR*>(element);
        BSTR copy = CopyString(source);
        if (source && !copy)
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = copy;
        return S_OK;
    }
    std::memcpy(value, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data)
{
    if (!array || !data)
        return E_INVALIDARG;
    // Each successful call needs its own SafeArrayUnaccessData before the array can be destroyed.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array)
{
    if (!array)
        return E_INVALIDARG;
    // The count is unsigned: going below 0 would wrap and leave the array locked.
    if (array->cLocks == 0)
        return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    return BoundOf(array, dimension, bound, false);
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound)
{
    return BoundOf(array, dimension, bound, true);
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length)
{
    // Leaves room for the count and the terminator, keeping the block below 2 GiB.
    if (length > 0x7FFFFFF0u)
        return nullptr;
    // A string of 5 bytes takes 4 + 5 + 2 = 11, and the returned pointer is 4 bytes into the
    // block.
    auto* block = static_cast<BYTE*>(std::malloc(sizeof(DWORD) + length + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const DWORD count = length;
    std::memcpy(block, &count, sizeof count);
    if (bytes)
        std::memcpy(block + sizeof(DWORD), bytes, length);
    else
        std::memset(block + sizeof(DWORD), 0, length);
    std::memset(block + sizeof(DWORD) + length, 0, sizeof(OLECHAR));
    return reinterpret_cast<BSTR>(block + sizeof(DWORD));
}

UINT SysStringByteLen(BSTR string)
{
    if (!string)
        return 0;
    DWORD count;
    std::memcpy(&count, reinterpret_cast<const BYTE*>(string) - sizeof(DWORD), sizeof count);
    return count;
}

void SysFreeString(BSTR string)
{
    // Steps back over the count to the address malloc gave, so only pointers from
    // SysAllocStringByteLen may come here.
    if (string)
        std::free(reinterpret_cast<BYTE*>(string) - sizeof(DWORD));
}
