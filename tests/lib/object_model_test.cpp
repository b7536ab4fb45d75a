#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/Controller.h"
#include "lib/Error.h"
#include "lib/Module.h"
#include "lib/Singleton.h"
#include "support/ClientTest.h"

namespace {

using qz::Json;

TEST(ObjectModel, MergeGivesDefaultsOnlyWhereTheTargetHasNothing) {
    struct Case {
        const char* what;
        Json target;
        Json defaults;
        Json merged;
    };
    const std::vector<Case> cases = {
        {"missing and null fields take the default",
         {{"a", 1}, {"b", nullptr}},
         {{"b", 2}, {"c", 3}},
         {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"set fields stay, false and 0 included",
         {{"a", false}, {"b", 0}, {"c", ""}},
         {{"a", true}, {"b", 1}, {"c", "x"}},
         {{"a", false}, {"b", 0}, {"c", ""}}},
        {"shallow: a record field is not merged into", {{"a", {{"x", 1}}}}, {{"a", {{"y", 2}}}}, {{"a", {{"x", 1}}}}},
        {"no target: a new record", nullptr, {{"a", 1}}, {{"a", 1}}},
        {"defaults that are no record: the target as it was", {{"a", 1}}, Json::array({1}), {{"a", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(qz::BaseClass::merge(c.target, c.defaults), c.merged) << c.what;
}

struct Greeter : qz::Module {
    using Module::Module;
    std::string greet(const std::string& how, const std::string& whom, int times) const {
        return how + " " + whom + " x" + std::to_string(times) + " from " + field("name").get<std::string>();
    }
};

TEST(ObjectModel, ProxyCallsWithTheObjectThenTheExtrasThenTheCallsArguments) {
    Greeter greeter(Json{{"name", "g"}});
    std::string how = "hello";
    auto hello = greeter.proxy(&Greeter::greet, how);
    how = "bye";  // the extras were taken when the proxy was made
    EXPECT_EQ(hello("you", 2), "hello you x2 from g");

    greeter.set("name", "h");  // the object is not copied: the proxy sees it as it is now
    EXPECT_EQ(hello("me", 1), "hello me x1 from h");

    std::vector<std::string> seen;
    auto plain = greeter.proxy(
        [&](qz::Module& self, int extra, int own) {
            seen.push_back(self.field("name").get<std::string>() + std::to_string(extra) + std::to_string(own));
        },
        7);
    plain(8);
    EXPECT_EQ(seen, std::vector<std::string>{"h78"});

    struct Other : qz::Module {
        int n() const { return 1; }
    };
    EXPECT_THROW(greeter.proxy(&Other::n)(), qz::Error);  // never called on an object of another class
}

// A controller singleton that counts its lives and mirrors its instance as the session does.
struct Solo : qz::Controller, qz::Singleton<Solo> {
    explicit Solo(const Json& options) : Controller(options), serial(++made) {}
    ~Solo() override { ++freed; }
    static void onInstanceChanged(Solo* instance) { mirrored.push_back(instance ? instance->serial : 0); }
    // Ends itself from one of its own methods and reads itself afterwards.
    int endFromWithin() {
        destroyInstance();
        return serial;
    }

    int serial;
    static inline int made = 0;
    static inline int freed = 0;
    static inline std::vector<int> mirrored;
};

struct SingletonTest : testsupport::ClientTest {
    SingletonTest() {
        Solo::made = 0;
        Solo::freed = 0;
        Solo::mirrored.clear();
    }
    ~SingletonTest() override { Solo::destroyInstance(); }
    void frame() { clock.advance(1.0 / 60); }
};

TEST_F(SingletonTest, LifeCycle) {
    EXPECT_EQ(Solo::getInstance(), nullptr);
    Solo::destroyInstance();  // none kept: nothing happens
    EXPECT_TRUE(Solo::mirrored.empty());

    Solo& first = Solo::init(Json{{"k", 1}});
    EXPECT_EQ(&Solo::init(Json{{"k", 2}}), &first);  // the kept one; the new options are not used
    EXPECT_EQ(Solo::getInstance(), &first);
    EXPECT_EQ(first.field("k"), 1);
    EXPECT_EQ(Solo::made, 1);

    Solo::destroyInstance();
    EXPECT_EQ(Solo::getInstance(), nullptr);  // forgotten at once
    EXPECT_TRUE(first.released());            // released at once
    EXPECT_EQ(Solo::freed, 0);                // freed only on the next frame
    frame();
    EXPECT_EQ(Solo::freed, 1);

    Solo& second = Solo::init(Json::object());
    EXPECT_EQ(second.serial, 2);  // a new instance after a destroy
    EXPECT_FALSE(second.released());
    EXPECT_EQ(Solo::mirrored, (std::vector<int>{1, 0, 2}));
}

TEST_F(SingletonTest, AnInstanceMayEndItselfFromItsOwnMethod) {
    EXPECT_EQ(Solo::init(Json::object()).endFromWithin(), 1);  // AddressSanitizer watches the read
    EXPECT_EQ(Solo::getInstance(), nullptr);
    frame();
    EXPECT_EQ(Solo::freed, 1);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
