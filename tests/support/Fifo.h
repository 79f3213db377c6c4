#pragma once
// A FIFO for tests of readers that must never wait on one, and a guard that runs such a reader:
// when the reader has not returned long after it should have, the guard keeps opening the
// FIFOs' other ends, which lets a reader stuck in open() or read() go, until it returns, and
// reports that it was stuck.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <initializer_list>
#include <optional>
#include <string>

class Fifo {
public:
    explicit Fifo(std::string path) : m_path(std::move(path)) { m_made = mkfifo(m_path.c_str(), 0600) == 0; }
    ~Fifo()
    {
        if (m_made)
            unlink(m_path.c_str());
    }
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    bool Made() const { return m_made; }
    const std::string& Path() const { return m_path; }

    // The reader's result, or nullopt when it was still waiting after a generous while.
    template <class Reader> auto ReadWithoutWaiting(Reader reader) const
    {
        return ReadWithoutWaitingOn({this}, reader);
    }
    // The same for a reader that meets several FIFOs.
    template <class Reader>
    static auto ReadWithoutWaitingOn(std::initializer_list<const Fifo*> fifos, Reader reader)
        -> std::optional<decltype(reader())>
    {
        auto result = std::async(std::launch::async, reader);
        if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            return result.get();
        // A reader let go may open the next FIFO, or the same one again.
        do {
            for (const Fifo* fifo : fifos) {
                const int writer = open(fifo->m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    close(writer);
            }
        } while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
        return std::nullopt;
    }

private:
    std::string m_path;
    bool m_made = false;
};
