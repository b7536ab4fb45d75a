#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/IdKey.h"
#include "lib/Model.h"

namespace {

using qz::Json;
using Log = std::vector<std::string>;

// A plain model: two declared attributes, a setter ("rank" sets the level) and a computed
// attribute ("power").
class Card : public qz::Model<Card> {
public:
    bool setter(const std::string& name, const Json& value) override {
        if (name != "rank") return false;
        set("level", value.get<int>() * 10);
        return true;
    }
    std::optional<Json> computed(const std::string& name) const override {
        if (name != "power") return std::nullopt;
        return get("level").get<int>() * 2;
    }
    std::optional<std::string> validate() const override {
        if (get("level").get<int>() < 0) return "level must not be negative";
        return std::nullopt;
    }
};

// A model with an order: level descending; its load hook keeps a copy of the level it was given.
class Ranked : public qz::Model<Ranked> {
public:
    void loaded(const Json& fields) override {
        if (fields.contains("level")) set("seen", fields["level"]);
    }
    static bool comparator(const Ranked& a, const Ranked& b) {
        if (a.field("level") == "boom" || b.field("level") == "boom") throw std::runtime_error("bad level");
        return a.get("level").get<int>() > b.get("level").get<int>();
    }
};

// Its load hook adds a field that its comparator reads, so a comparison reads a field that a
// failed update takes away again.
class Tracked : public qz::Model<Tracked> {
public:
    void loaded(const Json&) override { set("seen", true); }
    static bool comparator(const Tracked& a, const Tracked& b) {
        (void)a.field("seen");
        (void)b.field("seen");
        if (a.field("level") == "boom" || b.field("level") == "boom") throw std::runtime_error("bad level");
        return a.get("level").get<int>() > b.get("level").get<int>();
    }
};

class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        Card::setup("Card", {"name", "level", "power"});
        Ranked::setup("Ranked", {"name", "level"});
    }
    ~StoreTest() override {
        Card::destroyAll();
        Ranked::destroyAll();
    }

    // The ids of a store's records, in order.
    static std::vector<Json> ids(const qz::Store& store) {
        std::vector<Json> out;
        for (const auto& record : *store.records()) out.push_back(record->id());
        return out;
    }

    // Every event a class-level listener hears, as "event" or "event:word" for "change".
    static void listenAll(qz::Store& store, Log& log) {
        for (const char* name : {"refresh", "error", "beforeSave", "beforeCreate", "create", "beforeUpdate", "update",
                                 "change", "save", "beforeDestroy", "destroy", "unbind"}) {
            store.bind(name, [&log, name](qz::BaseClass& emitter, const qz::Args& args) {
                EXPECT_EQ(emitter.className(), "Card");
                std::string entry = name;
                if (entry == "change") entry += ":" + qz::arg<std::string>(args, 1);
                log.push_back(entry);
            });
        }
    }
};

TEST_F(StoreTest, ViewReadsThroughUntilItWritesAndEnumeratesOnlyItsWrites) {
    const auto stored = Card::store()->records();
    Card::refresh(Json::parse(R"([{"id": 1, "name": "ash", "level": 3}])"));
    const auto view = Card::find(1);
    const auto& record = Card::store()->records()->front();
    ASSERT_TRUE(view->isView());
    EXPECT_EQ(view->source(), record);
    EXPECT_EQ(view->ownFields(), Json::object());  // nothing copied at hand-out
    EXPECT_EQ(view->field("name"), "ash");

    record->set("name", "birch");  // a later change of the source is seen
    EXPECT_EQ(view->field("name"), "birch");
    view->set("name", "cedar");  // the view's write stays in the view
    record->set("name", "dogwood");
    EXPECT_EQ(view->field("name"), "cedar");
    EXPECT_EQ(record->field("name"), "dogwood");
    EXPECT_EQ(view->ownFields(), (Json{{"name", "cedar"}}));
    EXPECT_EQ(view->field("missing"), Json());
    EXPECT_EQ(view->lookup("missing"), nullptr);

    // A view of a view reads through both.
    const auto inner = Card::cast(view->clone());
    EXPECT_EQ(inner->field("name"), "cedar");
    EXPECT_EQ(inner->field("level"), 3);
    EXPECT_EQ(inner->cid(), record->cid());

    EXPECT_EQ(view->getClass().name(), "Card");
    EXPECT_TRUE(view->isInstanceOf<Card>());
    EXPECT_FALSE(view->isInstanceOf<Ranked>());
    EXPECT_EQ(view->toString().rfind("{Card}: ", 0), 0u);
    EXPECT_EQ(Card::store()->toString(), "{Card}");
    EXPECT_EQ(stored->size(), 0u);  // a list handed out earlier never changes
}

TEST_F(StoreTest, SaveOfAViewWritesDeclaredAttributesOnly) {
    Card::refresh(Json::parse(R"([{"id": 1, "name": "ash", "level": 3, "extra": "server"}])"));
    const auto editing = Card::find(1);
    const auto other = Card::find(1);
    editing->set("name", "birch");
    editing->set("note", "local");
    const auto saved = Card::cast(editing->save());
    ASSERT_TRUE(saved);

    const auto& record = Card::store()->records()->front();
    EXPECT_EQ(record->field("name"), "birch");
    EXPECT_EQ(record->field("power"), 6);  // computed at save: level 3 * 2
    EXPECT_EQ(record->lookup("note"), nullptr);
    EXPECT_EQ(record->field("extra"), "server");
    EXPECT_EQ(other->field("name"), "birch");
    EXPECT_EQ(saved->field("name"), "birch");
    // The view dropped its declared values and reads the store again; the rest stays on it.
    EXPECT_EQ(editing->ownFields(), (Json{{"note", "local"}}));
    record->set("name", "cedar");
    EXPECT_EQ(editing->field("name"), "cedar");

    // Setters run on load; a field of the same name hides them.
    editing->updateAttributes({{"rank", 4}});
    EXPECT_EQ(record->field("level"), 40);
    EXPECT_EQ(record->lookup("rank"), nullptr);
    const auto ranked = Card::make({{"rank", 1}, {"level", 2}});
    ranked->load({{"rank", 5}});
    EXPECT_EQ(ranked->field("rank"), 5);
    EXPECT_EQ(ranked->field("level"), 2);
}

// One model twice: one keeps Record's hooks, so its save writes plain fields; one has a load hook
// that does nothing, so its save loads the attributes.
class PlainCard : public qz::Model<PlainCard> {};
class HookedCard : public qz::Model<HookedCard> {
public:
    void loaded(const Json& fields) override { (void)fields; }
};

template <class T>
std::vector<Json> savedRecords() {
    T::setup("T", {"name", "level", "absent"});
    T::refresh(Json::parse(R"([{"id": 1, "name": "a", "level": 1, "x": 0}, {"id": 2, "name": "b"}])"));
    const auto middle = T::find(1);
    middle->set("name", "m");
    const auto outer = T::cast(middle->clone());  // a view of a view: both writes are saved
    outer->set("level", 5);
    outer->save();
    middle->save();
    const auto second = T::find(2);
    second->set("level", Json());
    second->set("x", 9);  // not declared
    second->save();
    T::store()->records()->front()->save();  // a stored record saved as it is
    T::create({{"name", "c"}, {"absent", nullptr}});
    std::vector<Json> out;
    for (const auto& record : *T::store()->records()) out.push_back(record->ownFields());
    T::destroyAll();
    return out;
}

TEST(StoreSave, PlainFieldsAreSavedAsTheLoadRoadSavesThem) {
    const auto plain = savedRecords<PlainCard>();
    EXPECT_EQ(plain, savedRecords<HookedCard>());
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0], (Json{{"id", 1}, {"cid", "c-1"}, {"name", "m"}, {"level", 5}, {"x", 0}}));
    EXPECT_EQ(plain[1], (Json{{"id", 2}, {"cid", "c-2"}, {"name", "b"}, {"level", nullptr}}));
}

TEST_F(StoreTest, CreateStoresDeclaredAttributesIdAndCidOnly) {
    const auto created = Card::create({{"name", "ash"}, {"level", 2}, {"undeclared", true}});
    ASSERT_TRUE(created);
    const auto& record = Card::store()->records()->front();
    EXPECT_EQ(record->ownFields(), (Json{{"name", "ash"}, {"level", 2}, {"power", 4}, {"id", "c-1"}, {"cid", "c-1"}}));

    // No attributes: create keeps id and cid only, refresh keeps every field.
    struct Bare : qz::Model<Bare> {};
    Bare::setup("Bare", {});
    Bare::create({{"name", "x"}, {"id", 9}});
    Bare::refresh(Json::parse(R"({"id": 10, "name": "y"})"));
    EXPECT_EQ(Bare::store()->records()->at(0)->ownFields(), (Json{{"id", 9}, {"cid", "c-1"}}));
    EXPECT_EQ(Bare::store()->records()->at(1)->ownFields(), (Json{{"id", 10}, {"cid", "c-2"}, {"name", "y"}}));
    Bare::destroyAll();
}

TEST_F(StoreTest, RecordWithoutIdGetsItsCidAndCountersArePerClass) {
    const auto a = Card::make({{"name", "a"}});
    EXPECT_EQ(a->cid(), "c-1");
    EXPECT_TRUE(a->isNew());
    const auto saved = a->save();
    EXPECT_EQ(a->id(), "c-1");
    EXPECT_EQ(saved->id(), "c-1");
    EXPECT_FALSE(a->isNew());
    EXPECT_EQ(Ranked::make()->cid(), "c-1");  // each class counts on its own
    EXPECT_EQ(Card::store()->idCounter(), 1);

    // uid never hands out a text the index holds.
    Card::refresh(Json::parse(R"({"id": "c-3"})"));  // its cid becomes c-2
    EXPECT_EQ(Card::uid("c-"), "c-4");               // c-3 is taken by its id
}

TEST_F(StoreTest, EventOrderForCreateUpdateAndDestroy) {
    Log log;
    listenAll(*Card::store(), log);
    const auto created = Card::create({{"id", 7}, {"name", "ash"}});
    EXPECT_EQ(log, (Log{"beforeSave", "beforeCreate", "create", "change:create", "save"}));

    log.clear();
    Card::update(7, {{"name", "birch"}});
    EXPECT_EQ(log, (Log{"beforeSave", "beforeUpdate", "update", "change:update", "save"}));

    log.clear();
    Card::models().destroy(7);
    EXPECT_EQ(log, (Log{"beforeDestroy", "destroy", "change:destroy", "unbind"}));

    log.clear();
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}])"), {{"clear", true}});
    EXPECT_EQ(log, (Log{"refresh"}));
}

TEST_F(StoreTest, EventArgumentsCarryTheRecordAndTheOptions) {
    const auto st = Card::store();
    std::vector<qz::RecordPtr> heard;
    Json options;
    st->bind("create", [&](qz::BaseClass& emitter, const qz::Args& args) {
        EXPECT_EQ(&emitter, st.get());
        heard.push_back(qz::arg<qz::RecordPtr>(args, 0));
        options = qz::arg<Json>(args, 1);
    });
    std::vector<qz::RecordPtr> refreshed;
    st->bind("refresh", [&](const qz::Args& args) { refreshed = qz::arg<std::vector<qz::RecordPtr>>(args, 0); });

    const auto created = Card::create({{"id", 1}}, {{"tag", "x"}});
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]->source(), st->records()->front());  // a view of the stored record
    EXPECT_EQ(options, (Json{{"tag", "x"}}));

    const auto views = Card::refresh(Json::parse(R"([{"id": 2}, {"id": 3}])"));
    ASSERT_EQ(refreshed.size(), 2u);
    EXPECT_EQ(refreshed[1]->id(), 3);
    EXPECT_EQ(views[0]->source(), st->records()->at(1));
}

TEST_F(StoreTest, IdsFiveFivePointZeroAndTextFiveAreOneKey) {
    struct Case {
        Json id;
        std::optional<std::string> key;
    };
    const std::vector<Case> keys = {
        {5, "5"},
        {5.0, "5"},
        {"5", "5"},
        {-12, "-12"},
        {-0.0, "0"},
        {0.5, "0.5"},
        {1e20, "100000000000000000000"},
        {18446744073709551615ull, "18446744073709551615"},
        {"c-1", "c-1"},
        {true, "true"},
        {Json(), std::nullopt},
        {Json::object(), std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const Case& c : keys) {
        SCOPED_TRACE(c.id.dump());
        EXPECT_EQ(qz::idKey(c.id), c.key);
    }

    Card::refresh(Json::parse(R"([{"id": 5, "name": "ash"}, {"id": 6}])"));
    for (const Json& id : {Json(5), Json(5.0), Json("5")}) {
        SCOPED_TRACE(id.dump());
        const auto found = Card::exists(id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->field("name"), "ash");
        EXPECT_TRUE(found->eql(Card::find(5)));
    }
    // The text id replaces the number id.
    Card::refresh(Json::parse(R"({"id": "5", "name": "birch"})"));
    EXPECT_EQ(Card::count(), 2u);
    EXPECT_EQ(Card::find(5.0)->field("name"), "birch");
}

TEST_F(StoreTest, MissingIdFailsFindAndGivesNothingFromExists) {
    Card::refresh(Json::parse(R"({"id": 1})"));
    const std::string message = "model could not find a record for the ID";
    for (const Json& id : {Json(2), Json("nope"), Json(), Json::object()}) {
        SCOPED_TRACE(id.dump());
        EXPECT_EQ(Card::exists(id), nullptr);
        try {
            Card::find(id);
            ADD_FAILURE() << "find did not fail";
        } catch (const qz::Error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    EXPECT_THROW(Card::update(2, {{"name", "x"}}), qz::Error);
    EXPECT_THROW(Card::models().destroy(2), qz::Error);
    EXPECT_EQ(Card::count(), 1u);
    EXPECT_EQ(Ranked::first(), nullptr);
}

TEST_F(StoreTest, FailedValidationRaisesErrorAndLeavesTheStoreUnchanged) {
    Card::refresh(Json::parse(R"([{"id": 1, "name": "ash", "level": 3}])"));
    Log log;
    std::string message;
    Card::store()->bind("error", [&](const qz::Args& args) { message = qz::arg<std::string>(args, 1); });
    for (const char* name : {"beforeSave", "save", "update", "create", "change"}) {
        Card::store()->bind(name, [&log, name] { log.push_back(name); });
    }

    const auto view = Card::find(1);
    view->set("level", -1);
    view->set("name", "birch");
    EXPECT_EQ(view->save({{"validate", true}}), nullptr);
    EXPECT_EQ(message, "level must not be negative");
    const auto fresh = Card::make({{"level", -5}});
    EXPECT_EQ(fresh->save({{"validate", true}}), nullptr);

    EXPECT_TRUE(log.empty());
    EXPECT_EQ(Card::count(), 1u);
    EXPECT_EQ(Card::store()->irecords().size(), 2u);
    const auto& record = Card::store()->records()->front();
    EXPECT_EQ(record->field("level"), 3);
    EXPECT_EQ(record->field("name"), "ash");
    EXPECT_EQ(view->field("level"), -1);  // the view keeps its edit for another try
    EXPECT_TRUE(view->save());            // without the option nothing is checked
}

TEST_F(StoreTest, ErrorsInsideSaveOrRefreshLeaveTheStoreAsItWas) {
    Ranked::refresh(Json::parse(R"([{"id": 1, "name": "a", "level": 1}, {"id": 2, "name": "b", "level": 2}])"));
    ASSERT_EQ(ids(*Ranked::store()), (std::vector<Json>{2, 1}));

    // A comparator that throws during the re-sort of an update: the stored record is restored,
    // what its load hook wrote included.
    Ranked::find(1)->save();
    ASSERT_EQ(Ranked::store()->records()->back()->field("seen"), 1);
    const auto view = Ranked::find(1);
    view->set("level", "boom");
    EXPECT_THROW(view->save(), std::runtime_error);
    EXPECT_EQ(Ranked::store()->records()->back()->field("level"), 1);
    EXPECT_EQ(Ranked::store()->records()->back()->field("seen"), 1);
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{2, 1}));
    // A field the hook adds is taken away again.
    const auto fresh = Ranked::find(2);
    ASSERT_EQ(fresh->lookup("seen"), nullptr);
    fresh->set("level", "boom");
    EXPECT_THROW(fresh->save(), std::runtime_error);
    EXPECT_EQ(Ranked::store()->records()->front()->lookup("seen"), nullptr);

    // The same during create and refresh: nothing goes in.
    EXPECT_THROW(Ranked::create({{"id", 3}, {"level", "boom"}}), std::runtime_error);
    EXPECT_THROW(Ranked::refresh(Json::parse(R"([{"id": 2, "level": 5}, {"id": 4, "level": "boom"}])")),
                 std::runtime_error);
    // A bad record anywhere in the list: nothing goes in, even with `clear`.
    EXPECT_THROW(Ranked::refresh(Json::parse(R"([{"id": 2}, {"id": {"a": 1}}])"), {{"clear", true}}), qz::Error);
    EXPECT_THROW(Ranked::refresh(Json::parse(R"([{"id": 2}, 7])"), {{"clear", true}}), qz::Error);

    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{2, 1}));
    EXPECT_EQ(Ranked::store()->irecords().size(), 4u);
    EXPECT_EQ(Ranked::find(2)->field("level"), 2);
}

TEST_F(StoreTest, RefreshReplacesASameIdRecordAndAppendsItBeforeSorting) {
    Card::refresh(Json::parse(R"([{"id": 1, "name": "a"}, {"id": 2, "name": "b"}, {"id": 3, "name": "c"}])"));
    const auto old = Card::store()->records()->at(1);
    const auto oldCid = old->cid();
    const auto views = Card::refresh(Json::parse(R"([{"id": 2, "name": "b2"}])"));
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{1, 3, 2}));
    EXPECT_EQ(Card::find(2)->field("name"), "b2");
    EXPECT_EQ(Card::exists(oldCid), nullptr);  // the old record left the index under both keys
    EXPECT_EQ(Card::store()->irecords().size(), 6u);
    EXPECT_EQ(views.size(), 1u);

    // Two records of one id in one list: the later one stays.
    Card::refresh(Json::parse(R"([{"id": 4, "name": "first"}, {"id": 4, "name": "second"}])"));
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{1, 3, 2, 4}));
    EXPECT_EQ(Card::find(4)->field("name"), "second");

    // With an order the new record is sorted in; `clear` starts from an empty store.
    Ranked::refresh(Json::parse(R"([{"id": 1, "level": 5}, {"id": 2, "level": 3}, {"id": 3, "level": 1}])"));
    Ranked::refresh(Json::parse(R"({"id": 3, "level": 4})"));
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{1, 3, 2}));
    Ranked::refresh(Json::parse(R"([{"id": 9, "level": 0}, {"id": 8, "level": 9}])"), {{"clear", true}});
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{8, 9}));
    EXPECT_EQ(Ranked::store()->irecords().size(), 4u);
}

TEST_F(StoreTest, SortOptionFalseSkipsTheResortAndEqualRecordsKeepTheirOrder) {
    Ranked::refresh(Json::parse(R"([{"id": 1, "level": 2}, {"id": 2, "level": 2}, {"id": 3, "level": 2}])"));
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{1, 2, 3}));
    Ranked::create({{"id", 4}, {"level", 9}}, {{"sort", false}});
    Ranked::update(1, {{"level", 0}}, {{"sort", false}});
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{1, 2, 3, 4}));
    Ranked::sort();
    EXPECT_EQ(ids(*Ranked::store()), (std::vector<Json>{4, 2, 3, 1}));

    // Enough equal records that an unstable sort would mix them.
    Json many = Json::array();
    for (int i = 0; i < 64; ++i) many.push_back({{"id", i}, {"level", i % 2}});
    Ranked::refresh(many, {{"clear", true}});
    std::vector<Json> expected;
    for (int i = 1; i < 64; i += 2) expected.push_back(i);
    for (int i = 0; i < 64; i += 2) expected.push_back(i);
    EXPECT_EQ(ids(*Ranked::store()), expected);
}

TEST_F(StoreTest, StoresAndSubStoresShareNothing) {
    Card::refresh(Json::parse(R"({"id": 1})"));
    Ranked::refresh(Json::parse(R"({"id": 1})"));
    int cardEvents = 0;
    Card::store()->bind("change", [&] { ++cardEvents; });
    Ranked::update(1, {{"level", 1}});
    EXPECT_EQ(cardEvents, 0);
    EXPECT_FALSE(Card::find(1)->eql(Ranked::find(1)));  // same id, another class

    Ranked::refresh(Json::parse(R"([{"id": 2, "level": 9}])"));
    const auto sub = Ranked::sub("Preview");
    EXPECT_EQ(sub->className(), "Preview");
    EXPECT_EQ(sub->info().super(), &Ranked::classInfo());
    EXPECT_EQ(sub.count(), 0u);
    EXPECT_FALSE(sub->hasListener("change"));
    EXPECT_EQ(sub->attributes(), Ranked::store()->attributes());
    EXPECT_EQ(sub.uid("c-"), "c-" + std::to_string(Ranked::store()->idCounter() + 1));  // the counter went on

    int rankedEvents = 0;
    Ranked::store()->bind("create", [&] { ++rankedEvents; });
    sub.create({{"id", 1}, {"level", 1}});
    sub.create({{"id", 2}, {"level", 3}});
    EXPECT_EQ(rankedEvents, 0);
    EXPECT_EQ(ids(*sub.store()), (std::vector<Json>{2, 1}));  // the comparator came along
    EXPECT_EQ(Ranked::count(), 2u);
    EXPECT_EQ(Ranked::find(2)->field("level"), 9);
    const auto preview = sub.find(1);
    EXPECT_FALSE(preview->eql(Ranked::find(1)));  // same class of record, another store
    EXPECT_TRUE(preview->isInstanceOf<Ranked>());
    EXPECT_EQ(preview->getClass().name(), "Preview");
    EXPECT_EQ(preview->owner(), sub.store());

    sub->configure("Preview", {"level"});  // its attribute list is its own
    EXPECT_EQ(Ranked::store()->attributes(), (std::vector<std::string>{"name", "level"}));
    EXPECT_THROW(qz::StoreRef<Card>(sub.store()), qz::Error);  // not a store of cards
}

TEST_F(StoreTest, RecordListenerBoundThroughOneViewHearsEveryViewOfTheRecord) {
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}])"));
    const auto binder = Card::find(1);
    const auto other = Card::find(1);
    std::vector<const qz::BaseClass*> calledWith;
    Log args;
    const auto cb = binder->bind("strong level_up", [&](qz::BaseClass& self, const qz::Args& a) {
        calledWith.push_back(&self);
        args.push_back(a.empty() ? "-" : qz::arg<std::string>(a, 0));
    });
    other->emit("strong", std::string("x"));
    Card::find(2)->emit("strong", std::string("other record"));
    Card::find(1)->emit("level_up");
    EXPECT_EQ(calledWith, (std::vector<const qz::BaseClass*>{binder.get(), binder.get()}));
    EXPECT_EQ(args, (Log{"x", "-"}));

    // Stored events reach record-level listeners too, with the arguments after the record.
    Log changes;
    other->bind("change", [&](const qz::Args& a) { changes.push_back(qz::arg<std::string>(a, 0)); });
    Card::update(1, {{"name", "n"}});
    EXPECT_EQ(changes, (Log{"update"}));

    // Unbinding through another view ends the binding; only the named event and callback go.
    int second = 0;
    other->bind("strong", [&] { ++second; });
    other->unbind("strong", cb);
    calledWith.clear();
    binder->emit("strong", std::string("y"));
    binder->emit("level_up");
    EXPECT_EQ(calledWith.size(), 1u);
    EXPECT_EQ(second, 1);
    other->unbind();
    calledWith.clear();
    binder->emit("level_up");
    Card::update(1, {{"name", "m"}});
    EXPECT_TRUE(calledWith.empty());
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_FALSE(Card::store()->hasListener("unbind"));

    // `one` runs once, whichever view triggers.
    int once = 0;
    binder->one("strong", [&](qz::BaseClass& self, const qz::Args&) {
        EXPECT_EQ(&self, binder.get());
        ++once;
    });
    other->emit("strong", std::string("a"));
    other->emit("strong", std::string("b"));
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(Card::store()->hasListener("strong"));
}

TEST_F(StoreTest, OtherObjectsListenToARecordAndStopListening) {
    struct Screen : qz::BaseClass, qz::Events {
        Screen() : Events(static_cast<qz::BaseClass&>(*this)) {}
    };
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}])"));
    int heard = 0;
    {
        Screen screen;
        screen.listenTo(*Card::find(1), "strong", [&] { ++heard; });
        Card::find(1)->emit("strong");
        Card::find(2)->emit("strong");
        EXPECT_EQ(heard, 1);
        screen.stopListening();
        Card::find(1)->emit("strong");
        EXPECT_EQ(heard, 1);

        screen.listenTo(*Card::find(1), "strong", [&] { ++heard; });
    }  // a screen that goes away stops listening
    Card::find(1)->emit("strong");
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(Card::store()->hasListener("strong"));
}

TEST_F(StoreTest, DestroyEndsTheRecordsBindingsOnly) {
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}])"));
    int one = 0, two = 0;
    Card::find(1)->bind("ping", [&] { ++one; });
    Card::find(2)->bind("ping", [&] { ++two; });
    const auto stored = Card::store()->records()->front();
    const auto view = Card::find(1);
    view->destroy();
    EXPECT_TRUE(view->destroyed());
    EXPECT_FALSE(stored->destroyed());  // the flag is on the object destroyed
    view->emit("ping");
    Card::find(2)->emit("ping");
    EXPECT_EQ(one, 0);
    EXPECT_EQ(two, 1);
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{2}));
    EXPECT_EQ(view->id(), 1);  // a view of a removed record still reads its last values
}

TEST_F(StoreTest, DestroyAllLeavesNoListenerAndNoEventIsHeard) {
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}, {"id": 3}])"));
    auto token = std::make_shared<int>(0);
    int heard = 0;
    for (const char* name : {"beforeDestroy", "destroy", "change", "unbind"}) {
        Card::store()->bind(name, [&heard, token] { ++heard; });
    }
    Card::find(1)->bind("destroy change custom", [&heard, token] { ++heard; });
    struct Screen : qz::BaseClass, qz::Events {
        Screen() : Events(static_cast<qz::BaseClass&>(*this)) {}
    } screen;
    screen.listenTo(*Card::store(), "change", [&heard] { ++heard; });  // the screen keeps its callback
    const auto kept = Card::store()->records();

    Card::destroyAll();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(token.use_count(), 1);  // every listener was freed
    for (const char* name : {"beforeDestroy", "destroy", "change", "unbind", "custom"}) {
        EXPECT_FALSE(Card::store()->hasListener(name)) << name;
    }
    EXPECT_EQ(Card::count(), 0u);
    EXPECT_TRUE(Card::store()->irecords().empty());
    for (const auto& record : *kept) EXPECT_TRUE(record->destroyed());
    screen.stopListening();  // its entry points at a list already dropped: harmless
}

TEST_F(StoreTest, WalksFinishOnTheListTheyStartedWith) {
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}, {"id": 3}])"));
    std::vector<std::size_t> positions;
    Card::each([&](const Card::Ptr& view, std::size_t position) {
        positions.push_back(position);
        if (position == 1) {
            Card::models().destroy(2);
            Card::create({{"id", 4}});
        }
        EXPECT_TRUE(view->isView());
    });
    EXPECT_EQ(positions, (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{1, 3, 4}));

    // A destroy listener that destroys the next record during a single destroy.
    Card::store()->bind("destroy", [](const qz::Args& args) {
        if (qz::arg<qz::RecordPtr>(args, 0)->id() == 1) Card::models().destroy(3);
    });
    Card::models().destroy(1);
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{4}));
}

TEST_F(StoreTest, QueriesHandOutViewsInOrder) {
    Card::refresh(Json::parse(R"([{"id": 1, "name": "a", "level": 1}, {"id": 2, "name": "b", "level": 2},
                                  {"id": 3, "name": "a", "level": false}])"));
    EXPECT_EQ(Card::first()->id(), 1);
    EXPECT_EQ(Card::all().size(), 3u);
    EXPECT_EQ(Card::findByAttribute("name", "a")->id(), 1);
    EXPECT_EQ(Card::findAllByAttribute("name", "a").size(), 2u);
    EXPECT_EQ(Card::findByAttribute("name", "z"), nullptr);
    const auto odd = Card::select([](const Card& stored, std::size_t position) {
        EXPECT_FALSE(stored.isView());
        return position % 2 == 1;
    });
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[1]->id(), 3);
    EXPECT_TRUE(odd[1]->isView());
    // get: the default for null, missing and false.
    EXPECT_EQ(odd[1]->get("level"), 0);
    EXPECT_EQ(odd[1]->get("level", 7), 7);
    EXPECT_EQ(odd[1]->get("nothing", "x"), "x");
    EXPECT_EQ(odd[0]->get("level"), 1);
}

TEST_F(StoreTest, FromJsonAcceptsListsAndRecordsAndRejectsTheRest) {
    struct Case {
        Json value;
        std::size_t made;  // records made, or npos for an error
    };
    const auto fail = std::string::npos;
    std::string deep(300, '[');
    deep += std::string(300, ']');
    const std::vector<Case> cases = {
        {Json::parse(R"([{"id": 1}, {}])"), 2},
        {R"([{"id": 1}, {"id": 2}])", 2},
        {R"({"id": 1})", 1},
        {Json::object(), 0},
        {"{}", 0},
        {Json(), 0},
        {"null", 0},
        {"[{\"id\": 1}", fail},
        {"\"text\"", fail},
        {7, fail},
        {Json::array({1}), fail},
        {deep, fail},
        {R"({"id": [1]})", fail},
        {R"({"cid": {"a": 1}})", fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        if (c.made == fail) {
            EXPECT_THROW(Card::fromJSON(c.value), qz::Error);
        } else {
            EXPECT_EQ(Card::fromJSON(c.value).size(), c.made);
        }
    }
    EXPECT_EQ(Card::count(), 0u);  // nothing is stored
}

TEST_F(StoreTest, RemovingARecordKeepsOtherRecordsKeys) {
    Card::refresh(Json::parse(R"([{"id": 1}, {"id": 2}])"));
    const auto view = Card::find(1);
    view->set("id", 2);  // the view now names another record's id
    view->remove();      // the record found by cid leaves, with its own keys
    EXPECT_EQ(ids(*Card::store()), (std::vector<Json>{2}));
    EXPECT_EQ(Card::find(2)->id(), 2);
    EXPECT_EQ(Card::exists(1), nullptr);
    EXPECT_EQ(Card::store()->irecords().size(), 2u);
}

// Every change that takes a field away shows in the next read, also where a comparison read the
// field just before (under ASan a read that kept a pointer to it reads freed memory).
TEST_F(StoreTest, ReadsFollowChangesThatTakeFieldsAway) {
    Tracked::setup("Tracked", {"name", "level"});
    Tracked::refresh(Json::parse(R"([{"id": 1, "name": "a", "level": 1}, {"id": 2, "name": "b", "level": 2}])"));
    const auto stored = Tracked::store()->records()->back();
    ASSERT_EQ(stored->id(), 1);

    // A failed update takes the field its load hook added, which the comparator had read.
    const auto failing = Tracked::find(1);
    failing->set("level", "boom");
    EXPECT_THROW(failing->save(), std::runtime_error);
    EXPECT_EQ(stored->lookup("seen"), nullptr);
    EXPECT_EQ(stored->field("level"), 1);

    // A saved view drops its own values and reads the stored ones again.
    const auto view = Tracked::find(1);
    view->set("name", "x");
    ASSERT_EQ(view->field("name"), "x");
    view->save();
    stored->set("name", "y");
    EXPECT_EQ(view->field("name"), "y");
    EXPECT_FALSE(view->hasOwn("name"));

    // Writes of other fields leave the remembered ones right.
    EXPECT_EQ(stored->field("level"), 1);
    for (int i = 0; i < 20; ++i) stored->set("extra" + std::to_string(i), i);
    EXPECT_EQ(stored->field("level"), 1);
    EXPECT_EQ(stored->field("extra7"), 7);
    Tracked::destroyAll();
}

// Builds its fields in its own ctor: fields handed over by value must still go through it.
class Built : public qz::Model<Built> {
public:
    void ctor(const Json& fields) override {
        Json own = fields.is_object() ? fields : Json::object();
        own["built"] = true;
        construct(std::move(own));
    }
};

// Handing the values over (refresh and create of an rvalue) makes the records the copying calls
// make, runs a class's own ctor, and still fails before the store changes.
TEST_F(StoreTest, ValuesHandedOverMakeTheSameRecordsAsCopies) {
    const Json rows = Json::parse(R"([{"id": 2, "name": "b", "level": 5}, {"name": "a"}])");
    const Json created = {{"name", "n"}, {"junk", 1}};
    auto stored = [] {
        std::vector<std::string> out;
        for (const auto& record : *Card::store()->records()) out.push_back(record->ownFields().dump());
        return out;
    };
    Card::refresh(rows);
    Card::create(created);
    const auto copied = stored();
    ASSERT_EQ(copied.size(), 3u);
    Card::setup("Card", {"name", "level", "power"});  // a new class: its counter starts again
    Json moving = rows;
    Json creating = created;
    Card::refresh(std::move(moving));
    Card::create(std::move(creating));
    EXPECT_EQ(stored(), copied);
    EXPECT_EQ(Card::make(Json{{"id", 9}})->ownFields().dump(), R"({"cid":"c-4","id":9})");

    Built::setup("Built", {"name"});
    EXPECT_EQ(Built::refresh(Json::parse(R"([{"id": 1}])"))[0]->field("built"), true);
    EXPECT_EQ(Built::create(Json{{"name", "x"}})->field("built"), true);
    EXPECT_EQ(Built::make(Json{{"id", 3}})->field("built"), true);
    Built::destroyAll();

    for (const char* text : {R"([{"id": 3}, 7])", R"([{"id": 3}, {"id": [1]}])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Card::refresh(Json::parse(text), {{"clear", true}}), qz::Error);
        EXPECT_EQ(Card::count(), 3u);
    }
}

// A "beforeUpdate" listener that changes the store decides which record the update reaches.
TEST_F(StoreTest, UpdateReachesTheRecordStoredAfterBeforeUpdate) {
    Card::refresh(Json::parse(R"([{"id": 1, "name": "a"}, {"id": 2, "name": "b"}])"));
    const auto store = Card::store();
    std::weak_ptr<qz::Store> weak = store;
    store->bind("beforeUpdate", [weak](qz::BaseClass&, const qz::Args& args) {
        const auto saving = qz::arg<qz::RecordPtr>(args, 0);
        if (saving->id() == 1) weak.lock()->refresh(Json::parse(R"({"id": 1, "name": "new"})"));
        if (saving->id() == 2) weak.lock()->destroy(2);
    });
    const auto first = Card::find(1);
    const auto replaced = store->stored(1);
    first->set("name", "saved");
    first->save();
    EXPECT_EQ(Card::find(1)->field("name"), "saved");
    EXPECT_NE(store->stored(1), replaced);
    EXPECT_EQ(replaced->field("name"), "a");

    const auto second = Card::find(2);
    second->set("name", "x");
    EXPECT_THROW(second->save(), qz::Error);
    EXPECT_EQ(Card::count(), 1u);
}

// Records of one store with their fields in different places, read through the same names in
// turns: every read finds its own record's field, or nothing.
TEST_F(StoreTest, ReadsOfOneNameAcrossRecordsOfOtherShapes) {
    Card::refresh(Json::parse(R"([{"id": 1, "b": 1}, {"id": 2, "a": 0, "aa": 0, "b": 2}, {"id": 3, "c": 3},
                                  {"id": 4, "a": 0, "b": 4, "bb": 0}])"));
    const auto list = Card::store()->records();
    const std::vector<Json> expected = {1, 2, Json(), 4};
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((*list)[i]->field("b"), expected[i]);
            EXPECT_EQ((*list)[i]->hasOwn("b"), !expected[i].is_null());
            EXPECT_EQ((*list)[i]->field(std::string("b")), expected[i]);  // the same name through another text
        }
        (*list)[round]->set("a", round);  // shapes change between rounds
    }
    EXPECT_EQ((*list)[2]->field("a"), 2);
    EXPECT_EQ((*list)[2]->field("c"), 3);
}

TEST_F(StoreTest, RecordsOfAStoreThatIsGoneFailClearly) {
    struct Temp : qz::Model<Temp> {};
    auto ref = Temp::setup("Temp", {"name"});
    ref.refresh(Json::parse(R"({"id": 1, "name": "a"})"));
    const auto view = ref.find(1);
    Temp::setup("Temp", {"name"});  // the class is made again; the old store goes
    ref = Temp::models();
    EXPECT_EQ(view->field("name"), "a");  // fields stay readable
    EXPECT_EQ(view->getClass().name(), "Model");
    EXPECT_THROW(view->save(), qz::Error);
    EXPECT_THROW(view->bind("x", [] {}), qz::Error);
    EXPECT_EQ(ref.count(), 0u);

    auto loose = std::make_shared<Temp>();  // never made by a store
    EXPECT_THROW(loose->ctor(Json::object()), qz::Error);
    Temp::destroyAll();
}

}  // namespace
