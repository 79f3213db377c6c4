/*
 * The constructor copies the text into a buffer one byte longer than m_size, and Wipe is the one
 * place that zeroes and frees it, shared by the destructor and move assignment.
 */
#include "platform/SecretText.h"

#include <cstring>
#include <new>
#include <utility>

void WipeBytes(char* data, size_t size)
{
    if (data && size > 0)
        explicit_bzero(data, size);
}

CSecretText::CSecretText(std::string_view text) : m_data(new (std::nothrow) char[text.size() + 1])
{
    // A failed allocation leaves an empty object, since m_size is still 0.
    if (!m_data)
        return;
    std::memcpy(m_data.get(), text.data(), text.size());
    m_data[text.size()] = '\0';
    m_size = text.size();
}

CSecretText::CSecretText(CSecretText&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(std::exchange(other.m_size, 0))
{
}

CSecretText& CSecretText::operator=(CSecretText&& other) noexcept
{
    if (this != &other) {
        // Must come before the move, which would free the old buffer with its text still readable.
        Wipe();
        m_data = std::move(other.m_data);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

bool CSecretText::Equals(std::string_view text) const
{
    if (text.size() != m_size)
        return false;
    // Differing bits gather here without an early exit, so timing does not show where a mismatch
    // lies.
    unsigned char difference = 0;
    for (size_t i = 0; i < m_size; ++i)
        difference |= static_cast<unsigned char>(m_data[i] ^ text[i]);
    return difference == 0;
}

void CSecretText::Wipe()
{
    if (m_data)
        WipeBytes(m_data.get(), m_size + 1);
    m_data.reset();
    m_size = 0;
}
