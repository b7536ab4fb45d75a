/*
 * Sets up what the dungeon screen tests share: stores over the shipped tables, the wiring of the
 * screens, a role with known stats, and helpers that read or tap the views. A test loads chapters
 * built with chapter() and level(), opens a view, and then inspects its labels or the requests
 * still waiting in the session. Registries and hooks are process-wide, so the destructor takes
 * back what the constructor and the tests put in.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ModelRegistry.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "support/NodeSearch.h"
#include "views/ScreenHooks.h"
#include "views/ScreenOpeners.h"
#include "views/UserState.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/dungeon/AdventureWiring.h"
#include "views/dungeon/DungeonFightStart.h"
#include "views/dungeon/DungeonHooks.h"

namespace dungeontest {

using qz::Json;

// The item, card and treasure bags as the fight check sees them: empty.
class Bag : public qz::Model<Bag> {};

// The dungeon stores over the shipped tables (chapters 1-3 with levels 1001-1003, 1011-1013,
// 1021-1023; elite 51 with 5001, 5002 and 52), the dungeon screens' wiring, and a role at level 12
// with 50 physical power and 500 gold.
struct DungeonFixture : testsupport::ModelsTest {
    DungeonFixture() {
        Bag::setup("NatureModels", {"id", "baseOutfit.id", "lapNum"});
        for (const char* kind : {"equip", "mercenary", "treasure", "nature"}) {
            qz::ModelHooks hooks;
            hooks.className = kind;
            // A count of 0 against a size of 10 leaves room in the bags, so a full bag cannot be
            // what stops a fight.
            hooks.count = [] { return std::size_t(0); };
            hooks.bagSize = [] { return 10.0; };
            hooks.store = [] { return Bag::store(); };
            hooks.makeShowRecord = [](const Json& item, const std::string&) -> qz::RecordPtr {
                return Bag::make(item);
            };
            qz::ModelRegistry::registerKind(kind, hooks);
        }
        qz::Wiring::installPetsAndDungeon();
        qz::AdventureWiring::installDungeon();
        // The widgets the client's start-up registers, which the dungeon layouts embed.
        qz::UserState::registerClass();
        qz::Article::registerClass();
        qz::CardHead::registerClass();
        role({{"level", 12}, {"reiki", 100}, {"animalCoin", 30}, {"physical", 50}, {"userMoney", 500}});
    }
    ~DungeonFixture() override {
        for (const char* kind : {"equip", "mercenary", "treasure", "nature"}) qz::ModelRegistry::unregisterKind(kind);
        qz::ScreenHooks::clear();
        qz::ScreenOpeners::clear();
        qz::DungeonHooks::clear();
        // fightPve() hands out a reference; a recorder stored there may capture the test object,
        // so it must not outlive the test.
        qz::DungeonFightStart::fightPve() = nullptr;
        // Zeroing this shared value keeps one test's mop-up cool-down out of the next.
        qz::LevelModels::lastFightTime() = 0;
    }
    static void role(const Json& fields) {
        const auto current = qz::RoleModels::curRole();
        for (auto& [k, v] : fields.items()) current->set(k, v);
        current->save();
    }
    // The record's own id is the table id less 1000, so 1001 becomes 1 and 5001 becomes 4001;
    // views are opened by the table id. The three statuses are the wins per difficulty, 0 for not
    // won.
    static Json level(int id, int fights, int easy, int normal = 0, int hard = 0) {
        return {{"id", id - 1000},    {"baseInstanceNpc.id", id}, {"fightCount", fights},
                {"npcStatus1", easy}, {"npcStatus2", normal},     {"npcStatus3", hard}};
    }
    static Json chapter(int id, const std::vector<Json>& levels) {
        Json list = Json::array();
        for (const Json& level : levels) list.push_back(level);
        return {{"id", id}, {"npcList", list}};
    }
    // The request has to go out first: answer() replies to the INSTANCE.getInstanceInfo call that
    // load() makes.
    void load(const Json& chapters) {
        qz::LevelChapterModels::load();
        answer("INSTANCE.getInstanceInfo", {{"baseInstanceList", chapters}});
    }
    // A fresh role: chapter 1 listed with no star.
    void loadFresh() { load(Json::array({chapter(1, {level(1001, 0, 0)})})); }

    // An outlet that is missing or no label gives a readable marker such as "<no count>", so a
    // comparison fails with a message instead of a null access.
    static std::string text(const qz::CCBLayer& view, const std::string& outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        return label ? label->getString() : "<no " + outlet + ">";
    }
    // False for a missing outlet too, so expecting false does not prove that the node exists.
    static bool visible(const qz::CCBLayer& view, const std::string& outlet) {
        const auto node = view.getNode(outlet);
        return node && node->isVisible();
    }
    static bool enabled(const qz::CCBLayer& view, const std::string& outlet) {
        const auto button = view.getNode<platform::ControlButton>(outlet);
        return button && button->isEnabled();
    }
    template <class V>
    static std::vector<std::shared_ptr<V>> all() {
        std::vector<std::shared_ptr<V>> found;
        if (auto* scene = platform::Director::shared().getRunningScene()) collect(*scene, found);
        return found;
    }
    // Walks depth first, adding a node before its descendants; callers index the result by that
    // order.
    template <class V>
    static void collect(const platform::Node& node, std::vector<std::shared_ptr<V>>& found) {
        for (const auto& child : node.getChildren()) {
            if (auto v = std::dynamic_pointer_cast<V>(child)) found.push_back(v);
            collect(*child, found);
        }
    }
    // A finger's tap at the centre of the node.
    void tap(const qz::CCBLayer& view, const std::string& outlet) {
        const auto node = view.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        const auto size = node->getContentSize();
        finger.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        frame();
    }
    // An answered request leaves session.sent, so the list names the ones still open, oldest
    // first.
    std::vector<std::string> services() const {
        std::vector<std::string> out;
        for (const auto& sent : session.sent) out.push_back(sent.service);
        return out;
    }

    platform::TouchInjector finger;
};

}  // namespace dungeontest
