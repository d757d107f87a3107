#pragma once

#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

// A bounded map that drops its least recently used entry when a new key
// arrives while it is full.
template <typename Key, typename Value, int Capacity>
class LruCache
{
    static_assert(Capacity > 0);

public:
    // The value of the key, which becomes the most recently used one.
    std::optional<Value> find(const Key &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return std::nullopt;
        m_order.splice(m_order.end(), m_order, it->second.second);
        return it->second.first;
    }

    bool contains(const Key &key) const { return m_entries.find(key) != m_entries.end(); }

    void insert(const Key &key, Value value)
    {
        auto it = m_entries.find(key);
        if (it != m_entries.end()) {
            it->second.first = std::move(value);
            m_order.splice(m_order.end(), m_order, it->second.second);
            return;
        }
        if (int(m_entries.size()) >= Capacity) {
            m_entries.erase(m_order.front());
            m_order.pop_front();
        }
        m_order.push_back(key);
        m_entries.emplace(key, std::make_pair(std::move(value), std::prev(m_order.end())));
    }

    void remove(const Key &key)
    {
        auto it = m_entries.find(key);
        if (it == m_entries.end())
            return;
        m_order.erase(it->second.second);
        m_entries.erase(it);
    }

    void clear()
    {
        // Values are released after the cache is consistent again, so that a
        // destructor that looks at the cache finds it empty.
        auto entries = std::move(m_entries);
        m_entries.clear();
        m_order.clear();
        entries.clear();
    }

    int size() const { return int(m_entries.size()); }
    static constexpr int capacity() { return Capacity; }

private:
    std::list<Key> m_order;
    std::unordered_map<Key, std::pair<Value, typename std::list<Key>::iterator>> m_entries;
};
