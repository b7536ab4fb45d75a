/*
 * Covers reading the JSON tables through TableMetaHelper and the two maps that GameConfig builds
 * from them. A table is read once, checked and cached. Some calls then hand out the cached rows
 * themselves and others hand out copies, and the tests pin down which is which by changing copies
 * and comparing addresses. Lookups differ in how strictly they compare values, and rows come in
 * numeric id order. Tests that need special tables put tests/data in front of the search paths and
 * restore the old paths afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "platform/FileUtils.h"

namespace {

using qz::Json;
using qz::TableMetaHelper;
using ::testing::AllOf;
using ::testing::HasSubstr;

// Turns a thrown qz::Error into its text, so that messages can be compared directly. When nothing
// is thrown the marker text comes back, which makes a missing error show up as a plain mismatch.
// Other exception types pass through and fail the test.
template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const qz::Error& e) {
        return e.what();
    }
    return "<no error>";
}

// Gives a missing row a value of its own, so hits and misses fit in the same comparison.
Json idOf(const std::optional<Json>& row) {
    return row ? (*row)["id"] : Json("<none>");
}

TEST(TableMetaHelper, RowCopiesLeaveTheCacheAloneWhileGetDataIsTheCacheItself) {
    auto byNumber = TableMetaHelper::getRow("equip", 200001);
    auto byText = TableMetaHelper::getRow("equip", "200001");
    ASSERT_TRUE(byNumber && byText);
    EXPECT_EQ(*byNumber, *byText);

    (*byNumber)["name"] = "changed";
    const Json& cached = TableMetaHelper::getData("equip");
    EXPECT_EQ(cached["200001"]["name"], "青铜剑");
    EXPECT_EQ(&cached, &TableMetaHelper::getData("equip"));  // read once, kept

    // Rows picked by a list of values are the cached rows, not copies.
    const auto shared = TableMetaHelper::getRows("equip", {200001});
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0], &cached["200001"]);
}

TEST(TableMetaHelper, GetRowByIdOrByNumericField) {
    struct Case {
        const char* table;
        // Kept as Json so that numbers, text and null can go through the same parameter.
        Json value;
        const char* field;
        Json id;
    };
    const Case cases[] = {
        {"level", 1002, "id", 1002},
        {"level", " 1002 ", "id", 1002},  // text that holds the number
        {"level", 1002.0, "id", 1002},
        {"level", 2, "instance", 1011},
        {"level", "2", "instance", 1011},  // compared as numbers
        {"level", 9, "instance", "<none>"},
        {"level", nullptr, "id", "<none>"},
        {"level", "abc", "id", "<none>"},
        {"level", "abc", "name", "<none>"},  // a value that is no number matches no row
        {"equip", 999, "id", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idOf(TableMetaHelper::getRow(c.table, c.value, c.field)), c.id)
            << c.table << " " << c.value << " " << c.field;
    }
}

TEST(TableMetaHelper, FieldLookupsCompareExactly) {
    // Unlike getRow, this compares type and value: the number 2 matches the stored 2, but the text
    // "2" does not.
    EXPECT_EQ(idOf(TableMetaHelper::getRowByField("level", 2, "instance")), 1011);
    EXPECT_EQ(idOf(TableMetaHelper::getRowByField("level", "2", "instance")), "<none>");
    EXPECT_EQ(idOf(TableMetaHelper::getRowByField("level", "汜水关", "name")), 1011);

    // The text "1002" does not equal the numeric id 1002, so just 1001 is picked. An empty list
    // picks nothing, while leaving the list out, as below, returns the whole table.
    const auto picked = TableMetaHelper::getRows("level", {1001, "1002"});
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ((*picked[0])["id"], 1001);
    EXPECT_TRUE(TableMetaHelper::getRows("level", {}).empty());

    auto all = TableMetaHelper::getRows("level");
    ASSERT_EQ(all.size(), 13u);
    all[0]["name"] = "changed";
    // The id is read as a double and turned back into key text, so the check finds the cached row
    // without assuming which row came first.
    const std::string key = TableMetaHelper::keyOf(all[0]["id"].get<double>());
    EXPECT_NE(TableMetaHelper::getData("level")[key]["name"], "changed");
}

TEST(TableMetaHelper, RowsInOrderAreKeyedByNumericId) {
    auto rows = TableMetaHelper::getRowsInOrder("level");
    std::vector<std::int64_t> ids;
    for (const auto& [id, row] : rows) ids.push_back(id);
    EXPECT_EQ(
        ids, (std::vector<std::int64_t>{1001, 1002, 1003, 1011, 1012, 1013, 1021, 1022, 1023, 5001, 5002, 5011, 5012}));
    // Writes into the returned map. The cached table must keep its own name for the row.
    rows[1001]["name"] = "changed";
    EXPECT_EQ(TableMetaHelper::getData("level")["1001"]["name"], "颍川之战");
}

TEST(TableMetaHelper, KeysComeFromAllKeys) {
    // The exact order matters here: keys come back as all_keys lists them.
    EXPECT_EQ(TableMetaHelper::getKeys("level_star"), (std::vector<std::string>{"id", "instance", "star", "reward"}));
    EXPECT_THAT(TableMetaHelper::getKeys("equip"), ::testing::IsSupersetOf({"id", "name", "type", "quality", "icon"}));
    // The name is looked up in all_keys, so the message differs from the one for a table file that
    // cannot be found.
    EXPECT_EQ(errorOf([] { TableMetaHelper::getKeys("no_such_table"); }), "table meta not found!");
}

// The record stores declare their attributes from all_keys: a column it misses would never be saved.
TEST(TableMetaHelper, AllKeysListsEveryColumnOfEveryShippedTable) {
    // Row "1" of all_keys has one column for a table's key list. Its own id column is no table and
    // is passed over.
    for (const auto& [table, listed] : TableMetaHelper::getData("all_keys").at("1").items()) {
        if (table == "id") continue;
        const std::vector<std::string> keys = TableMetaHelper::getKeys(table);
        for (const Json* row : TableMetaHelper::orderedRows(table))
            for (const auto& [column, value] : row->items())
                EXPECT_NE(std::find(keys.begin(), keys.end(), column), keys.end()) << table << "." << column;
    }
    // The loop above walks the tables that all_keys names, so it cannot notice one that was left
    // out. Naming these tables here closes that gap, because getKeys throws for an unlisted table.
    for (const char* table : {"mercenary", "mercenary_evolve", "mercenary_exp", "mercenary_talent",
                              "mercenary_relation", "skill", "skill_effect", "equip", "suit", "strong",
                              "criterion_fight", "destiny", "position_config", "zhucheng", "system"})
        EXPECT_FALSE(TableMetaHelper::getKeys(table).empty()) << table;
}

// Keys sorted as text would put "10" and "100" before "9"; table order is numeric.
class TableMetaOrder : public ::testing::Test {
protected:
    void SetUp() override {
        // The file utilities are shared by the whole process, so the old paths are saved before
        // the change. The added path is relative, so the tests depend on the working directory.
        previous = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("tests/data", true);
    }
    void TearDown() override { platform::FileUtils::shared().setSearchPaths(previous); }

    static std::vector<Json> ids(const std::vector<Json>& rows) {
        std::vector<Json> out;
        for (const auto& row : rows) out.push_back(row["id"]);
        return out;
    }

    std::vector<std::string> previous;
};

TEST_F(TableMetaOrder, FirstRowIsTheLowestId) {
    // Rows 9, 10 and 100 share group 1. The lowest id wins, whether the value is given as a number
    // or as text.
    EXPECT_EQ(idOf(TableMetaHelper::getRow("ordered_rows", 1, "group")), 9);
    EXPECT_EQ(idOf(TableMetaHelper::getRow("ordered_rows", "1", "group")), 9);
    EXPECT_EQ(idOf(TableMetaHelper::getRowByField("ordered_rows", "a", "tag")), 9);
    EXPECT_EQ(ids(TableMetaHelper::getRows("ordered_rows")), (std::vector<Json>{2, 9, 10, 100}));

    std::vector<Json> picked;
    // A list of values returns every match, not just the first, and keeps the numeric order.
    for (const Json* row : TableMetaHelper::getRows("ordered_rows", {1}, "group")) picked.push_back((*row)["id"]);
    EXPECT_EQ(picked, (std::vector<Json>{9, 10, 100}));

    const auto& order = TableMetaHelper::orderedRows("ordered_rows");
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], &TableMetaHelper::getData("ordered_rows")["2"]);  // the cached rows themselves
}

TEST(TableMetaHelper, ConfigIdLookupsSearchTheObjectTables) {
    // No table name is given: the id alone has to lead to the row.
    EXPECT_EQ(TableMetaHelper::getRowById(1002)->at("key"), "coin");
    EXPECT_EQ(TableMetaHelper::getRowById("300001")->at("name"), "太平要术");
    EXPECT_FALSE(TableMetaHelper::getRowById(9).has_value());
    // Null is treated as an id that does not exist, with an empty result and no exception.
    EXPECT_FALSE(TableMetaHelper::getRowById(nullptr).has_value());

    EXPECT_EQ(TableMetaHelper::getNameByConfigId(180101), "赵云");
    EXPECT_EQ(TableMetaHelper::getIconByConfigId(200001), "icons/equip_200001");
    EXPECT_EQ(TableMetaHelper::getIconByConfigId(180101), "heads/head_180101");  // no icon: the head
    EXPECT_EQ(TableMetaHelper::getSourceByConfigId(110011), "1:1#1:2#2:1");
    // A row without a source gives null, and so does an unknown id in the two checks below.
    // Callers have to handle null, as nothing is thrown.
    EXPECT_TRUE(TableMetaHelper::getSourceByConfigId(170001).is_null());
    EXPECT_TRUE(TableMetaHelper::getNameByConfigId(9).is_null());
    EXPECT_TRUE(TableMetaHelper::getIconByConfigId(9).is_null());
}

TEST(TableMetaHelper, NumbersAndKeys) {
    struct Case {
        Json value;
        std::optional<double> number;
    };
    // Blanks around a number are ignored, but a blank inside makes it no number. Booleans and null
    // do not count as 1 or 0, and "nan" and "inf" are refused although common parsers accept them.
    const Case cases[] = {
        {101, 101.0},          {"101", 101.0},       {" 7\t", 7.0},           {"2.5", 2.5},
        {"1e3", 1000.0},       {-3, -3.0},           {"abc", std::nullopt},   {"", std::nullopt},
        {"1 2", std::nullopt}, {true, std::nullopt}, {nullptr, std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TableMetaHelper::numberOf(c.value), c.number) << c.value;

    // Row keys are text such as "101", so a whole double must lose its fraction part to match. A
    // real fraction keeps it.
    EXPECT_EQ(TableMetaHelper::keyOf(101.0), "101");
    EXPECT_EQ(TableMetaHelper::keyOf(-3), "-3");
    EXPECT_EQ(TableMetaHelper::keyOf(2.5), "2.5");
}

// Tables are outside input: every broken one is a clear error that names it, and is not cached.
TEST(TableMetaHelper, BrokenTablesAreClearErrors) {
    auto& files = platform::FileUtils::shared();
    const auto previous = files.getSearchPaths();
    files.addSearchPath("tests/data", true);
    struct Case {
        const char* table;
        const char* message;
    };
    const Case cases[] = {
        {"no_such_table", "table no_such_table: file not found: res/data/no_such_table.json"},
        {"broken_not_json", "res/data/broken_not_json.json is not JSON"},
        {"broken_empty", "res/data/broken_empty.json is not JSON"},
        {"broken_array", "res/data/broken_array.json is not an object of rows"},
        {"broken_row", "res/data/broken_row.json: row 7 is not an object"},
        {"broken_row_id", "res/data/broken_row_id.json: row id x1 is not a whole number"},
        {"broken_row_fraction", "res/data/broken_row_fraction.json: row id 2.5 is not a whole number"},
    };
    for (const auto& c : cases) {
        // The message has to carry both the table's name and the precise reason.
        EXPECT_THAT(errorOf([&] { TableMetaHelper::getData(c.table); }),
                    AllOf(HasSubstr(std::string("table ") + c.table + ": "), HasSubstr(c.message)));
        EXPECT_THAT(errorOf([&] { TableMetaHelper::getRow(c.table, 1); }), HasSubstr(c.message));  // tried again
    }
    // The checks in the loop do not stop the test when they fail, so the paths are restored in
    // that case too.
    files.setSearchPaths(previous);
}

TEST(GameConfig, BuiltFromTheSystemAndPointsTables) {
    auto& config = qz::GameConfig::shared();
    // The config is one shared object that an earlier test may have loaded, so the unloaded state
    // has to be forced first.
    config.reset();
    EXPECT_EQ(errorOf([&] { qz::App::system_config(); }), "system_config is not loaded");

    config.load();
    EXPECT_EQ(qz::App::system_config()["MERCENARY_ID_ZONE"], "180000:189999");  // stored unchanged
    EXPECT_EQ(config.value("SYS_INSTANCE_COUNT_MONEY"), 50);
    // value() reports a missing key as null, while number() throws for a missing key and also for
    // text that is not a number, such as the zone above.
    EXPECT_TRUE(config.value("NO_SUCH_KEY").is_null());
    EXPECT_EQ(config.number("SYS_INSTANCE_COUNT_MONEY"), 50);
    EXPECT_EQ(config.number("SYS_INSTANCE_RAID_MAX"), 10);  // a text holding a number
    EXPECT_EQ(errorOf([&] { config.number("MERCENARY_ID_ZONE"); }), "system_config: no number under MERCENARY_ID_ZONE");
    EXPECT_EQ(errorOf([&] { config.number("NO_SUCH_KEY"); }), "system_config: no number under NO_SUCH_KEY");

    const Json& points = qz::App::points_config();
    // The points map is keyed by a kind and an id joined with an underscore, not by the table's
    // row id. The npc entry is the complete row "3".
    EXPECT_EQ(points["hero_180101"]["hp_points"], "0,160");
    EXPECT_EQ(points["npc_190001"], TableMetaHelper::getData("points")["3"]);

    // The reset forgets both maps; the next load builds them again from the cached tables.
    config.reset();
    EXPECT_FALSE(config.isLoaded());
    // Both maps share one loaded state, so the points map reports the same message as the system
    // map.
    EXPECT_EQ(errorOf([&] { qz::App::points_config(); }), "system_config is not loaded");
    config.load();
    EXPECT_EQ(qz::App::system_config().size(), TableMetaHelper::getData("system").size());
}

}  // namespace
