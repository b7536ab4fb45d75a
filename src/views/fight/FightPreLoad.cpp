/*
 * Works out which images a battle needs and loads them behind the spinner. The options name a
 * scene, units, pets and extra effects; each is followed through the tables, from unit to skill to
 * effect to file name. Gather collects the names, dropping repeats and keeping first-seen order.
 * The short textures overload supplies the client's tables, owned cards and dodge effect to the
 * full one, and load passes the result to the asynchronous loader.
 */
#include "views/fight/FightPreLoad.h"

#include <fmt/format.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "models/GuardModels.h"
#include "models/ModelReply.h"
#include "platform/FileUtils.h"
#include "views/common/helper.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightRow.h"
#include "views/fight/screen/FightView.h"

namespace qz::fight {

namespace {

constexpr int kMaxNumbered = 99;

class Gather {
public:
    explicit Gather(const FightTables& tables) : tables_(tables) {}
    std::vector<std::string> files;

    void add(std::string file) {
        // The set decides whether a name is new and the vector keeps the order, so an image shared
        // by two units is listed once, at its first use.
        if (seen_.insert(file).second) files.push_back(std::move(file));
    }
    // prefix + "-1.png", "-2.png", ... while the file is there.
    void numbered(const std::string& prefix) {
        auto& fs = platform::FileUtils::shared();
        for (int n = 1; n <= kMaxNumbered; ++n) {
            std::string file = fmt::format("{}-{}.png", prefix, n);
            // Stops at the first missing number, so files after a gap are not listed.
            if (!fs.isFileExist(file)) break;
            add(std::move(file));
        }
    }
    void skeleton(const Json& row) {
        const std::string bone = FightRow::text(row, "bone");
        if (!bone.empty()) add(fmt::format("res/anims/{}/{}.png", bone, bone));
    }
    void vfx(long id) {
        if (id == 0) return;
        // An id without a row is passed over without an error, so one absent effect does not stop
        // the preload.
        const Json* row = tables_.row("vfx", id);
        if (!row) return;
        const double type = FightRow::number(*row, "type", "vfx", id);
        const std::string effect = FightRow::text(*row, "effect");
        // Type 1 is particles (no texture); unknown types add nothing.
        if (type == 2) add(fmt::format("res/vfx/{}/{}.png", effect, effect));
        // Type 3 spans numbered sheets: an effect "fire" gives res/vfx/fire/fire-1.png, then -2,
        // as far as the files exist.
        if (type == 3) numbered(fmt::format("res/vfx/{}/{}", effect, effect));
    }
    void effect(long id) {
        // Goes from a skill_effect row to the vfx id in its effect column; vfx then ignores an id
        // of 0.
        const Json* row = tables_.row("skill_effect", id);
        if (row) vfx(static_cast<long>(FightRow::number(*row, "effect", "skill_effect", id)));
    }
    void skill(long id) {
        if (id == 0) return;
        const Json* row = tables_.row("skill", id);
        if (!row) return;
        for (const char* column : {"conjure_vfx", "fly_vfx", "strike_vfx"})
            vfx(static_cast<long>(FightRow::number(*row, column, "skill", id)));
        // The column holds effect ids joined by colons, so "11:12" follows effects 11 and 12.
        for (double e : FightRow::numbers(*row, "skill_effect", ':', "skill", id)) effect(static_cast<long>(e));
    }

private:
    const FightTables& tables_;
    std::set<std::string> seen_;
};

long idOf(const Json& value) {
    return static_cast<long>(ModelReply::numberOr(value));
}

}  // namespace

std::vector<std::string> FightPreLoad::textures(const Json& params, const FightTables& tables, const Talents& talents,
                                                long dodgeVfx) {
    Json options = qz::FightView::defaults();
    // Given options replace the defaults key by key. The lists read below still come from the
    // defaults when params omits them.
    if (params.is_object())
        for (const auto& [key, value] : params.items()) options[key] = value;
    Gather g(tables);
    if (!options.value("no_map", false)) {
        const Json& scene = options["scene_id"];
        g.numbered(fmt::format("res/fight/{:02d}", scene.is_number() ? scene.get<int>() : 1));
    }
    const bool pvp = options.value("is_pvp", false);
    for (const Json& unitId : options["unit_ids"]) {
        const long id = idOf(unitId);
        // Ids are looked up among the mercenaries first, so an id present in both tables is read
        // as a mercenary. The table name is kept for the error texts of the column readers.
        const Json* row = tables.row("mercenary", id);
        const char* table = "mercenary";
        if (!row) {
            row = tables.row("npc", id);
            table = "npc";
        }
        if (!row) continue;
        g.skeleton(*row);
        g.skill(static_cast<long>(FightRow::number(*row, "c_skill", table, id)));
        g.skill(static_cast<long>(FightRow::number(*row, "h_skill", table, id)));
        // Talents are left out in PvP and when no lookup was given; the skeleton and both skills
        // have been added by then.
        if (pvp || !talents) continue;
        // The talents of the player's own card of that kind add effects to both skills.
        const Json added = talents(id);
        if (!added.is_object()) continue;
        for (const char* skill : {"c_skill", "h_skill"})
            for (const Json& effectId : added.value(skill, Json::array())) g.effect(idOf(effectId));
    }
    for (const Json& petId : options["fairy_ids"]) {
        const long id = idOf(petId);
        const Json* row = tables.row("animal", id);
        if (!row) continue;
        g.skeleton(*row);
        // "id:lv#id:lv": the skill ids before the colons.
        const std::string skills = FightRow::text(*row, "skill");
        std::size_t at = 0;
        // For "101:3#102:1" the first pass reads "101:3" and moves to 6, the second reads "102:1"
        // and moves past the end. The skills added are 101 and 102. A single trailing # ends the
        // loop without an empty entry.
        while (at < skills.size()) {
            std::size_t end = skills.find('#', at);
            if (end == std::string::npos) end = skills.size();
            const std::string entry = skills.substr(at, end - at);
            const std::string idText = entry.substr(0, entry.find(':'));
            char* rest = nullptr;
            const long skillId = std::strtol(idText.c_str(), &rest, 10);
            // The text before the colon must be entirely a number: "12a:1" and an empty entry
            // between two # signs are both reported through fail.
            if (idText.empty() || *rest) FightRow::fail("animal", id, "skill", "is not \"id:lv#id:lv\"");
            g.skill(skillId);
            at = end + 1;
        }
    }
    for (const Json& vfxId : options["vfx_ids"]) g.vfx(idOf(vfxId));
    g.vfx(dodgeVfx);
    // The list is moved out because the gatherer is a local that ends here.
    return std::move(g.files);
}

std::vector<std::string> FightPreLoad::textures(const Json& params) {
    const Talents owned = [](long configId) -> Json {
        // An id the player has no card for gives null, which the caller skips as not being an
        // object.
        const auto card = GuardModels::findByAttribute("baseMercenary.id", ModelReply::numberJson(configId));
        return card ? card->getTalentAdditionEffects() : Json();
    };
    // Before the config is loaded the dodge effect counts as 0, which adds no file.
    const long dodge =
        GameConfig::shared().isLoaded() ? static_cast<long>(GameConfig::shared().number("SHANBI_VFX")) : 0;
    return textures(params, BattleWiring::context().tables, owned, dodge);
}

void FightPreLoad::load(const Json& params, std::function<void()> done) {
    // The list is built before the spinner appears, so an exception from a malformed row cannot
    // leave the spinner showing.
    const std::vector<std::string> files = textures(params);
    const auto app = App::current();
    if (app) app->showLoading();
    // The spinner is hidden after done has run, which keeps it up while done builds the scene. The
    // app is looked up again because loading may end much later.
    helper::asyncLoadPlist(files, [done = std::move(done)] {
        if (done) done();
        if (const auto a = App::current()) a->hideLoading();
    });
}

}  // namespace qz::fight
