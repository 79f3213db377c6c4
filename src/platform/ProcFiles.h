#pragma once
// Reading files whose sizes cannot be trusted: those of /proc, which the kernel does not report,
// and files that anyone may have put in the user's data folders. Read until the end, up to a
// limit that keeps a runaway file from taking all memory.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole file, or nullopt when it cannot be opened or read or is larger than maxBytes.
std::optional<std::string> ReadProcFile(const char* path, std::size_t maxBytes);

// The whole file when the path names a regular file (through symbolic links) of at most maxBytes;
// otherwise nullopt. A FIFO, a device or a socket is never waited on: it is opened without
// blocking and refused before anything is read.
std::optional<std::string> ReadRegularFile(const char* path, std::size_t maxBytes);

// Parses an unsigned decimal number at the front of text (after spaces), advancing text past
// it. nullopt when no digit is there or the value does not fit.
std::optional<unsigned long long> TakeNumber(std::string_view& text);
