#pragma once
// Hash lookups over a list's entries for one refresh: the first entry in list order with an
// identity (identifier, and start time where processes are told apart by it), and the first
// entry with an image path that the refresh has not met yet. They give what a walk of the list
// from its first entry would give, without one walk per instance.
//
// Call order: Build with the entries in list order, then any mix of lookups, Add (an entry
// appended to the list, or one whose identity changed) and MarkMet. Pointers in the entries
// array and the entries' image paths must not change until the next Build. The tables keep
// their memory between builds, so a refresh of a list that does not grow allocates nothing.

#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

class CListEntry;

class CEntryIndex {
public:
    // matchStart: identities include the start time (process lists); else the identifier alone.
    // room: how many entries may be added before the next Build.
    void Build(const std::vector<CListEntry*>& entries, bool matchStart, bool byPath, size_t room);

    // The first entry in list order whose identity is this one; null when none.
    CListEntry* FindById(DWORD id, LONGLONG startTime) const;
    // The first entry in list order with this image path that is not met; null for an empty path.
    CListEntry* FindUnmetByPath(std::string_view path);

    // Makes the entry at this list position findable under its current identity. Only for an
    // identity no other entry has, which is the case for every entry a refresh creates or takes
    // over (it found none under that identity first).
    void Add(int position);
    void MarkMet(int position) { m_met[position] = 1; }
    bool IsMet(int position) const { return m_met[position] != 0; }

private:
    struct IdSlot {
        DWORD id = 0;
        LONGLONG start = 0;
        int head = -1;  // first node of the identity's chain; -1: empty slot
        int tail = -1;  // last node of the chain
    };
    // A position in one identity chain. An entry whose identity changed stays in its old chain,
    // where lookups skip it, so chains are only ever appended to.
    struct Node {
        int position;
        int next;  // next node of the chain, -1 at its end
    };
    struct PathSlot {
        int key = -1;   // a position with this path, for comparing; -1: empty slot
        int head = -1;  // first position with this path not known to be met; -1 when none is left
        int tail = -1;  // last position with this path
        size_t hash = 0;
    };
    static bool Occupied(const IdSlot& slot) { return slot.head >= 0; }
    static bool Occupied(const PathSlot& slot) { return slot.key >= 0; }

    size_t IdSlotFor(DWORD id, LONGLONG start) const;
    size_t PathSlotFor(std::string_view path, size_t hash) const;
    LONGLONG StartKey(LONGLONG start) const { return m_matchStart ? start : 0; }
    bool HasIdentity(int position, DWORD id, LONGLONG start) const;
    void Chain(int position);
    void ChainPath(int position);
    template <class Slot, class Matches>
    static size_t Probe(const std::vector<Slot>& table, size_t hash, Matches matches);

    const std::vector<CListEntry*>* m_entries = nullptr;  // the list's array, in list order
    bool m_matchStart = false;
    std::vector<IdSlot> m_idSlots;      // open addressing, size a power of two, at most half full
    std::vector<Node> m_nodes;          // every identity chain's nodes, in order of chaining
    std::vector<PathSlot> m_pathSlots;  // open addressing like m_idSlots; empty without byPath
    std::vector<int> m_pathNext;        // per position: next position with the same path, -1
    std::vector<unsigned char> m_met;   // per position: met in this refresh
};
