// The store keeps its order change by change; these tests hold it against the plain rule: the list
// as if every change appended or removed in place and a stable sort followed each sorted change.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace {

using qz::Json;

class Ranked : public qz::Model<Ranked> {
public:
    // Highest level first. The comparison is strict, so equal levels count as ties and keep their
    // earlier order.
    static bool comparator(const Ranked& a, const Ranked& b) {
        return a.get("level").get<int>() > b.get("level").get<int>();
    }
};

struct Row {
    int id;
    int level;
};

// The reference list.
class Reference {
public:
    // Must follow the same rule as Ranked::comparator, and must be stable, or the two lists would
    // differ on ties.
    void sort() {
        std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) { return a.level > b.level; });
    }
    // A row whose id is already listed is removed and appended again, so it loses its old place.
    // Within a batch the later duplicate wins: {4, 1} then {4, 2} leaves only {4, 2}. Sorting
    // waits until the whole batch is in.
    void add(const std::vector<Row>& batch, bool sorted) {
        for (const Row& row : batch) {
            std::erase_if(rows_, [&](const Row& r) { return r.id == row.id; });
            rows_.push_back(row);
        }
        if (sorted) sort();
    }
    // Changes the level where the row stands, which decides ties. With id 1 at level 3 before id 2
    // at level 2, lowering 1 to level 2 keeps the order 1, 2; removing and appending it would give
    // 2, 1.
    void update(int id, int level, bool sorted) {
        for (Row& r : rows_) {
            if (r.id == id) r.level = level;
        }
        if (sorted) sort();
    }
    // Never sorts, so disorder left by earlier unsorted changes stays.
    void destroy(int id) {
        std::erase_if(rows_, [&](const Row& r) { return r.id == id; });
    }
    std::vector<int> ids() const {
        std::vector<int> out;
        for (const Row& r : rows_) out.push_back(r.id);
        return out;
    }
    const std::vector<Row>& rows() const { return rows_; }

private:
    std::vector<Row> rows_;
};

std::vector<int> storedIds() {
    std::vector<int> out;
    const auto list = Ranked::store()->records();
    for (const auto& record : *list) out.push_back(record->id().get<int>());
    return out;
}

// Applies the same random change to the store and to the reference, then compares ids after every
// step, so a failure points at the change that caused it.
TEST(StoreOrder, EveryKindOfChangeKeepsTheOrderOfAStableSort) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Ranked::setup("Ranked", {"level"});
        Reference reference;
        std::mt19937 random(seed);
        // Gives 0 to n - 1. n must not be zero, which is why the cases that pick a row leave early
        // on an empty list.
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 300; ++step) {
            const int level = pick(4);  // few levels: many ties, so stability shows
            // About one change in five skips the sort, so later changes also meet a list that is
            // out of order.
            const bool sorted = pick(5) != 0;
            const Json options = {{"sort", sorted}};
            const auto& rows = reference.rows();
            switch (pick(6)) {
                case 0:
                case 1: {
                    const int id = pick(60);
                    // Leaves the switch only; the comparison below still runs. Replacing a stored
                    // id is left to the refresh case.
                    if (Ranked::exists(id)) break;
                    Ranked::create({{"id", id}, {"level", level}}, options);
                    reference.add({{id, level}}, sorted);
                    break;
                }
                case 2:
                    if (rows.empty()) break;
                    {
                        const int id = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))].id;
                        Ranked::update(id, {{"level", level}}, options);
                        reference.update(id, level, sorted);
                    }
                    break;
                case 3:
                    if (rows.empty()) break;
                    {
                        const int id = rows[static_cast<std::size_t>(pick(static_cast<int>(rows.size())))].id;
                        Ranked::models().destroy(id);
                        reference.destroy(id);
                    }
                    break;
                case 4: {
                    std::vector<Row> batch;
                    Json values = Json::array();
                    // Makes one to four rows. Their ids may repeat stored ones or each other,
                    // which tests replacement inside a single refresh.
                    for (int i = pick(4); i >= 0; --i) {
                        batch.push_back({pick(60), pick(4)});
                        values.push_back({{"id", batch.back().id}, {"level", batch.back().level}});
                    }
                    // No options are passed, and refresh then sorts, hence the fixed true for the
                    // reference.
                    Ranked::refresh(values);
                    reference.add(batch, true);
                    break;
                }
                default:
                    Ranked::sort();
                    reference.sort();
            }
            ASSERT_EQ(storedIds(), reference.ids()) << "seed " << seed << ", step " << step;
            ASSERT_EQ(Ranked::count(), reference.rows().size());
        }
        // -1 marks an empty list on either side; picked ids start at 0, so it cannot match a real
        // one.
        ASSERT_EQ(Ranked::first() ? Ranked::first()->id().get<int>() : -1,
                  reference.rows().empty() ? -1 : reference.rows().front().id);
        Ranked::destroyAll();
    }
}

// Two records under one cid: the index holds the later one, yet a removal takes the first one in
// the list that matches, as always.
TEST(StoreOrder, RemovalTakesTheFirstMatchingRecordWhenKeysCollide) {
    class Card : public qz::Model<Card> {};
    Card::setup("Card", {"name"});
    // The ids differ, so neither record replaces the other although they share a cid.
    Card::refresh(Json::parse(R"([{"id": 1, "cid": "k-1", "name": "a"}, {"id": 2, "cid": "k-1", "name": "b"}])"));
    ASSERT_EQ(Card::count(), 2u);
    // Has the shared cid but neither stored id, so only the cid can lead the removal to a record.
    const auto probe = Card::make({{"cid", "k-1"}});  // eql both
    probe->remove();
    ASSERT_EQ(Card::count(), 1u);
    // "b" is left, so the first record in the list went, not the later one that the index holds.
    EXPECT_EQ(Card::store()->records()->front()->field("name"), "b");
    Card::destroyAll();
}

}  // namespace
