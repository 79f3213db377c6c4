#pragma once
// Text that holds a credential: one buffer of its own, never copied, overwritten with zeros
// (explicit_bzero, which the compiler may not leave out) when it is wiped or destroyed.
//
// Moving hands the buffer over; there is no copy. Equals compares in time that depends on the
// lengths alone. Not thread-safe: one owner at a time.

#include <cstddef>
#include <memory>
#include <string_view>

class CSecretText {
public:
    CSecretText() = default;
    explicit CSecretText(std::string_view text);
    ~CSecretText() { Wipe(); }
    CSecretText(CSecretText&& other) noexcept;
    CSecretText& operator=(CSecretText&& other) noexcept;
    CSecretText(const CSecretText&) = delete;
    CSecretText& operator=(const CSecretText&) = delete;

    // Zero-terminated; "" once wiped.
    const char* CStr() const { return m_data ? m_data.get() : ""; }
    std::string_view View() const { return {CStr(), m_size}; }
    bool Empty() const { return m_size == 0; }
    bool Equals(std::string_view text) const;

    // Overwrites the buffer and lets it go; the text is empty afterwards.
    void Wipe();

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
};

// Overwrites the bytes of text the program had to hold in an ordinary string.
void WipeBytes(char* data, size_t size);
