#pragma once
// Things one paint made that the next paint is likely to ask for again: a value is kept while
// the paint it was made in or the paint after it uses it, so what every paint uses is made once
// and what went out of use is dropped a paint later. User-interface thread only.

#include <cstddef>
#include <unordered_map>
#include <utility>

template <class Key, class Value, class Hash = std::hash<Key>>
class CPaintCache {
public:
    // The value for the key, made by make() unless this paint or the one before made it.
    template <class Make>
    Value& Get(const Key& key, Make make)
    {
        if (auto found = m_current.find(key); found != m_current.end())
            return found->second;
        if (auto found = m_previous.find(key); found != m_previous.end())
            return m_current.insert(m_previous.extract(found)).position->second;
        return m_current.emplace(key, make()).first->second;
    }

    // Starts a paint: what the paint before the last one used and the last one did not is dropped.
    void NextPaint()
    {
        m_previous = std::move(m_current);
        m_current.clear();
    }

    size_t Size() const { return m_current.size() + m_previous.size(); }

private:
    std::unordered_map<Key, Value, Hash> m_current;   // used in this paint
    std::unordered_map<Key, Value, Hash> m_previous;  // used in the paint before, not yet in this one
};
