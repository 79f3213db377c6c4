#pragma once
// The last N values of a row's percentages, oldest first, kept as a ring: a new value takes the
// oldest one's place, so a refresh writes one value instead of moving all of them.
//
// Reads index from the oldest value (0) to the newest (N - 1); begin() to end() walk them in that
// order. Iterators and references into it stay valid across Push and follow it: they read what
// the history holds at the time they are read.

#include <array>
#include <compare>
#include <cstddef>
#include <iterator>

#include "platform/WinTypes.h"

template <size_t N>
class CHistory {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = DWORD;
        using difference_type = std::ptrdiff_t;
        using pointer = const DWORD*;
        using reference = DWORD;

        const_iterator() = default;
        const_iterator(const CHistory* history, difference_type at) : m_history(history), m_at(at) {}
        DWORD operator*() const { return (*m_history)[static_cast<size_t>(m_at)]; }
        DWORD operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { return ++m_at, *this; }
        const_iterator operator++(int) { const_iterator was = *this; ++m_at; return was; }
        const_iterator& operator--() { return --m_at, *this; }
        const_iterator operator--(int) { const_iterator was = *this; --m_at; return was; }
        const_iterator& operator+=(difference_type n) { return m_at += n, *this; }
        const_iterator& operator-=(difference_type n) { return m_at -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.m_at == b.m_at; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.m_at <=> b.m_at; }

    private:
        const CHistory* m_history = nullptr;
        difference_type m_at = 0;  // 0: the oldest value
    };

    static constexpr size_t size() { return N; }
    DWORD operator[](size_t i) const { return m_values[(m_oldest + i) % N]; }
    DWORD front() const { return (*this)[0]; }
    DWORD back() const { return (*this)[N - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, static_cast<std::ptrdiff_t>(N)); }

    // Drops the oldest value and makes this the newest.
    void Push(DWORD value)
    {
        m_values[m_oldest] = value;
        m_oldest = (m_oldest + 1) % N;
    }

private:
    std::array<DWORD, N> m_values{};  // the ring; m_values[m_oldest] is the oldest value
    size_t m_oldest = 0;              // below N
};
