#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "lib/Error.h"
#include "models/BlockWord.h"

namespace {

using qz::BlockWord;
using ::testing::HasSubstr;

struct Case {
    const char* list;
    std::string text;
    bool blocked;
};

TEST(BlockWord, MatchesCodePointsWithDotsAndRuns) {
    const Case cases[] = {
        {"G.M", "G中M", true},                                      // "." is one code point, not one byte
        {"G.M", "GM", false},         {"坏-蛋", "蛋", true},        // a run may be empty
        {"坏-蛋", "坏坏坏蛋", true},  {"坏-蛋", "坏好蛋", true},    // the run is empty, "蛋" alone still matches
        {"坏-蛋x", "坏坏好x", false}, {"中.", "中", false},         // "." needs a code point of its own
        {"中.", "中a", true},         {"测试", "测\xff试", false},  // a bad byte matches no letter
        {"测.试", "测\xff试", true},  {"-a", "x-a", true},          // a "-" with nothing to repeat is a literal
        {"-a", "xa", false},          {"a--", "a", false},          // the second "-" has nothing left to repeat
        {"a--", "a-", true},          {"a.-b", "a中文xyzb", true},  // ".-" is any run
        {"a.-b", "ba", false},        {"GM", "gm", false},          // case-sensitive
        {"gm,GM", "gm", true},        {"abc,xbcd", "xxbcd", true},  // anchors that share a suffix
        {"bcd,abcx", "abcd", true},   {"管理员", "我是管理员啊", true},
    };
    for (const auto& c : cases) {
        const BlockWord filter(c.list);
        EXPECT_EQ(filter.contains(c.text), c.blocked) << c.list << " on " << c.text;
    }
}

TEST(BlockWord, RunsAgainstLongTextStayLinear) {
    const BlockWord filter("a-a-a-a-b");
    const std::string as(10000, 'a');
    BlockWord::Work work;
    EXPECT_FALSE(filter.contains(as, &work));
    EXPECT_EQ(work.scanned, 10000u);
    EXPECT_EQ(work.checked, 0u);  // no "b", so no candidate

    work = {};
    EXPECT_TRUE(filter.contains(as + "b", &work));
    EXPECT_LE(work.checked, 10001u * 5u);  // one pass of five tokens
}

TEST(BlockWord, RefusesBadLists) {
    struct Bad {
        const char* list;
        const char* fault;
    };
    const Bad cases[] = {
        {"GM,,gm", "entry 2 is empty"},
        {"GM,", "entry 2 is empty"},
        {"ok,\xe4\xb8", "entry 2 \"\xe4\xb8\" is not UTF-8"},
        {"a-", "entry 1 \"a-\" matches the empty text"},
        {"x,a-b-", "entry 2 \"a-b-\" matches the empty text"},
    };
    for (const auto& c : cases) {
        const auto faults = BlockWord::validate(c.list);
        ASSERT_FALSE(faults.empty()) << c.list;
        EXPECT_EQ(faults.front(), c.fault);
        try {
            BlockWord filter(c.list, "words.txt");
            ADD_FAILURE() << c.list;
        } catch (const qz::Error& e) {
            EXPECT_THAT(e.what(), HasSubstr(std::string("words.txt: ") + c.fault));
        }
    }
    EXPECT_TRUE(BlockWord::validate("GM,gm\n").empty());  // the line break an editor leaves
}

TEST(BlockWord, CommittedListIsSoundAndBlocksStaffTitles) {
    std::ifstream in(BlockWord::kListFile, std::ios::binary);
    ASSERT_TRUE(in) << BlockWord::kListFile;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(BlockWord::validate(text.str()), ::testing::IsEmpty());

    for (const char* name : {"GM", "gm", "我是管理员", "客服001"}) EXPECT_TRUE(BlockWord::check(name)) << name;
    for (const char* name : {"张三", "Gamer", "hello"}) EXPECT_FALSE(BlockWord::check(name)) << name;
}

}  // namespace
