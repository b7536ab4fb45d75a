/*
 * Holds the levels as table rows joined with the player's progress, and runs the actions on them:
 * checking a fight, reporting its result and mopping up. checkFight decides whether the caller's
 * continuation may run; battleReport and doWipe send the outcome and, on a good reply, update the
 * level, add the currencies to the current role and raise an event. The time of the last mop-up is
 * shared by the whole class and drives the cool-down. Whether a level is open depends on the level
 * before it, which may belong to the previous chapter.
 */
#include "models/LevelModels.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/Common.h"
#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "models/GuardModels.h"
#include "models/HeldCount.h"
#include "models/LevelChapterModels.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"
#include "platform/Clock.h"
#include "views/DialogView.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr const char* kClassName = "LevelModels";
constexpr const char* kTag = "LEVEL";
// Config id of the item that checkFight offers to use once the attempts run out.
constexpr double kAssaultFlag = 110011;

double num(const Json& record, const std::string& name) {
    return ModelReply::numberAt(record, name);
}

double config(const char* key) {
    return GameConfig::shared().number(key);
}

double nowSeconds() {
    return std::round(platform::wallClock().nowSeconds());
}

// The star field of a difficulty: 1 easy, 2 normal, 3 hard.
std::string starField(int difficulty) {
    if (difficulty < 1 || difficulty > 3) throw Error("no such difficulty: " + std::to_string(difficulty));
    return "npcStatus" + std::to_string(difficulty);
}

// The inverse of starField's numbering: the position in kNames plus one, so the order of kNames
// must stay easy, normal, hard.
int difficultyOf(const std::string& name) {
    for (int i = 0; i < 3; ++i)
        if (name == LevelModels::kNames[i]) return i + 1;
    throw Error("no such difficulty: " + name);
}

// The currencies the level record adds from an award: its reiki and animalExp.
void addToRole(double reiki, double animalExp) {
    const auto role = RoleModels::curRole();
    if (!role) {
        printLog(kTag, "no current role: reiki %s and animalExp %s not added", numberText(reiki),
                 numberText(animalExp));
        return;
    }
    // The award's animalExp is added to the role field animalCoin; the two names differ on purpose
    // of lookup only. Both sums are set first and saved once.
    role->set("reiki", ModelReply::numberJson(ModelReply::numberOr(role->field("reiki")) + reiki));
    role->set("animalCoin", ModelReply::numberJson(ModelReply::numberOr(role->field("animalCoin")) + animalExp));
    role->save();
}

// Without a running app the text goes to the log instead.
void toast(const std::string& text) {
    if (const auto app = App::current()) {
        app->showMsg(text);
    } else {
        printLog(kTag, "%s", text);
    }
}

}  // namespace

// --- the model class ---------------------------------------------------------------------------------

std::vector<std::string> LevelModels::attributeNames() {
    std::vector<std::string> names = TableMetaHelper::getKeys("level");
    for (const char* name :
         {"easy_teams", "normal_teams", "hard_teams", "s_id", "fightCount", "npcStatus1", "npcStatus2", "npcStatus3"})
        names.emplace_back(name);
    return ModelReply::unique(std::move(names));
}

StoreRef<LevelModels> LevelModels::setup() {
    auto ref = Model<LevelModels>::setup(kClassName, attributeNames());
    // The time lives outside the records, so it has to be reset here and in destroyAll, or an old
    // cool-down would outlast the levels it came from.
    lastFightTime() = 0;
    StoreRegistry::registerModel<LevelModels>(kClassName);
    return ref;
}

void LevelModels::destroyAll(const Json& options) {
    lastFightTime() = 0;
    Model<LevelModels>::destroyAll(options);
}

bool LevelModels::comparator(const LevelModels& a, const LevelModels& b) {
    return ModelReply::numberOr(a.field("id")) < ModelReply::numberOr(b.field("id"));
}

// Returned by reference so that callers can assign to it: LevelChapterModels::load stores the
// server's value, doWipe the local time, and clearWipe 0.
double& LevelModels::lastFightTime() {
    static double time = 0;
    return time;
}

std::optional<std::string> LevelModels::getWipeLeftTime() {
    const double coolDown = config("SYS_INSTANCE_RAID_RAPID_TIME");
    const double elapsed = nowSeconds() - lastFightTime();
    // With a cool-down of 60 and a last mop-up at 1000, the time 1045 leaves 15 and 1061 gives
    // nullopt. The comparison is strict, so at exactly 1060 a time of 0 is still returned.
    if (coolDown < elapsed) return std::nullopt;
    // A last mop-up ahead of the local clock leaves the whole cool-down, never more.
    return formatDate(std::min(coolDown, coolDown - elapsed));
}

void LevelModels::clearWipe() {
    ModelReply::send(kTag, "INSTANCE.clearRaidCD", Json::object(), [](const Json& error, const Json&) {
        if (ModelReply::failed(error)) return;
        // Zero puts the last mop-up so far in the past that getWipeLeftTime finds the cool-down
        // over.
        lastFightTime() = 0;
    });
}

Json LevelModels::buildFields(const Json& fields) {
    Json level = fields;
    for (int i = 0; i < 3; ++i) {
        const std::string name = kNames[i];
        // Erased first, so a list passed in under this name is not kept when the row has no team
        // column. The field is then missing altogether, which getTeams and all_stars read as a
        // difficulty that is not offered.
        level.erase(name + "_teams");
        const auto column = fields.find(name + "_npc_team");
        if (column == fields.end() || column->is_null()) continue;
        Json teams = Json::array();
        // The column lists ids parted by "#": "101#102" becomes the array 101, 102.
        for (double id : common::string2NumberList(*column, "#")) teams.push_back(ModelReply::numberJson(id));
        level[name + "_teams"] = std::move(teams);
    }
    // Levels without progress arrive as bare table rows; zeros here let the star and attempt sums
    // work on numbers.
    for (const char* name : {"fightCount", "npcStatus1", "npcStatus2", "npcStatus3"})
        if (!level.contains(name) || level[name].is_null()) level[name] = 0;
    return level;
}

void LevelModels::ctor(const Json& fields) {
    if (fields.is_object()) {
        construct(buildFields(fields));  // built here: moved in, not copied
    } else {
        Record::ctor(fields);
    }
}

// --- a level -------------------------------------------------------------------------------------------

bool LevelModels::can_attack() const {
    const double id = ModelReply::numberOr(field("id"));
    // These two levels are open from the start; they have no earlier level to wait for in this
    // check.
    if (id == 1001 || id == 5001) return true;
    if (ModelReply::numberOr(field("npcStatus1")) == 1) return true;
    // The first level of a chapter cannot use id - 1, because ids need not run on from one chapter
    // to the next. It waits for the last level of the chapter whose id is one lower.
    if (ModelReply::numberOr(field("sequence")) == 1) {
        // A previous chapter the server did not list has no level records: this one stays closed.
        const auto previous = LevelChapterModels::exists(ModelReply::numberOr(field("instance")) - 1);
        if (!previous) return false;
        const Json& levels = previous->field("levels");
        if (!levels.is_array() || levels.empty()) return false;
        // levels is in id order, so the back is the final level of that chapter.
        const auto last = exists(levels.back());
        return last && ModelReply::numberOr(last->field("npcStatus1")) == 1;
    }
    // Inside a chapter the level with the id just below must have its first star: 1003 opens once
    // npcStatus1 of 1002 is 1.
    const auto before = exists(id - 1);
    return before && ModelReply::numberOr(before->field("npcStatus1")) == 1;
}

// The most stars this level can give, one for each difficulty that has teams.
int LevelModels::all_stars() const {
    int count = 0;
    for (const char* name : kNames)
        if (getTeams(name)) ++count;
    return count;
}

int LevelModels::stars() const {
    return static_cast<int>(ModelReply::numberOr(field("npcStatus1")) + ModelReply::numberOr(field("npcStatus2")) +
                            ModelReply::numberOr(field("npcStatus3")));
}

bool LevelModels::isPass() const {
    // A level with only easy teams passes with one star. One without any teams passes at once, as
    // 0 >= 0.
    return stars() >= all_stars();
}

std::optional<Json> LevelModels::getTeams(const std::string& difficulty) const {
    const Json* teams = lookup(difficulty + "_teams");
    if (!teams || teams->is_null()) return std::nullopt;
    return *teams;
}

Json LevelModels::getRewards(const std::string& difficulty) const {
    Json text = field(difficulty + "_npc_reward");
    const Json& once = field("one_reward");
    if (!once.is_null()) {
        // The two rewards are joined as text with "#" and parsed together, so a value that is not
        // a string is written out first. A missing own reward counts as empty text.
        const auto own = text.is_null() ? std::string() : (text.is_string() ? text.get<std::string>() : text.dump());
        const auto extra = once.is_string() ? once.get<std::string>() : once.dump();
        text = own + "#" + extra;
    }
    return common::parseReward(text);
}

bool LevelModels::getCanWipe(const std::string& difficulty) const {
    // A difficulty can be mopped up once its own star is won; an unknown name throws.
    return ModelReply::numberOr(field(starField(difficultyOf(difficulty)))) == 1;
}

double LevelModels::getChapterType() const {
    const auto row = TableMetaHelper::getRow("level_chapter", field("instance"));
    if (!row) throw Error("level_chapter row not found: " + idKey(field("instance")).value_or("?"));
    return num(*row, "type");
}

double LevelModels::getWipesCount() const {
    const double most = config("SYS_INSTANCE_RAID_MAX");
    const double times = ModelReply::numberOr(field("times"));
    // The attempts left, capped by the configured maximum: with a maximum of 10, times 5 and
    // fightCount 2 the result is 3. When none are left the result is not 0: type 0 chapters give
    // the maximum, 10, and others the full times, 5.
    const double n = std::min(most, times - ModelReply::numberOr(field("fightCount")));
    if (n > 0) return n;
    return getChapterType() == 0 ? most : times;
}

// The checks run in order: role level, room in the bag, attempts left. The first one that fails
// ends the call with false, and nothing has been spent by then.
bool LevelModels::checkFight(double physical, double fights, std::function<void()> continuation) {
    const double open = ModelReply::numberOr(field("open"));
    if (GuardModels::roleLevel() < open) {
        toast("Lv." + numberText(open) + " 开放");
        return false;
    }
    if (const auto [full, text] = common::bagIsFull(); full) {
        toast(text);
        return false;
    }
    // Shared by the direct path and the flag dialog, so both go through the physical check before
    // the continuation. It owns the continuation, which must outlive this call while a dialog is
    // open.
    auto fight = [physical, continuation = std::move(continuation)] { PropsMiss::physical(physical, continuation); };
    const double left = ModelReply::numberOr(field("times")) - ModelReply::numberOr(field("fightCount"));
    // Compared with the number of fights asked for, not with zero: 2 attempts left do not cover 5
    // fights and lead to a dialog.
    if (left >= fights) {
        fight();
        return true;
    }
    if (HeldCount::of(kAssaultFlag) == 0) {
        const double price = config("SYS_INSTANCE_COUNT_MONEY");
        const auto dialog = DialogView::confirm(format("本副本的挑战次数已用完，是否花费 %d金币 重置挑战次数?", price));
        const Ptr self = std::static_pointer_cast<LevelModels>(this->self());
        // The reset only restores the count: the player taps again to fight.
        if (dialog)
            dialog->one("confirm", [self, price] {
                // The price is captured when the dialog is made, so the amount used here is the
                // one the player was shown.
                PropsMiss::gold(price, [self] {
                    static const std::string service = "INSTANCE.resetFightCount";
                    ModelReply::send(kTag, service, {{"baseInstanceNpcId", self->id()}},
                                     [self](const Json& error, const Json& reply) {
                                         if (ModelReply::failed(error)) return;
                                         // The new count is taken from the reply instead of being
                                         // assumed to be 0.
                                         const double count = ModelReply::number(reply, service, "fightCount");
                                         self->set("fightCount", ModelReply::numberJson(count));
                                         self->save();
                                     });
                });
            });
        return false;
    }
    const auto dialog = DialogView::confirm("本副本的挑战次数已用完，是否使用强攻旗?");
    if (dialog) dialog->one("confirm", [fight] { fight(); });
    // True is returned as soon as the dialog has been asked for; the fight itself starts only on
    // confirm.
    return true;
}

void LevelModels::battleReport(int difficulty, int endType) {
    // Resolved before sending, so a difficulty outside 1 to 3 throws and no request goes out.
    const std::string star = starField(difficulty);
    const Ptr self = std::static_pointer_cast<LevelModels>(this->self());
    static const std::string service = "INSTANCE.fightNpc";
    ModelReply::send(kTag, service, {{"baseInstanceNpcId", id()}, {"star", difficulty}, {"endType", endType}},
                     [self, star, endType](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         // A reply without the count leaves the level's count as it was.
                         const auto counted = reply.find("fightCount");
                         const bool hasCount = counted != reply.end() && !counted->is_null();
                         const double count = hasCount ? ModelReply::number(reply, service, "fightCount") : 0;
                         const auto award = reply.find("award");
                         const bool awarded = award != reply.end() && !award->is_null();
                         // The count and the award are both read before the first set, so an error
                         // in either leaves the level and the role as they were.
                         const Json parsed = awarded ? common::parseReward(*award) : Json();
                         // Only endType 1 wins the star. Any other result leaves a star won
                         // earlier in place.
                         if (endType == 1) self->set(star, 1);
                         if (hasCount) self->set("fightCount", ModelReply::numberJson(count));
                         self->save();
                         Json result = reply;
                         result["award_info"] = parsed;
                         if (awarded) addToRole(num(parsed, "reiki"), num(parsed, "animalExp"));
                         // Raised last, when the level and the role are up to date. The result is
                         // the reply plus award_info, which is null when there was no award.
                         self->emit("fight_result", endType, result);
                     });
}

void LevelModels::doWipe(int difficulty, int count) {
    const Ptr self = std::static_pointer_cast<LevelModels>(this->self());
    static const std::string service = "INSTANCE.raid";
    ModelReply::send(kTag, service, {{"num", count}, {"star", difficulty}, {"baseInstanceNpcId", id()}},
                     [self](const Json& error, const Json& reply) {
                         if (ModelReply::failed(error)) return;
                         const double fightCount = ModelReply::number(reply, service, "fightCount");
                         Json rewards = Json::array();
                         double reiki = 0, animalExp = 0;
                         // Each entry is parsed into its own reward for the event while the
                         // currencies are summed. The role is touched only after the loop, so a
                         // bad entry halfway adds nothing.
                         for (const Json& entry : ModelReply::list(reply, service, "awardList")) {
                             if (!entry.is_object()) throw Error(service + ": an entry of awardList is no record");
                             const Json parsed = common::parseReward(ModelReply::field(entry, service, "award"));
                             reiki += num(parsed, "reiki");
                             animalExp += num(parsed, "animalExp");
                             rewards.push_back(parsed);
                         }
                         addToRole(reiki, animalExp);
                         // Stored before the event, so that its listeners see the new count.
                         lastFightTime() = nowSeconds();
                         self->set("fightCount", ModelReply::numberJson(fightCount));
                         self->save();
                         self->emit("wipe_results", rewards);
                     });
}

}  // namespace qz
