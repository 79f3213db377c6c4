#pragma once
// Reading files of /proc, whose sizes the kernel does not report: read until the end, up to a
// limit that keeps a runaway file from taking all memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole file, or nullopt when it cannot be opened or read or is larger than maxBytes.
std::optional<std::string> ReadProcFile(const char* path, std::size_t maxBytes);

// Parses an unsigned decimal number at the front of text (after spaces), advancing text past
// it. nullopt when no digit is there or the value does not fit.
std::optional<unsigned long long> TakeNumber(std::string_view& text);
