/*
 * Reads a file into a string under a byte limit, and takes decimal numbers off the front of such
 * text. Both readers hand their descriptor to ReadToEnd, which owns it from then on and closes it
 * before returning.
 */
#include "platform/ProcFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads the open descriptor to its end and closes it.
std::optional<std::string> ReadToEnd(int fd, std::size_t maxBytes)
{
    std::string contents;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        // Checked before appending, so contents never outgrows maxBytes: with a limit of 10, a
        // file of exactly 10 bytes is returned and an 11th byte gives nullopt.
        if (got <= 0 || contents.size() + static_cast<std::size_t>(got) > maxBytes) {
            close(fd);
            if (got == 0)
                return contents;
            return std::nullopt;
        }
        contents.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::optional<std::string> ReadProcFile(const char* path, std::size_t maxBytes)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return ReadToEnd(fd, maxBytes);
}

std::optional<std::string> ReadRegularFile(const char* path, std::size_t maxBytes)
{
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    // Asking the descriptor, not the path, ties the check to the file that is read. The size only
    // refuses early; ReadToEnd counts again, as the file may grow.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<unsigned long long>(status.st_size) > maxBytes) {
        close(fd);
        return std::nullopt;
    }
    return ReadToEnd(fd, maxBytes);
}

std::optional<unsigned long long> TakeNumber(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    unsigned long long value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        const unsigned digit = static_cast<unsigned>(text.front() - '0');
        // The largest value that still takes this digit: 1844674407370955161 accepts a 5 but not a
        // 6.
        if (value > (~0ull - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
        text.remove_prefix(1);
    }
    return value;
}
