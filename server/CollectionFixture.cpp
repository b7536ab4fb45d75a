/*
 * Plays the server side of a player's collection: cards, equipment, treasures, items, fragments,
 * pets and dungeon levels are held as JSON lists that requests read and change. The constructor
 * fills the lists and registers a handler per service through serve(), which wraps the handler
 * with the one-time faults a test can arm, a default message of 1 and the queued pushes. Handlers
 * find entries through pointers into the lists, which go stale once an entry is added or removed.
 * Results that travel by push are queued with pushAfter() and leave behind the reply.
 */
#include "server/CollectionFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/Clock.h"

namespace gameserver {

using qz::Json;

namespace {

// Gives null for a missing argument, and also when the record is not an object, because find()
// then returns end(). Handlers can therefore test the type of the result without checking the
// record first.
Json argument(const GameServer::Request& request, const char* name) {
    const auto found = request.record.find(name);
    return found == request.record.end() ? Json() : *found;
}

// Whatever is not a number counts as 0, so a missing type or count takes the same path as an
// explicit 0.
double number(const Json& value) {
    return value.is_number() ? value.get<double>() : 0;
}

// Both sides must be numbers, otherwise a request without an id would match an entry without one.
// Comparing as doubles lets an integer 3 match a floating 3.0.
bool sameId(const Json& a, const Json& b) {
    return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

}  // namespace

// The handlers registered below keep this pointer, so the fixture must stay alive, and at its
// address, for as long as the server may call them.
CollectionFixture::CollectionFixture(GameServer& game) : game_(game) {
    // Cards 1 and 2 are in the line-up (status 1, slots 1 and 2); 3 and 4 are in reserve. Card 1
    // carries an hp that team() takes out of its answer.
    cards = Json::array({
        {{"id", 1},
         {"baseMercenary.id", 180001},
         {"name", "赵子龙"},
         {"level", 12},
         {"exp", 450},
         {"status", 1},
         {"isLeader", 1},
         {"indexItem", 1},
         {"position", 2},
         {"realm", 0},
         {"hp", 1}},
        {{"id", 2},
         {"baseMercenary.id", 180101},
         {"level", 10},
         {"exp", 5000},
         {"status", 1},
         {"indexItem", 2},
         {"position", 5},
         {"realm", 0}},
        {{"id", 3}, {"baseMercenary.id", 180102}, {"level", 5}, {"exp", 0}, {"status", 0}, {"realm", 0}},
        {{"id", 4}, {"baseMercenary.id", 180103}, {"level", 1}, {"exp", 0}, {"status", 0}, {"realm", 0}},
    });
    // Position 0 means not worn, the value the unload services set. The records on 102 give
    // savePolishRecord something to add to.
    outfits = Json::array({
        {{"id", 101}, {"baseOutfit.id", 200001}, {"position", 1}, {"strongNum", 5}, {"lapNum", 1}},
        {{"id", 102},
         {"baseOutfit.id", 210001},
         {"position", 1},
         {"defenseRecord", 10},
         {"hurtRecord", 5},
         {"hp", 999}},
        {{"id", 103}, {"baseOutfit.id", 220001}, {"position", 0}},
        {{"id", 104}, {"baseOutfit.id", 230001}, {"position", 0}},
    });
    // The line-up answered by openMercenaryUI for a roleId other than kOwnRole. Its stats have
    // fractions, unlike the whole numbers of the own cards.
    rival = {{"infoList",
              {{{"id", 9001},
                {"status", 1},
                {"indexItem", 1},
                {"position", 1},
                {"baseMercenary.id", 180105},
                {"level", 30},
                {"hp", 5000.7},
                {"attack", 800.2},
                {"defense", 300.9},
                {"magicDefense", 200.5},
                {"speed", 80.4},
                {"baseFetterses", {{{"id", 1}, {"active", 1}}}}}}},
             {"outfitList",
              {{{"id", 9101}, {"baseOutfit.id", 200002}, {"position", 1}},
               {{"id", 9102}, {"baseOutfit.id", 210002}, {"position", 4}}}}};

    serve("BAG.openBag", [this](const GameServer::Request& r) -> Json {
        // Bag 7 holds cards under mercenaryList, so it is answered here; bag() covers the bags
        // that use outfitList.
        if (number(argument(r, "bagType")) == 7) return {{"size", 100}, {"mercenaryList", cards}};
        return bag(number(argument(r, "bagType")));
    });
    serve("BAG.batchSellOutfit", [this](const GameServer::Request& r) -> Json {
        const double type = number(argument(r, "bagType"));
        // A reference, so that the erase below changes the member list itself. Types other than 2
        // and 3 sell equipment.
        Json& sold = type == 3 ? items : type == 2 ? treasures : outfits;
        // An outfitIds that is no array sells nothing, and ids that match no entry are passed
        // over; the reply is a success in both cases.
        for (const Json& id : argument(r, "outfitIds").is_array() ? argument(r, "outfitIds") : Json::array())
            sold.erase(std::remove_if(sold.begin(), sold.end(), [&](const Json& o) { return sameId(o["id"], id); }),
                       sold.end());
        return Json::object();
    });
    serveBags();
    serveTreasures();
    serve("MERCENARY.upLevel", [this](const GameServer::Request& r) -> Json {
        Json* c = card(argument(r, "mercenaryId"));
        // A message already set is kept by serve(), so this reaches the client as a refusal with
        // code 2.
        if (!c) return {{"message", 2}};
        const double type = number(argument(r, "type"));
        double fed = 0;
        for (const Json& id : argument(r, "ids").is_array() ? argument(r, "ids") : Json::array()) {
            cards.erase(std::remove_if(cards.begin(), cards.end(), [&](const Json& x) { return sameId(x["id"], id); }),
                        cards.end());
            ++fed;
            // Erasing moves the later cards down in the array, so the old pointer may show another
            // card; look it up again.
            c = card(argument(r, "mercenaryId"));
        }
        // Type 2 gives five levels, type 1 one, and other types one per listed id. Feeding cards 3
        // and 4 to card 2 takes it from level 10 to 12 and its exp from 5000 to 5000 + 2 * 1200 =
        // 7400.
        const double levels = type == 2 ? 5 : type == 1 ? 1 : fed;
        (*c)["level"] = number((*c)["level"]) + levels;
        (*c)["exp"] = number((*c)["exp"]) + 1200 * levels;
        // The reply carries the new totals, not the gain.
        return {{"level", (*c)["level"]}, {"exp", (*c)["exp"]}};
    });
    serve("MERCENARY.upRealm", [this](const GameServer::Request& r) -> Json {
        Json* c = card(argument(r, "mercenaryId"));
        if (!c) return {{"message", 2}};
        (*c)["realm"] = number((*c)["realm"]) + 1;
        return {{"realm", (*c)["realm"]}};
    });
    serve("MERCENARY.openMercenaryUI", [this](const GameServer::Request& r) -> Json {
        if (number(argument(r, "roleId")) == kOwnRole) return {{"infoList", team()}};
        return rival;
    });
    serve("MERCENARY.openCollect", [this](const GameServer::Request&) -> Json {
        // Built from the cards held at this moment, so a card that was fed or refined away is no
        // longer listed.
        Json got = Json::array();
        for (const Json& c : cards) got.push_back({{"baseId", c["baseMercenary.id"]}});
        return {{"infoList", got}};
    });
    serve("MERCENARY.setPosition", [this](const GameServer::Request& r) -> Json {
        Json* c = card(argument(r, "mercenaryId"));
        if (!c) return {{"message", 2}};
        const double type = number(argument(r, "type"));
        const double position = number(argument(r, "position"));
        // Type 3 puts the card into a line-up slot and sends the one already there to reserve.
        // With card 3 and position 2, card 2 gets status 0 and card 3 gets status 1 with slot and
        // position 2. If the card already holds the slot, the loop clears its status and the next
        // step restores it.
        if (type == 3) {
            for (Json& other : cards)
                if (number(other["status"]) == 1 && number(other["indexItem"]) == position) other["status"] = 0;
            (*c)["status"] = 1;
            (*c)["indexItem"] = position;
            (*c)["position"] = position;
        } else if (position == 0) {
            (*c)["status"] = 0;
            (*c)["indexItem"] = 0;
            (*c)["position"] = 0;
        } else {
            // A plain move changes position alone and leaves the slot as it was. Type 2 also sets
            // status 2, which team() still includes because it leaves out status 0 only.
            if (type == 2) (*c)["status"] = 2;
            (*c)["position"] = position;
        }
        return {{"position", position}};
    });
    // Answers the member as it stands when the request comes; no handler here changes it.
    serve("MERCENARY.openDestiny", [this](const GameServer::Request&) -> Json { return destiny; });
    serve("OUTFIT.strong", [this](const GameServer::Request& r) -> Json {
        Json* o = outfit(argument(r, "outfitId"));
        if (!o) return {{"message", 2}};
        int gain = 1;
        // Gains scripted by a test are used up first, in order; after that each strengthening
        // gives 1.
        if (!strongGains.empty()) {
            gain = strongGains.front();
            strongGains.pop_front();
        }
        (*o)["strongNum"] = number(o->value("strongNum", Json(0))) + gain;
        (*o)["strongCoinSum"] = number(o->value("strongCoinSum", Json(0))) + 100 * gain;
        // The coin sum grows by 100 per level gained and is what REFINING.reborn later pays back.
        return {{"strongNum", (*o)["strongNum"]}, {"strongCoinSum", (*o)["strongCoinSum"]}};
    });
    serve("OUTFIT.polish", [this](const GameServer::Request& r) -> Json {
        Json* o = outfit(argument(r, "outfitId"));
        if (!o) return {{"message", 2}};
        // The same offer for each polish. It is stored on the outfit as well as answered, and a
        // second polish overwrites it rather than adding up.
        const Json pending = {{"attackNext", 0},       {"defenseNext", -4}, {"hpNext", 30},
                              {"magicDefenseNext", 0}, {"hurtNext", 2},     {"avoidHurtNext", 0}};
        for (const auto& [name, value] : pending.items()) (*o)[name] = value;
        return pending;
    });
    serve("OUTFIT.savePolishRecord", [this](const GameServer::Request& r) -> Json {
        Json* o = outfit(argument(r, "outfitId"));
        if (!o) return {{"message", 2}};
        const std::pair<const char*, const char*> kept[] = {
            {"hpNext", "hpRecord"},           {"attackNext", "attackRecord"},
            {"defenseNext", "defenseRecord"}, {"magicDefenseNext", "magicDefenseRecord"},
            {"hurtNext", "hurtRecord"},       {"avoidHurtNext", "avoidHurtRecord"}};
        // Adds the offer to the records, then zeroes it so that a second save adds nothing. For
        // outfit 102, defenseRecord goes from 10 to 10 - 4 = 6, hurtRecord from 5 to 7, and
        // hpRecord from missing, taken as 0, to 30.
        for (const auto& [next, record] : kept) {
            (*o)[record] = number(o->value(record, Json(0))) + number(o->value(next, Json(0)));
            (*o)[next] = 0;
        }
        return Json::object();
    });
    for (const char* service : {"OUTFIT.unloadEquipment", "TREASURE.unloadTreasure"})
        serve(service, [this](const GameServer::Request& r) -> Json {
            if (Json* o = outfit(argument(r, "outfitId"))) (*o)["position"] = 0;
            return Json::object();
        });
    servePets();
    serveDungeon();
}

// Queues a push that serve() sends after the next reply it gives, in the order queued. A refused,
// dropped or silenced request leaves the queue waiting for a later one.
void CollectionFixture::pushAfter(const std::string& service, Json record) {
    pushes_.emplace_back(service, std::move(record));
}

// One counter serves new cards, equipment and treasures alike. BAG.useOutfit searches equipment
// first and treasures second, so an id found in both lists would bind the wrong one.
double CollectionFixture::nextId() {
    return ++lastId_;
}

// A second call for the same service before a request arrives replaces the code.
void CollectionFixture::refuseNext(const std::string& service, int code) {
    refusals_[service] = code;
}

// The next request of the service closes the connection instead of being answered, and its handler
// does not run.
void CollectionFixture::dropNext(const std::string& service) {
    drops_.insert(service);
}

// The next request gets no reply at all, while the connection stays open.
void CollectionFixture::silenceNext(const std::string& service) {
    silences_.insert(service);
}

// Shares one slot per service with mistype(): whichever was called last applies to the next reply.
void CollectionFixture::leaveOut(const std::string& service, const std::string& field) {
    edits_[service] = {field, false};
}

// The field is created if the reply lacks it, so the wrong type arrives in either case.
void CollectionFixture::mistype(const std::string& service, const std::string& field) {
    edits_[service] = {field, true};
}

// Wraps an answer with the armed faults. They are tested in a fixed order and each is used up by
// one request: with a drop, a silence and a refusal all armed, the first request closes the
// connection, the second gets nothing and the third is refused. The service name is captured by
// value because the handler outlives the caller's string.
void CollectionFixture::serve(const std::string& service, Answer answer) {
    game_.on(service, [this, service, answer = std::move(answer)](GameServer::Exchange& ex) {
        if (drops_.erase(service)) {
            ex.close();
            return;
        }
        if (silences_.erase(service)) return;
        if (const auto refusal = refusals_.find(service); refusal != refusals_.end()) {
            ex.reply({{"message", refusal->second}});
            refusals_.erase(refusal);
            return;
        }
        // The answer runs only after those three checks, so a request stopped by one of them
        // leaves the lists unchanged.
        Json reply = answer(ex.request);
        if (!reply.contains("message")) reply["message"] = 1;
        // Edits come after the default message is set, so leaveOut() can remove message too. The
        // handler has already changed its state by now; just the reply is spoiled.
        if (const auto edit = edits_.find(service); edit != edits_.end()) {
            if (edit->second.second) {
                reply[edit->second.first] = "not a number";
            } else {
                reply.erase(edit->second.first);
            }
            edits_.erase(edit);
        }
        ex.reply(reply);
        // The client sees the reply before the records it caused, and the queue is emptied so that
        // the next request does not send them again.
        for (const auto& [push, record] : pushes_) ex.push(push, record);
        pushes_.clear();
    });
}

// Returns a pointer into cards, or null for an unknown id. It holds until a card is added or
// removed.
Json* CollectionFixture::card(const Json& id) {
    for (Json& c : cards)
        if (sameId(c["id"], id)) return &c;
    return nullptr;
}

// Searches the equipment list alone; treasures and items are found with byId().
Json* CollectionFixture::outfit(const Json& id) {
    for (Json& o : outfits)
        if (sameId(o["id"], id)) return &o;
    return nullptr;
}

// --- spirit pets -------------------------------------------------------------------------------------

void CollectionFixture::servePets() {
    // Pet 501 is the combatant: animal 3 at level 5.
    pets = Json::array({
        {{"id", 501}, {"baseAnimal.id", 3}, {"level", 5}, {"exp", 1200}, {"realm", 0}, {"status", 1}, {"crit", 0}},
        {{"id", 502}, {"baseAnimal.id", 1}, {"level", 3}, {"exp", 250}, {"realm", 0}, {"status", 0}, {"crit", 0}},
    });
    // Answers the whole list, so level, realm and status changes show up here afterwards.
    serve("ANIMAL.openAnimalUI", [this](const GameServer::Request&) -> Json { return {{"animalList", pets}}; });
    serve("ANIMAL.upLevel", [this](const GameServer::Request& r) -> Json {
        Json* p = pet(argument(r, "id"));
        if (!p) return {{"message", 2}};
        // Type 2 gives five levels, anything else one, at 600 exp each: pet 502 with type 2 goes
        // from level 3 to 8 and from 250 to 3250 exp.
        const double levels = number(argument(r, "type")) == 2 ? 5 : 1;
        (*p)["level"] = number((*p)["level"]) + levels;
        (*p)["exp"] = number((*p)["exp"]) + 600 * levels;
        return {{"level", (*p)["level"]}, {"exp", (*p)["exp"]}};
    });
    serve("ANIMAL.upRealm", [this](const GameServer::Request& r) -> Json {
        Json* p = pet(argument(r, "id"));
        if (!p) return {{"message", 2}};
        (*p)["realm"] = number((*p)["realm"]) + 1;
        return {{"realm", (*p)["realm"]}};
    });
    serve("ANIMAL.setStatus", [this](const GameServer::Request& r) -> Json {
        // Checked before the loop, which would otherwise take the status from all pets when the id
        // is unknown.
        if (!pet(argument(r, "id"))) return {{"message", 2}};
        // Setting the whole list in one pass keeps exactly one pet at status 1.
        for (Json& p : pets) p["status"] = sameId(p["id"], argument(r, "id")) ? 1 : 0;
        return Json::object();
    });
    serve("ANIMAL.compoundAnimal", [this](const GameServer::Request& r) -> Json {
        // One above the highest id in use, or 501 when there are no pets. With 501 and 502 held,
        // the new pet is 503.
        double next = 501;
        for (const Json& p : pets) next = std::max(next, number(p["id"]) + 1);
        const Json made = {{"id", next}, {"baseAnimal.id", argument(r, "baseAnimalId")},
                           {"level", 1}, {"exp", 0},
                           {"realm", 0}, {"status", 0},
                           {"crit", 0}};
        pets.push_back(made);
        // The reply has no pet in it; the new record reaches the client by this push.
        pushAfter("ANIMAL.callFromServer100", {{"animalList", Json::array({made})}});
        return Json::object();
    });
}

Json* CollectionFixture::pet(const Json& id) {
    for (Json& p : pets)
        if (sameId(p["id"], id)) return &p;
    return nullptr;
}

// --- the dungeon -------------------------------------------------------------------------------------

void CollectionFixture::serveDungeon() {
    // Builds one level row: its own id, the table id that requests name, the fights so far, and a
    // won flag for easy, normal and hard.
    const auto level = [](int sId, int levelId, int fights, int easy, int normal, int hard) {
        return Json{{"id", sId},          {"baseInstanceNpc.id", levelId}, {"fightCount", fights},
                    {"npcStatus1", easy}, {"npcStatus2", normal},          {"npcStatus3", hard}};
    };
    // Chapter 1 won through on easy, chapter 2 begun, elite chapter 51 open; chapter 3 and 52 not
    // reached, so the server leaves them out.
    instances = Json::array({
        {{"id", 1},
         {"status", 1},
         {"npcList", {level(1, 1001, 2, 1, 0, 0), level(2, 1002, 1, 1, 1, 0), level(3, 1003, 3, 1, 1, 1)}},
         {"awardInfo", "1"}},
        {{"id", 2},
         {"status", 1},
         {"npcList", {level(4, 1011, 20, 1, 0, 0), level(5, 1012, 0, 0, 0, 0), level(6, 1013, 0, 0, 0, 0)}}},
        {{"id", 51}, {"status", 1}, {"npcList", {level(7, 5001, 0, 0, 0, 0), level(8, 5002, 0, 0, 0, 0)}}},
    });
    serve("INSTANCE.getInstanceInfo", [this](const GameServer::Request&) -> Json {
        return {{"baseInstanceList", instances}, {"lastFightTime", lastFightTime}};
    });
    serve("INSTANCE.getInstanceAward", [this](const GameServer::Request& r) -> Json {
        // The chests of the fixture's chapter 1 are 1 to 3.
        for (Json& chapter : instances)
            if (sameId(chapter["id"], Json(1))) {
                // Chest ids are joined with #, without a leading one when nothing was opened yet:
                // "1" and a rewardId of 2 give "1#2".
                const std::string opened = chapter.value("awardInfo", std::string());
                chapter["awardInfo"] = opened + (opened.empty() ? "" : "#") + argument(r, "rewardId").dump();
            }
        return Json::object();
    });
    serve("INSTANCE.fightNpc", [this](const GameServer::Request& r) -> Json {
        // Null when the level is in no chapter of the list; the guard below must therefore come
        // before the first use of l.
        Json* l = instanceLevel(argument(r, "baseInstanceNpcId"));
        const double star = number(argument(r, "star"));
        const double endType = number(argument(r, "endType"));
        // The star must lie in 1 to 3 because it becomes the last character of the field name
        // npcStatus1 to npcStatus3.
        if (!l || star < 1 || star > 3 || (endType != 1 && endType != 2)) return {{"message", 2}};
        // Both end types count as a fight; only endType 1 goes on to mark the star as won and to
        // pay the award.
        l->at("fightCount") = number(l->at("fightCount")) + 1;
        if (endType != 1) return {{"fightCount", l->at("fightCount")}};
        (*l)["npcStatus" + std::to_string(static_cast<int>(star))] = 1;
        // The award's silver (1002) is in the role's new total, which the reply carries.
        coin += 600;
        // The 600 of silver in the award must equal the amount added to coin above, or the list
        // and the total would disagree.
        return {{"fightCount", l->at("fightCount")},
                {"award", "1002:600#1003:10#1013:4#230001:1#230002:1"},
                {"roleCoin", coin}};
    });
    serve("INSTANCE.reducePhysical", [this](const GameServer::Request& r) -> Json {
        if (!instanceLevel(argument(r, "baseInstanceNpcId"))) return {{"message", 2}};
        // Every level costs the same levelPhysical, and the total does not go below 0.
        physical = std::max(0.0, physical - levelPhysical);
        return {{"physical", physical}};
    });
    serve("INSTANCE.raid", [this](const GameServer::Request& r) -> Json {
        Json* l = instanceLevel(argument(r, "baseInstanceNpcId"));
        const double count = number(argument(r, "num"));
        if (!l || count < 1) return {{"message", 2}};
        // A raid of num 3 adds 3 to the fight count and answers three award rows.
        l->at("fightCount") = number(l->at("fightCount")) + count;
        // Whole seconds of the platform's wall clock, answered by getInstanceInfo until
        // clearRaidCD sets it to 0.
        lastFightTime = std::round(platform::wallClock().nowSeconds());
        Json awards = Json::array();
        for (int i = 0; i < count; ++i) awards.push_back({{"award", "1002:200#1003:5"}});
        return {{"awardList", awards}, {"fightCount", l->at("fightCount")}};
    });
    serve("INSTANCE.clearRaidCD", [this](const GameServer::Request&) -> Json {
        lastFightTime = 0;
        return Json::object();
    });
    serve("INSTANCE.resetFightCount", [this](const GameServer::Request& r) -> Json {
        Json* l = instanceLevel(argument(r, "baseInstanceNpcId"));
        if (!l) return {{"message", 2}};
        // Only the fight count is reset; the won stars stay.
        l->at("fightCount") = 0;
        return {{"fightCount", 0}};
    });
}

// Searches the chapters in turn by the table id, not by the row's own id. The pointer leads into
// instances, so writing through it changes what getInstanceInfo answers.
Json* CollectionFixture::instanceLevel(const Json& levelId) {
    for (Json& chapter : instances)
        for (Json& l : chapter["npcList"])
            if (sameId(l["baseInstanceNpc.id"], levelId)) return &l;
    return nullptr;
}

// The line-up as the server would list it: cards with a status other than 0, where a missing
// status counts as 0.
Json CollectionFixture::team() const {
    Json list = Json::array();
    for (const Json& c : cards) {
        if (number(c.value("status", Json(0))) == 0) continue;
        // A copy, so that removing hp leaves the stored card as it is.
        Json entry = c;
        entry.erase("hp");
        list.push_back(std::move(entry));
    }
    return list;
}

// --- items, fragments, treasures and refining --------------------------------------------------

namespace {

// Works on whichever list it is given and returns null when the id is absent. The pointer is good
// until that list gains or loses an entry.
Json* byId(Json& list, const Json& id) {
    for (Json& entry : list)
        if (sameId(entry["id"], id)) return &entry;
    return nullptr;
}

// Finds the first entry of a table row. The fragments start with one stack per row, so first means
// only there, whereas items already holds row 90001 twice.
Json* byConfigId(Json& list, double configId) {
    for (Json& entry : list)
        if (number(entry["baseOutfit.id"]) == configId) return &entry;
    return nullptr;
}

// Removes the entries with this id and does nothing if there are none. Pointers into the list must
// be looked up again afterwards.
void removeId(Json& list, const Json& id) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Json& e) { return sameId(e["id"], id); }),
               list.end());
}

// What the server knows of the rows it serves: a use's reward per item, what a fragment makes and
// how many it takes, a treasure's quality and experience, a treasure's fragments.
struct ItemUse {
    // The id of what is granted, and how much of it one used item gives.
    int reward;
    int amount;
};
// Rows missing here can still be used up; their award is then an empty string.
const std::map<int, ItemUse> kItemUses = {
    {90001, {1004, 20}}, {100001, {1003, 10}}, {170001, {1007, 50}}, {170002, {1013, 20}}, {170004, {1013, 200}}};
// Fragment row to the row it makes and the pieces that takes: ten of 1400001 make equipment
// 200001. The last two make cards, so they belong to MERCENARY.compoundMercenary.
const std::map<int, std::pair<int, int>> kMakes = {
    {1400001, {200001, 10}}, {1400002, {210001, 20}}, {15180101, {180101, 20}}, {15180102, {180102, 20}}};
// Treasure row to its quality, which picks the enhance curve, and the experience it yields as
// fodder.
const std::map<int, std::pair<int, int>> kTreasureRows = {{300001, {4, 200}}, {300002, {5, 300}}, {300003, {3, 150}},
                                                          {300004, {2, 60}},  {310001, {3, 500}}, {350001, {5, 300}},
                                                          {350002, {4, 200}}, {360001, {3, 500}}, {360002, {4, 200}}};
// Treasure row to the pieces it needs and how many of each; a treasure without an entry cannot be
// combined.
const std::map<int, std::map<int, int>> kPatches = {{300001, {{1430001, 3}}},
                                                    {300002, {{1430002, 1}, {1430003, 1}}},
                                                    {300003, {{1430004, 2}}},
                                                    {350001, {{1430005, 2}}}};

// The enhance curve of the shipped `strong` table: cumulative f(q) (L+1)(L+2) completes level L.
double completes(int quality, double level) {
    // With quality 4, level 4 is complete at 50 * 5 * 6 = 1500 and level 5 at 50 * 6 * 7 = 2100.
    // That is why treasure 301, at level 5, starts with 1500.
    static const std::map<int, double> factor = {{2, 20}, {3, 30}, {4, 50}, {5, 80}};
    const auto found = factor.find(quality);
    // An unlisted quality uses 50, the factor of quality 4.
    return (found == factor.end() ? 50 : found->second) * (level + 1) * (level + 2);
}

}  // namespace

// Chooses the list for a bag number. Unlisted numbers, including the 0 of a missing bagType, give
// the equipment bag.
Json CollectionFixture::bag(double bagType) const {
    if (bagType == 3) return {{"size", 60}, {"outfitList", items}};
    if (bagType == 2) return {{"size", 40}, {"outfitList", treasures}};
    if (bagType >= 4 && bagType <= 6) {
        // Bag 4 holds the equipment pieces, 5 the card pieces, 6 the treasure pieces (the id zones).
        static const std::pair<double, double> zones[] = {{1400000, 1429999}, {15180000, 15189999}, {1430000, 1459999}};
        // Bag 4 is index 0, and both ends of a zone are included: 15180101 falls in bag 5 and
        // 1430001 in bag 6. The range check above keeps the index within the array.
        const auto& [low, high] = zones[static_cast<int>(bagType) - 4];
        Json list = Json::array();
        // Each fragment must have a baseOutfit.id: in this const method the lookup cannot insert a
        // missing key.
        for (const Json& f : fragments)
            if (number(f["baseOutfit.id"]) >= low && number(f["baseOutfit.id"]) <= high) list.push_back(f);
        return {{"size", 50}, {"outfitList", list}};
    }
    return {{"size", 80}, {"outfitList", outfits}};
}

void CollectionFixture::serveBags() {
    // Row 90001 lies in two stacks, 401 and 402, so a use has to name the stack by its id.
    items = Json::array({
        {{"id", 401}, {"baseOutfit.id", 90001}, {"lapNum", 5}},
        {{"id", 402}, {"baseOutfit.id", 90001}, {"lapNum", 4}},
        {{"id", 403}, {"baseOutfit.id", 110004}, {"lapNum", 3}},
        {{"id", 404}, {"baseOutfit.id", 150003}, {"lapNum", 1}},
        {{"id", 405}, {"baseOutfit.id", 170002}, {"lapNum", 10}},
        {{"id", 406}, {"baseOutfit.id", 110005}, {"lapNum", 4}},
    });
    // The counts cover the cases of combining: 12 of 1400001 leave 2 after the 10 needed, 20 of
    // 15180101 are used up exactly, 2 of 1430001 fall short of 3, and one each of 1430002 and
    // 1430003 suffice for treasure 300002.
    fragments = Json::array({
        {{"id", 501}, {"baseOutfit.id", 1400001}, {"lapNum", 12}},
        {{"id", 502}, {"baseOutfit.id", 15180101}, {"lapNum", 20}},
        {{"id", 503}, {"baseOutfit.id", 1430001}, {"lapNum", 2}},
        {{"id", 504}, {"baseOutfit.id", 1430002}, {"lapNum", 1}},
        {{"id", 505}, {"baseOutfit.id", 1430003}, {"lapNum", 1}},
    });

    serve("BAG.useOutfit", [this](const GameServer::Request& r) -> Json {
        const double type = number(argument(r, "bagType"));
        if (type != 3) {
            // Binding a piece of equipment or a treasure to a line-up slot.
            Json* o = outfit(argument(r, "outfitId"));
            if (!o) o = byId(treasures, argument(r, "outfitId"));
            if (o) (*o)["position"] = argument(r, "position");
            return {{"num", 1}};
        }
        Json* stack = byId(items, argument(r, "outfitId"));
        const double n = number(argument(r, "num"));
        // Refuses an unknown stack, a count of 0 or less (a missing num is 0), and more than the
        // stack holds.
        if (!stack || n <= 0 || number((*stack)["lapNum"]) < n) return {{"message", 2}};
        const double left = number((*stack)["lapNum"]) - n;
        const auto use = kItemUses.find(static_cast<int>(number((*stack)["baseOutfit.id"])));
        // Worked out before the stack may be removed, since its row is read through the pointer.
        // Three of stack 401 leave 2 and give "1004:60".
        const std::string award = use == kItemUses.end() ? ""
                                                         : std::to_string(use->second.reward) + ":" +
                                                               std::to_string(use->second.amount * static_cast<int>(n));
        if (left > 0) {
            (*stack)["lapNum"] = left;
        } else {
            // An empty stack leaves the list instead of staying at 0, while the reply still says
            // 0.
            removeId(items, argument(r, "outfitId"));
        }
        return {{"num", left}, {"awardStr", award}};
    });
    // Combining pieces: the new thing and the pieces' new count come by the pushes.
    const auto combine = [this](const GameServer::Request& r, bool card) -> Json {
        // The flag decides whether the new thing is a card or a piece of equipment. Within this
        // lambda it hides the method card().
        const double piece = number(argument(r, "baseOutfitId"));
        const auto makes = kMakes.find(static_cast<int>(piece));
        Json* held = byConfigId(fragments, piece);
        // The three tests go in this order because the count can be read only if the recipe and
        // the stack both exist.
        if (makes == kMakes.end() || !held || number((*held)["lapNum"]) < makes->second.second) return {{"message", 2}};
        const double left = number((*held)["lapNum"]) - makes->second.second;
        // Copied out while held is still good, because removing the stack ends the entry it points
        // to. A count of 0 in the record stands for the used-up stack.
        const Json pieceRecord = {{"id", (*held)["id"]}, {"baseOutfit.id", piece}, {"lapNum", left}};
        if (left > 0) {
            (*held)["lapNum"] = left;
        } else {
            removeId(fragments, pieceRecord["id"]);
        }
        const double id = nextId();
        if (card) {
            Json made = {{"id", id},    {"baseMercenary.id", makes->second.first},
                         {"level", 1},  {"exp", 0},
                         {"status", 0}, {"realm", 0}};
            cards.push_back(made);
            // A new card and the pieces left travel in two pushes of different services; equipment
            // below needs just one, as both records are outfits.
            pushAfter("MERCENARY.callFromServer100", {{"mercenaryList", {made}}});
            pushAfter("OUTFIT.callFromServer101", {{"outfitList", {pieceRecord}}});
        } else {
            Json made = {{"id", id}, {"baseOutfit.id", makes->second.first}, {"position", 0}};
            outfits.push_back(made);
            // Set after the outfit was stored, so the count goes into the push and not into the
            // list.
            made["lapNum"] = 1;
            pushAfter("OUTFIT.callFromServer101", {{"outfitList", {made, pieceRecord}}});
        }
        return Json::object();
    };
    // Each handler takes its own copy of combine, which would otherwise be gone when the
    // constructor returns.
    serve("OUTFIT.compound", [combine](const GameServer::Request& r) { return combine(r, false); });
    serve("MERCENARY.compoundMercenary", [combine](const GameServer::Request& r) { return combine(r, true); });
    serve("REFINING.refinery", [this](const GameServer::Request& r) -> Json {
        const double type = number(argument(r, "type"));
        // Type 1 refines equipment, 2 cards, and others treasures; the reference makes the removal
        // act on the member list.
        Json& from = type == 1 ? outfits : type == 2 ? cards : treasures;
        double refined = 0;
        for (const Json& id : argument(r, "ids").is_array() ? argument(r, "ids") : Json::array()) {
            // Unknown ids earn nothing. An id listed twice counts once, because the first pass has
            // already removed it.
            if (!byId(from, id)) continue;
            removeId(from, id);
            ++refined;
        }
        if (refined == 0) return {{"message", 2}};
        // 500 of silver for each thing refined, so two give "1002:1000". If none was found, the
        // request is refused instead.
        return {{"award", "1002:" + std::to_string(static_cast<int>(500 * refined))}};
    });
    serve("REFINING.reborn", [this](const GameServer::Request& r) -> Json {
        const double type = number(argument(r, "type"));
        if (type == 1) {
            Json* o = outfit(argument(r, "id"));
            if (!o) return {{"message", 2}};
            // Read before the loop sets it to 0. Silver comes back only for strengthening that was
            // recorded, so outfit 101, which starts at 5 without a coin sum, yields 0.
            const double coin = number(o->value("strongCoinSum", Json(0)));
            for (const char* name : {"strongNum", "strongCoinSum", "hpRecord", "attackRecord", "defenseRecord",
                                     "magicDefenseRecord", "hurtRecord", "avoidHurtRecord"})
                (*o)[name] = 0;
            return {{"award", "1002:" + std::to_string(static_cast<int>(coin))}};
        }
        // Types other than 1 and 2 end in a null pointer and so in a refusal.
        Json* c = type == 2 ? card(argument(r, "id")) : nullptr;
        if (!c) return {{"message", 2}};
        // Saved before the reset, as it is what the award returns: card 2 gives "1003:5000". Its
        // place in the line-up is left alone.
        const double exp = number(c->value("exp", Json(0)));
        (*c)["level"] = 1;
        (*c)["exp"] = 0;
        (*c)["realm"] = 0;
        return {{"award", "1003:" + std::to_string(static_cast<int>(exp))}};
    });
}

void CollectionFixture::serveTreasures() {
    // Missing strongNum, strongExp and refineNum read as 0 in the handlers below, so only treasure
    // 301 has to spell them all out.
    treasures = Json::array({
        {{"id", 301},
         {"baseOutfit.id", 300001},
         {"position", 1},
         {"strongNum", 5},
         {"strongExp", 1500},
         {"refineNum", 1}},
        {{"id", 302}, {"baseOutfit.id", 300004}, {"position", 0}, {"strongExp", 40}},
        {{"id", 303}, {"baseOutfit.id", 310001}, {"position", 0}},
        {{"id", 304}, {"baseOutfit.id", 350001}, {"position", 0}},
        {{"id", 305}, {"baseOutfit.id", 300003}, {"position", 0}},
    });
    // Two of three pieces, matching fragment stack 503 as it is at the start.
    lootInfo =
        Json::array({{{"id", 300001}, {"outfitList", {{{"baseOutfitId", 1430001}, {"needNum", 3}, {"lapNum", 2}}}}}});

    serve("TREASURE.strongTreasure", [this](const GameServer::Request& r) -> Json {
        Json* t = byId(treasures, argument(r, "outfitId"));
        if (!t) return {{"message", 2}};
        const auto row = kTreasureRows.find(static_cast<int>(number((*t)["baseOutfit.id"])));
        // The target needs a row because its quality sets the curve; fodder without a row is
        // accepted and gives just the experience fed to it before.
        if (row == kTreasureRows.end()) return {{"message", 2}};
        double gained = 0;
        Json eaten = Json::array();
        for (const Json& id : argument(r, "ids").is_array() ? argument(r, "ids") : Json::array()) {
            Json* fodder = byId(treasures, id);
            // Skips unknown ids and the target itself, which must not be eaten by its own
            // strengthening.
            if (!fodder || fodder == t) continue;
            const auto fodderRow = kTreasureRows.find(static_cast<int>(number((*fodder)["baseOutfit.id"])));
            gained += (fodderRow == kTreasureRows.end() ? 0 : fodderRow->second.second) +
                      number(fodder->value("strongExp", Json(0)));
            eaten.push_back({{"id", (*fodder)["id"]}, {"baseOutfit.id", (*fodder)["baseOutfit.id"]}, {"lapNum", 0}});
        }
        // Removal waits until the loop is done, since it would move the entries that t and fodder
        // point to.
        for (const Json& gone : eaten) removeId(treasures, gone["id"]);
        // The removal may have shifted the target, so it is found again before it is written.
        t = byId(treasures, argument(r, "outfitId"));
        // Feeding 302 (60 + 40) and 303 (500) to treasure 301 makes 1500 + 600 = 2100, which
        // completes level 5 and lifts it to 6; the next level needs 2800. The loop can pass
        // several levels in one go and stops at 50.
        const double exp = number(t->value("strongExp", Json(0))) + gained;
        double level = number(t->value("strongNum", Json(0)));
        while (level < 50 && exp >= completes(row->second.first, level)) ++level;
        (*t)["strongExp"] = exp;
        (*t)["strongNum"] = level;
        // The eaten treasures are reported with a count of 0; with nothing eaten there is no push.
        if (!eaten.empty()) pushAfter("OUTFIT.callFromServer101", {{"outfitList", eaten}});
        return {{"strongExp", exp}, {"strongNum", level}};
    });
    serve("TREASURE.refineTreasure", [this](const GameServer::Request& r) -> Json {
        Json* t = byId(treasures, argument(r, "outfitId"));
        // The tenth refinement is the last: at 10 a request is refused.
        if (!t || number(t->value("refineNum", Json(0))) >= 10) return {{"message", 2}};
        (*t)["refineNum"] = number(t->value("refineNum", Json(0))) + 1;
        return {{"refineNum", (*t)["refineNum"]}};
    });
    serve("TREASURE.openLootTreasure", [this](const GameServer::Request&) -> Json {
        // The two protection values are read from avoid, so a TREASURE.userAvoid shows here on the
        // next request.
        return {{"infoList", lootInfo}, {"outfitNum", avoid["outfitNum"]}, {"surplusTime", avoid["surplusTime"]}};
    });
    serve("TREASURE.compound", [this](const GameServer::Request& r) -> Json {
        const auto patch = kPatches.find(static_cast<int>(number(argument(r, "baseTreasureMapId"))));
        if (patch == kPatches.end()) return {{"message", 2}};
        // All pieces are checked before the first is taken, so a refusal leaves the fragments
        // untouched.
        for (const auto& [piece, need] : patch->second) {
            const Json* held = byConfigId(fragments, piece);
            if (!held || number((*held)["lapNum"]) < need) return {{"message", 2}};
        }
        Json changed = Json::array();
        for (const auto& [piece, need] : patch->second) {
            // Looked up anew for each piece, because the removal of an earlier stack moves the
            // others.
            Json* held = byConfigId(fragments, piece);
            const double left = number((*held)["lapNum"]) - need;
            changed.push_back({{"id", (*held)["id"]}, {"baseOutfit.id", piece}, {"lapNum", left}});
            if (left > 0) {
                (*held)["lapNum"] = left;
            } else {
                removeId(fragments, (*held)["id"]);
            }
        }
        // The stored treasure and the pushed record are the same here, with a count of 1 in both.
        Json made = {{"id", nextId()}, {"baseOutfit.id", patch->first}, {"position", 0}, {"lapNum", 1}};
        treasures.push_back(made);
        // The new treasure leads the list, followed by the pieces with what is left of them.
        changed.insert(changed.begin(), made);
        pushAfter("OUTFIT.callFromServer101", {{"outfitList", changed}});
        return Json::object();
    });
    // A fixed list of one role and two non-player rivals, whatever was asked for; it uses no state
    // of the fixture.
    serve("TREASURE.lootTreasure", [](const GameServer::Request&) -> Json {
        return {{"infoList",
                 {{{"mRoleBaseId", 180101},
                   {"role.id", 1002},
                   {"role.name", "乙"},
                   {"role.level", 20},
                   {"role.combat", 3000}}}},
                {"npcList", {{{"id", 3001}}, {{"id", 3002}}}}};
    });
    serve("TREASURE.fight", [this](const GameServer::Request& r) -> Json {
        // A missing tId reads as 0 and is refused too. Any other one wins, and the outcome comes
        // by the push, not in the reply.
        if (number(argument(r, "tId")) == 0) return {{"message", 2}};
        pushAfter("TREASURE.callFromServer100", {{"award", "1002:200"}, {"victory", 1}, {"failure", 0}});
        return Json::object();
    });
    serve("TREASURE.userAvoid", [this](const GameServer::Request&) -> Json {
        avoid["outfitNum"] = number(avoid["outfitNum"]) + 1;
        // Set, not added: using another while time remains starts again from 7200.
        avoid["surplusTime"] = 7200;
        return avoid;
    });
}

}  // namespace gameserver
