#include "server/CollectionFixture.h"

#include <algorithm>

namespace gameserver {

using qz::Json;

namespace {

Json argument(const GameServer::Request& request, const char* name) {
    const auto found = request.record.find(name);
    return found == request.record.end() ? Json() : *found;
}

double number(const Json& value) {
    return value.is_number() ? value.get<double>() : 0;
}

bool sameId(const Json& a, const Json& b) {
    return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

}  // namespace

CollectionFixture::CollectionFixture(GameServer& game) : game_(game) {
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
        if (number(argument(r, "bagType")) == 7) return {{"size", 100}, {"mercenaryList", cards}};
        return {{"size", 80}, {"outfitList", outfits}};
    });
    serve("BAG.batchSellOutfit", [this](const GameServer::Request& r) -> Json {
        for (const Json& id : argument(r, "outfitIds").is_array() ? argument(r, "outfitIds") : Json::array())
            outfits.erase(
                std::remove_if(outfits.begin(), outfits.end(), [&](const Json& o) { return sameId(o["id"], id); }),
                outfits.end());
        return Json::object();
    });
    serve("BAG.useOutfit", [this](const GameServer::Request& r) -> Json {
        if (Json* o = outfit(argument(r, "outfitId"))) (*o)["position"] = argument(r, "position");
        return {{"num", 1}};
    });
    serve("MERCENARY.upLevel", [this](const GameServer::Request& r) -> Json {
        Json* c = card(argument(r, "mercenaryId"));
        if (!c) return {{"message", 2}};
        const double type = number(argument(r, "type"));
        double fed = 0;
        for (const Json& id : argument(r, "ids").is_array() ? argument(r, "ids") : Json::array()) {
            cards.erase(std::remove_if(cards.begin(), cards.end(), [&](const Json& x) { return sameId(x["id"], id); }),
                        cards.end());
            ++fed;
            c = card(argument(r, "mercenaryId"));
        }
        const double levels = type == 2 ? 5 : type == 1 ? 1 : fed;
        (*c)["level"] = number((*c)["level"]) + levels;
        (*c)["exp"] = number((*c)["exp"]) + 1200 * levels;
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
        Json got = Json::array();
        for (const Json& c : cards) got.push_back({{"baseId", c["baseMercenary.id"]}});
        return {{"infoList", got}};
    });
    serve("MERCENARY.setPosition", [this](const GameServer::Request& r) -> Json {
        Json* c = card(argument(r, "mercenaryId"));
        if (!c) return {{"message", 2}};
        const double type = number(argument(r, "type"));
        const double position = number(argument(r, "position"));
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
            if (type == 2) (*c)["status"] = 2;
            (*c)["position"] = position;
        }
        return {{"position", position}};
    });
    serve("MERCENARY.openDestiny", [this](const GameServer::Request&) -> Json { return destiny; });
    serve("OUTFIT.strong", [this](const GameServer::Request& r) -> Json {
        Json* o = outfit(argument(r, "outfitId"));
        if (!o) return {{"message", 2}};
        int gain = 1;
        if (!strongGains.empty()) {
            gain = strongGains.front();
            strongGains.pop_front();
        }
        (*o)["strongNum"] = number(o->value("strongNum", Json(0))) + gain;
        (*o)["strongCoinSum"] = number(o->value("strongCoinSum", Json(0))) + 100 * gain;
        return {{"strongNum", (*o)["strongNum"]}, {"strongCoinSum", (*o)["strongCoinSum"]}};
    });
    serve("OUTFIT.polish", [this](const GameServer::Request& r) -> Json {
        Json* o = outfit(argument(r, "outfitId"));
        if (!o) return {{"message", 2}};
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
}

void CollectionFixture::refuseNext(const std::string& service, int code) {
    refusals_[service] = code;
}

void CollectionFixture::dropNext(const std::string& service) {
    drops_.insert(service);
}

void CollectionFixture::leaveOut(const std::string& service, const std::string& field) {
    edits_[service] = {field, false};
}

void CollectionFixture::mistype(const std::string& service, const std::string& field) {
    edits_[service] = {field, true};
}

void CollectionFixture::serve(const std::string& service, Answer answer) {
    game_.on(service, [this, service, answer = std::move(answer)](GameServer::Exchange& ex) {
        if (drops_.erase(service)) {
            ex.close();
            return;
        }
        if (const auto refusal = refusals_.find(service); refusal != refusals_.end()) {
            ex.reply({{"message", refusal->second}});
            refusals_.erase(refusal);
            return;
        }
        Json reply = answer(ex.request);
        if (!reply.contains("message")) reply["message"] = 1;
        if (const auto edit = edits_.find(service); edit != edits_.end()) {
            if (edit->second.second) {
                reply[edit->second.first] = "not a number";
            } else {
                reply.erase(edit->second.first);
            }
            edits_.erase(edit);
        }
        ex.reply(reply);
    });
}

Json* CollectionFixture::card(const Json& id) {
    for (Json& c : cards)
        if (sameId(c["id"], id)) return &c;
    return nullptr;
}

Json* CollectionFixture::outfit(const Json& id) {
    for (Json& o : outfits)
        if (sameId(o["id"], id)) return &o;
    return nullptr;
}

Json CollectionFixture::team() const {
    Json list = Json::array();
    for (const Json& c : cards) {
        if (number(c.value("status", Json(0))) == 0) continue;
        Json entry = c;
        entry.erase("hp");
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace gameserver
