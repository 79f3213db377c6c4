#pragma once
// How every registry value reaches its caller: a null buffer asks for the size, a buffer too small
// gets the size and ERROR_MORE_DATA, otherwise the bytes are copied. *cbData always ends up
// holding the value's size.

#include <cstring>
#include <span>

#include "platform/WinTypes.h"

inline LONG ReturnValueBytes(std::span<const BYTE> value, BYTE* data, DWORD* cbData)
{
    if (cbData == nullptr)
        return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
    const DWORD available = *cbData;
    *cbData = static_cast<DWORD>(value.size());
    if (data == nullptr)
        return ERROR_SUCCESS;
    if (available < value.size())
        return ERROR_MORE_DATA;
    if (!value.empty())
        std::memcpy(data, value.data(), value.size());
    return ERROR_SUCCESS;
}
