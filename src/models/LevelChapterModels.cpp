/*
 * Builds the chapter records from the level_chapter rows and lays the server's progress over them.
 * load checks the whole reply, joins each entry to its row, hands the level records to LevelModels
 * and then refreshes the chapters; loadInstance applies one entry to an existing record. A chapter
 * keeps only the ids of its levels, so stars, chests and open states are worked out on demand from
 * the LevelModels records, which must be filled first. Opening runs across both classes: a chapter
 * may ask its first level, and that level may look back at the chapter before.
 */
#include "models/LevelChapterModels.h"

#include <algorithm>
#include <map>
#include <utility>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/IdKey.h"
#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "models/LevelModels.h"
#include "models/ModelReply.h"

namespace qz {

namespace {

constexpr const char* kClassName = "LevelChapterModels";
constexpr const char* kTag = "LEVEL";

double num(const Json& record, const char* name) {
    return ModelReply::numberAt(record, name);
}

// Text for logs and errors; a value that gives no id key is shown as raw JSON.
std::string shown(const Json& value) {
    return idKey(value).value_or(value.dump());
}

bool present(const Json& record, const char* name) {
    const auto found = record.find(name);
    return found != record.end() && !found->is_null();
}

// The `level` rows of each chapter in id order, indexed once per table.
const std::map<std::string, std::vector<const Json*>>& levelsByChapter() {
    static const std::vector<const Json*>* indexed = nullptr;
    static std::size_t size = 0;
    static std::map<std::string, std::vector<const Json*>> index;
    const auto& rows = TableMetaHelper::orderedRows("level");
    // The address and length of the ordered rows tell whether the index still fits. It holds
    // pointers into them, so another vector or another row count forces a rebuild.
    if (indexed != &rows || size != rows.size()) {
        index.clear();
        for (const Json* row : rows)
            if (const auto key = idKey(row->value("instance", Json()))) index[*key].push_back(row);
        indexed = &rows;
        size = rows.size();
    }
    return index;
}

// An id without a key and a chapter without rows both give the shared empty list, so callers can
// loop without a test.
const std::vector<const Json*>& levelRowsOf(const Json& chapterId) {
    static const std::vector<const Json*> none;
    const auto& index = levelsByChapter();
    const auto key = idKey(chapterId);
    const auto found = key ? index.find(*key) : index.end();
    return found == index.end() ? none : found->second;
}

Json chestsOf(const Json& chapterId) {
    Json chests = Json::array();
    const auto key = idKey(chapterId);
    // The key is tested first because two empty keys compare equal: a chapter id without a key
    // would otherwise collect the rows that have no instance key. Only id and star are kept;
    // getAwards looks the reward up later.
    for (const Json* row : TableMetaHelper::orderedRows("level_star"))
        if (key && idKey(row->value("instance", Json())) == key)
            chests.push_back({{"id", row->value("id", Json())}, {"star", row->value("star", Json())}});
    return chests;
}

// An absent or null field passes unless it is required. A value that is there must read as a
// number, and a boolean is refused outright.
void requireNumber(const Json& record, const char* name, const std::string& what, bool required) {
    const auto found = record.find(name);
    if (found == record.end() || found->is_null()) {
        if (required) throw Error(std::string(LevelChapterModels::kService) + ": " + what + " has no " + name);
        return;
    }
    if (found->is_boolean() || !TableMetaHelper::numberOf(*found))
        throw Error(std::string(LevelChapterModels::kService) + ": " + name + " of " + what + " is no number");
}

// The opened chests of an entry; text that is not numbers refuses the entry.
Json openedOf(const Json& entry) {
    Json opened = Json::array();
    try {
        for (double id : common::string2NumberList(entry["awardInfo"], "#"))
            opened.push_back(ModelReply::numberJson(id));
    } catch (const Error&) {
        throw Error(std::string(LevelChapterModels::kService) + ": awardInfo of chapter " + shown(entry["id"]) +
                    " is not numbers");
    }
    return opened;
}

// Checks a chapter entry whole before any of it is applied.
void checkEntry(const Json& entry) {
    const std::string service = LevelChapterModels::kService;
    if (!entry.is_object()) throw Error(service + ": an entry of baseInstanceList is no record");
    // The id is checked before anything else because the later messages name the chapter by it.
    requireNumber(entry, "id", "a chapter entry", true);
    const std::string what = "chapter " + shown(entry["id"]);
    requireNumber(entry, "status", what, false);
    for (const Json& level : ModelReply::list(entry, service, "npcList")) {
        if (!level.is_object()) throw Error(service + ": an npcList entry of " + what + " is no record");
        requireNumber(level, "id", "an npcList entry of " + what, true);
        // The dot is part of the key itself, not a path into a nested record.
        requireNumber(level, "baseInstanceNpc.id", "an npcList entry of " + what, true);
        for (const char* name : {"fightCount", "npcStatus1", "npcStatus2", "npcStatus3"})
            requireNumber(level, name, "level " + shown(level["baseInstanceNpc.id"]), false);
    }
    // Called only for the error it throws on bad text; applyEntry parses the list again when it is
    // applied.
    if (present(entry, "awardInfo")) openedOf(entry);
}

// The level records of the entry's chapter, made afresh from the rows with the entry's progress;
// the chapter's status and opened chests taken into `chapter`.
Json applyEntry(Json& chapter, const Json& entry) {
    Json levels = Json::array();
    std::map<std::string, std::size_t> place;
    // Each level starts as a copy of its table row, and place remembers its position, so the
    // progress may come in any order. With rows 1001, 1002 and 1003, progress for 1002 is written
    // to levels[1]; the other two stay plain rows, and LevelModels fills their counts with 0.
    for (const Json* row : levelRowsOf(chapter["id"])) {
        place[*idKey((*row)["id"])] = levels.size();
        levels.push_back(*row);
    }
    if (present(entry, "npcList")) {
        for (const Json& progress : entry["npcList"]) {
            const Json& levelId = progress["baseInstanceNpc.id"];
            // The key is taken without a test, as is progress["id"] below: both rely on checkEntry
            // having run on this entry.
            const auto found = place.find(*idKey(levelId));
            if (found == place.end()) {
                printLog(kTag, "level %s is not of chapter %s: skipped", shown(levelId), shown(chapter["id"]));
                continue;
            }
            Json& level = levels[found->second];
            level["s_id"] = progress["id"];
            for (const char* name : {"fightCount", "npcStatus1", "npcStatus2", "npcStatus3"})
                level[name] = present(progress, name) ? ModelReply::numberJson(num(progress, name)) : Json(0);
        }
        // Status is taken only from an entry that carries npcList, whereas the opened chests below
        // are taken with or without it.
        if (present(entry, "status")) chapter["status"] = ModelReply::numberJson(num(entry, "status"));
    }
    if (present(entry, "awardInfo")) chapter["opened_awards"] = openedOf(entry);
    return levels;
}

// These two chapters can be attacked without any progress.
bool openFirstChapter(double id) {
    return id == 1 || id == 51;
}

}  // namespace

// --- the model class ---------------------------------------------------------------------------------

std::vector<std::string> LevelChapterModels::attributeNames() {
    // The table's columns plus the fields that only code fills in; a name found in both is listed
    // once.
    std::vector<std::string> names = TableMetaHelper::getKeys("level_chapter");
    for (const char* name : {"levels", "opened_awards", "awards", "status", "type"}) names.emplace_back(name);
    return ModelReply::unique(std::move(names));
}

StoreRef<LevelChapterModels> LevelChapterModels::setup() {
    auto ref = Model<LevelChapterModels>::setup(kClassName, attributeNames());
    StoreRegistry::registerModel<LevelChapterModels>(kClassName);
    return ref;
}

bool LevelChapterModels::comparator(const LevelChapterModels& a, const LevelChapterModels& b) {
    return ModelReply::numberOr(a.field("id")) < ModelReply::numberOr(b.field("id"));
}

void LevelChapterModels::ctor(const Json& fields) {
    if (!fields.is_object()) {
        Record::ctor(fields);
        return;
    }
    // Whatever the caller passes as levels is replaced by the ids of the table rows, in id order.
    // can_attack here relies on the first of them, and LevelModels::can_attack on the last.
    Json chapter = fields;
    Json levels = Json::array();
    for (const Json* row : levelRowsOf(fields.value("id", Json()))) levels.push_back((*row)["id"]);
    chapter["levels"] = std::move(levels);
    construct(std::move(chapter));
}

void LevelChapterModels::load() {
    ModelReply::send(kTag, kService, Json::object(), [](const Json& error, const Json& reply) {
        if (ModelReply::failed(error)) {
            store()->emit("load_error", error);
            return;
        }
        const Json& list = ModelReply::list(reply, kService, "baseInstanceList");
        // Checked in full before either store is touched: if the third entry is bad, the first two
        // have not been applied either.
        for (const Json& entry : list) checkEntry(entry);
        requireNumber(reply, "lastFightTime", "the reply", false);

        Json chapters = Json::array();
        std::map<std::string, std::size_t> place;
        // Every table row becomes a chapter, listed by the server or not. One that is not listed
        // keeps its table values and no opened chests, and no level records are made for it here.
        for (const Json* row : TableMetaHelper::orderedRows("level_chapter")) {
            Json chapter = *row;
            chapter["awards"] = chestsOf((*row)["id"]);
            chapter["opened_awards"] = Json::array();
            place[*idKey((*row)["id"])] = chapters.size();
            chapters.push_back(std::move(chapter));
        }
        Json levels = Json::array();
        for (const Json& entry : list) {
            const auto found = place.find(*idKey(entry["id"]));
            if (found == place.end()) {
                printLog(kTag, "chapter %s is not in level_chapter: skipped", shown(entry["id"]));
                continue;
            }
            for (Json& level : applyEntry(chapters[found->second], entry)) levels.push_back(std::move(level));
        }
        // One sort for every level of the reply.
        LevelModels::refresh(levels);
        LevelModels::lastFightTime() = num(reply, "lastFightTime");
        // Chapters come last, so that listeners of their refresh find the level records and the
        // last fight time already in place; can_attack, stars and getAwards read those levels.
        refresh(chapters, {{"clear", true}});
    });
}

LevelChapterModels::List LevelChapterModels::getNormalChapter() {
    // Type 0 is normal; getEliteChapter takes every other value, so each chapter falls into
    // exactly one of the two lists.
    return select([](const LevelChapterModels& c) { return ModelReply::numberOr(c.field("type")) == 0; });
}

LevelChapterModels::List LevelChapterModels::getEliteChapter() {
    return select([](const LevelChapterModels& c) { return ModelReply::numberOr(c.field("type")) != 0; });
}

LevelChapterModels::List LevelChapterModels::getChaptersByPlate(const Json& plate) {
    const auto key = idKey(plate);
    // A plate without a key matches nothing; without the test it would match the chapters that
    // have no plate key.
    return select([&](const LevelChapterModels& c) { return key && idKey(c.field("level_plate")) == key; });
}

namespace {

// The open chapter with the greatest id, whatever the order of the list, or null when none is
// open. If 1 and 2 are open and 3 is closed, the answer is 2.
LevelChapterModels::Ptr highestOpen(const LevelChapterModels::List& chapters) {
    LevelChapterModels::Ptr best;
    for (const auto& chapter : chapters)
        if (chapter->can_attack() &&
            (!best || ModelReply::numberOr(chapter->field("id")) > ModelReply::numberOr(best->field("id"))))
            best = chapter;
    return best;
}

}  // namespace

LevelChapterModels::Ptr LevelChapterModels::getNextAttack() {
    return highestOpen(getNormalChapter());
}

LevelChapterModels::Ptr LevelChapterModels::getEliteChapterToShow() {
    return highestOpen(getEliteChapter());
}

// --- a chapter -----------------------------------------------------------------------------------------

bool LevelChapterModels::can_attack() const {
    if (openFirstChapter(ModelReply::numberOr(field("id")))) return true;
    if (ModelReply::numberOr(field("status")) == 1) return true;
    // The last way in is through the first level. For chapter 2 that level has sequence 1, so
    // LevelModels::can_attack looks at the last level of chapter 1 and opens the chapter once its
    // npcStatus1 is 1.
    const Json& levels = field("levels");
    if (!levels.is_array() || levels.empty()) return false;
    // A chapter the server left out has no level records: closed.
    const auto first = LevelModels::exists(levels.front());
    return first && first->can_attack();
}

int LevelChapterModels::stars() const {
    int total = 0;
    for (const auto& level : getLevels()) total += level->stars();
    return total;
}

Json LevelChapterModels::getAwards() const {
    Json chests = field("awards").is_array() ? field("awards") : Json::array();
    // Works on a copy, so the stored awards keep their order.
    std::sort(chests.begin(), chests.end(), [](const Json& a, const Json& b) { return num(a, "id") < num(b, "id"); });
    const Json& opened = field("opened_awards");
    const int won = stars();
    Json out = Json::array();
    for (const Json& chest : chests) {
        const auto key = idKey(chest["id"]);
        // Ids are compared by key, since the opened list mixes numbers from the server's text with
        // ids appended by getInstanceAward as they were passed.
        const bool isOpened = opened.is_array() && std::any_of(opened.begin(), opened.end(),
                                                               [&](const Json& id) { return idKey(id) == key; });
        const auto row = TableMetaHelper::getRow("level_star", chest["id"]);
        // active depends on the stars alone and stays true after the chest is opened: with 10
        // stars won, a chest of 9 is active and one of 12 is not. canGetAward therefore tests both
        // flags. A chest without a level_star row has a null reward.
        out.push_back({{"id", chest["id"]},
                       {"star", chest["star"]},
                       {"opened", isOpened},
                       {"active", won >= num(chest, "star")},
                       {"reward", row ? row->value("reward", Json()) : Json()}});
    }
    return out;
}

bool LevelChapterModels::canGetAward() const {
    const Json chests = getAwards();
    return std::any_of(chests.begin(), chests.end(),
                       [](const Json& c) { return c["active"] == true && c["opened"] == false; });
}

std::vector<std::shared_ptr<LevelModels>> LevelChapterModels::getLevels() const {
    std::vector<std::shared_ptr<LevelModels>> out;
    const Json& levels = field("levels");
    if (!levels.is_array()) return out;
    // Ids without a record are left out, so the result can be shorter than the levels field and is
    // empty for a chapter whose levels were not loaded.
    for (const Json& id : levels)
        if (auto level = LevelModels::exists(id)) out.push_back(std::move(level));
    return out;
}

LevelChapterModels::Ptr LevelChapterModels::getPrev() const {
    // Neighbours go by id alone, whatever their type: the one before 51 is 50, if there is such a
    // chapter.
    return exists(ModelReply::numberOr(field("id")) - 1);
}

LevelChapterModels::Ptr LevelChapterModels::getNext() const {
    return exists(ModelReply::numberOr(field("id")) + 1);
}

// Like highestOpen, but over this chapter's levels: the greatest id that can be attacked, or null.
std::shared_ptr<LevelModels> LevelChapterModels::getNextAttackLevel() const {
    std::shared_ptr<LevelModels> best;
    for (const auto& level : getLevels())
        if (level->can_attack() &&
            (!best || ModelReply::numberOr(level->field("id")) > ModelReply::numberOr(best->field("id"))))
            best = level;
    return best;
}

void LevelChapterModels::getInstanceAward(const Json& chestId) {
    // The callback holds this pointer, so the record is still there when the reply comes.
    const Ptr self = std::static_pointer_cast<LevelChapterModels>(this->self());
    ModelReply::send(
        kTag, "INSTANCE.getInstanceAward", {{"rewardId", chestId}}, [self, chestId](const Json& error, const Json&) {
            if (ModelReply::failed(error)) return;
            // The chest is marked only after the server agrees. The list is changed as a copy and
            // set back, then saved before the event, so listeners of get_award already see the
            // chest as opened.
            Json opened = self->field("opened_awards").is_array() ? self->field("opened_awards") : Json::array();
            opened.push_back(chestId);
            self->set("opened_awards", opened);
            self->save();
            self->emit("get_award");
        });
}

void LevelChapterModels::loadInstance(const Json& entry) {
    // Throws before anything changes; applyEntry depends on this check.
    checkEntry(entry);
    Json chapter = attributes();
    LevelModels::refresh(applyEntry(chapter, entry));
    // applyEntry wrote into a copy of the attributes. Only these two fields go back, as the level
    // ids come from the table and do not change with progress.
    for (const char* name : {"status", "opened_awards"})
        if (chapter.contains(name)) set(name, chapter[name]);
    save();
}

}  // namespace qz
