// The hash lookups against the walk of the list they stand for, on lists with many shared
// identities and paths, rows taken over under new identities and rows met along the way.

#include <memory>
#include <random>
#include <gtest/gtest.h>

#include "model/EntryIndex.h"
#include "model/ListEntry.h"

namespace {

// Builds random lists of rows and checks that the index returns the very row a plain walk of the
// list returns, while the list keeps changing. The fixture owns the rows and holds the two walks;
// each step of the test compares both lookups, then applies at most one change. A row's list
// position ties the index, the rows and the test's met flags together, so all of them have to
// change in step.
class IndexFixture {
public:
    IndexFixture(unsigned seed, int count) : random(seed)
    {
        for (int i = 0; i < count; ++i)
            Append();
    }
    void Append()
    {
        const int position = static_cast<int>(rows.size());
        owned.push_back(std::make_unique<CListEntry>(nullptr, "r", Pick(12), Path()));
        owned.back()->SetStartTime(static_cast<LONGLONG>(Pick(3)));
        owned.back()->SetListPosition(position);
        rows.push_back(owned.back().get());
    }
    // Both bounds are inclusive, so results run from 0 to below - 1. A below of 0 would wrap to
    // the largest DWORD, so callers check for an empty list first.
    DWORD Pick(DWORD below) { return std::uniform_int_distribution<DWORD>(0, below - 1)(random); }
    std::string Path() { return Pick(4) == 0 ? std::string() : "/bin/p" + std::to_string(Pick(6)); }

    CListEntry* WalkById(DWORD id, LONGLONG start, bool matchStart) const
    {
        for (CListEntry* e : rows)
            if (e->GetId() == id && (!matchStart || e->GetStartTime() == start))
                return e;
        return nullptr;
    }
    CListEntry* WalkByPath(const std::string& path, const std::vector<bool>& met) const
    {
        // Among unmet rows sharing a path the first in list order wins; an empty path finds
        // nothing, though rows may have one.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!path.empty() && !met[i] && rows[i]->Path() == path)
                return rows[i];
        return nullptr;
    }

    std::mt19937 random;
    std::vector<std::unique_ptr<CListEntry>> owned;
    std::vector<CListEntry*> rows;
};

TEST(EntryIndexTest, AgreesWithAWalkOfTheList)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (bool matchStart : {false, true}) {
            IndexFixture f(seed, static_cast<int>(seed % 7) * 9);
            CEntryIndex index;
            index.Build(f.rows, matchStart, true, 64);
            std::vector<bool> met(f.rows.size(), false);
            for (int step = 0; step < 200; ++step) {
                // Starting rows have identities 0 to 11, so 12 and 13 miss until an appended row
                // takes one.
                const DWORD id = f.Pick(14);
                const LONGLONG start = f.Pick(3);
                ASSERT_EQ(index.FindById(id, start), f.WalkById(id, start, matchStart)) << seed << " " << step;
                const std::string path = f.Path();
                ASSERT_EQ(index.FindUnmetByPath(path), f.WalkByPath(path, met)) << seed << " " << step;
                switch (f.Pick(4)) {
                case 0:  // a row met by the refresh
                    if (!f.rows.empty()) {
                        const DWORD at = f.Pick(static_cast<DWORD>(f.rows.size()));
                        met[at] = true;
                        index.MarkMet(static_cast<int>(at));
                    }
                    break;
                case 1:  // a row taken over under an identity no row has
                    if (!f.rows.empty() && !f.WalkById(100 + step, start, matchStart)) {
                        CListEntry* row = f.rows[f.Pick(static_cast<DWORD>(f.rows.size()))];
                        // 100 + step lies above every identity looked up, so later lookups show
                        // whether the row's old identity still finds it.
                        row->SetId(100 + static_cast<DWORD>(step));
                        row->SetStartTime(start);
                        index.Add(row->GetListPosition());
                    }
                    break;
                case 2:  // a new row appended, met at once
                    if (f.rows.size() < 60 && !f.WalkById(id, start, matchStart)) {
                        f.Append();
                        f.rows.back()->SetId(id);
                        f.rows.back()->SetStartTime(start);
                        met.push_back(true);
                        // No MarkMet follows, yet the walk skips this row, so the index must not
                        // offer it by path.
                        index.Add(f.rows.back()->GetListPosition());
                    }
                    break;
                default:
                    break;
                }
            }
        }
    }
}

}  // namespace
