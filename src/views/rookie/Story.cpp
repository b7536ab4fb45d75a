/*
 * Plays the story dialogues of a dungeon fight and remembers per role which were read. load()
 * reads the stored marks, turns the unread `dialogue_event` rows into `passages` and then binds a
 * bus hook for the kinds found there. A hook looks up its passages and shows them in a StoryView.
 * When that view finishes, they are erased, the mark is stored and the fight's continuation runs.
 * Once `passages` is empty, the role's record becomes "#" and everything is unloaded. The state
 * sits in the object from shared(), and load() has to come before mark().
 */
#include "views/rookie/Story.h"

#include <any>
#include <optional>
#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/App.h"
#include "lib/EventArgs.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "models/GuardModels.h"
#include "models/RoleModels.h"
#include "platform/UserDefault.h"
#include "views/fight/FightController.h"
#include "views/fight/screen/FightView.h"
#include "views/rookie/StoryView.h"

namespace qz {

namespace {

constexpr const char* kTag = "STORY";

// The hook arguments as the dungeon fight hands them: the battle view and the fight controller by
// shared or plain pointer, the team ids as a JSON list or a list of numbers.
FightView* viewOf(const std::any& value) {
    // any_cast matches the exact held type, so a shared, weak, plain or base-node pointer has to
    // be tried in turn. A node that is no FightView ends as null, which the hooks check for.
    if (const auto* p = std::any_cast<std::shared_ptr<FightView>>(&value)) return p->get();
    if (const auto* p = std::any_cast<std::weak_ptr<FightView>>(&value)) return p->lock().get();
    if (const auto* p = std::any_cast<FightView*>(&value)) return *p;
    if (const auto* p = std::any_cast<platform::NodePtr>(&value)) return dynamic_cast<FightView*>(p->get());
    return nullptr;
}

fight::FightController* controllerOf(const std::any& value) {
    if (const auto* p = std::any_cast<std::shared_ptr<fight::FightController>>(&value)) return p->get();
    if (const auto* p = std::any_cast<fight::FightController*>(&value)) return *p;
    return nullptr;
}

template <class T>
bool appendNumbers(const std::any& value, std::vector<long long>& out) {
    const auto* list = std::any_cast<std::vector<T>>(&value);
    if (!list) return false;
    for (const T& v : *list) out.push_back(static_cast<long long>(v));
    return true;
}

std::vector<long long> teamIdsOf(const std::any& value) {
    std::vector<long long> ids;
    if (const auto* json = std::any_cast<Json>(&value)) {
        // An entry that is not a number becomes 0 instead of being left out, so the later ids keep
        // their positions; "startFight" picks the team by wave index.
        if (json->is_array())
            for (const Json& id : *json)
                ids.push_back(static_cast<long long>(TableMetaHelper::numberOf(id).value_or(0)));
        return ids;
    }
    // The chain stops at the first type that matches, so the ids are appended once.
    if (appendNumbers<int>(value, ids) || appendNumbers<long>(value, ids) || appendNumbers<long long>(value, ids) ||
        appendNumbers<double>(value, ids))
        return ids;
    printLog(kTag, "startFight: the team ids are of a type the story cannot read");
    return ids;
}

// Marks are keyed by a numeric role id. An id held as a string is refused even when its text could
// be read as a number.
std::optional<long long> roleIdNumber() {
    const Json& id = RoleModels::curRoleId();
    const auto number = TableMetaHelper::numberOf(id);
    if (!number || id.is_string()) return std::nullopt;
    return static_cast<long long>(*number);
}

bool hasTarget(const StoryMarks::Record& marks, int kind, long long target) {
    const auto found = marks.kinds.find(kind);
    if (found == marks.kinds.end()) return false;
    for (const long long read : found->second)
        if (read == target) return true;
    return false;
}

}  // namespace

Story::Story() : Events(static_cast<BaseClass&>(*this)) {}

Story& Story::shared() {
    // Never destroyed: listeners on the app bus may outlive static destruction order.
    static auto* story = new Story();
    return *story;
}

// Keeps the records of every role in readerRecords, because mark() writes them all back under one
// key. Without a numeric role id, or for a role with no record yet, the result is an empty record,
// which load() treats as nothing read.
StoryMarks::Record Story::read() {
    Story& s = shared();
    s.readerRecords.clear();
    const std::string text =
        platform::UserDefault::hasShared() ? platform::UserDefault::shared().getStringForKey(kReaderKey) : "";
    s.readerRecords = StoryMarks::parse(text, [](const std::string& line) { printLog(kTag, "%s", line); });
    const auto roleId = roleIdNumber();
    if (!roleId) return {};
    const auto found = s.readerRecords.find(*roleId);
    return found == s.readerRecords.end() ? StoryMarks::Record{} : found->second;
}

// Fills in what the bubble needs. The name "PLAYER" stands for the current role: the row gets its
// name and the leader's icon and quality, and `isPlayer` is what StoryView::playNext() picks side
// and style by. Without a leader the row's own icon and quality stay.
Json Story::complete(Json row) {
    if (!row.is_object()) row = Json::object();
    if (row.value("name", Json()) == "PLAYER") {
        row["isPlayer"] = true;
        const auto role = RoleModels::curRole();
        row["name"] = role ? role->field("name") : Json("");
        if (const auto leader = GuardModels::getLeader()) {
            row["icon"] = leader->field("icon_head");
            row["quality"] = leader->field("quality");
        }
    } else {
        row["quality"] = row.value("head_box", Json());
    }
    return row;
}

void Story::load() {
    Story& s = shared();
    // Unbinding first lets load() run again, for instance for another role, without the hooks
    // being bound twice.
    s.stopListening();
    s.finished_ = false;
    s.wave = 1;
    s.passages.clear();
    s.readChapters = read();
    if (s.readChapters.all) return;

    for (const Json* row : TableMetaHelper::orderedRows("dialogue_event")) {
        const Json& id = row->value("id", Json());
        // A condition is kind and target: "2:501" gives kind 2, target 501. A row missing either
        // number is logged and skipped.
        const std::vector<std::string> condition = split(row->value("condition", std::string()), ":");
        long long kind = 0;
        long long target = 0;
        if (condition.empty() || !StoryMarks::parseNumber(condition[0], kind)) {
            printLog(kTag, "dialogue_event %s has no kind: skipped", id);
            continue;
        }
        if (condition.size() < 2 || !StoryMarks::parseNumber(condition[1], target)) {
            printLog(kTag, "dialogue_event %s has no target: skipped", id);
            continue;
        }
        if (hasTarget(s.readChapters, static_cast<int>(kind), target)) continue;
        const Json& dialogueIds = row->contains("dialogue_id") ? (*row)["dialogue_id"] : Json("0");
        // A numeric id such as 31 is dumped to "31", so it goes through the same split as a list
        // such as "31:32".
        const std::string ids = dialogueIds.is_string() ? dialogueIds.get<std::string>() : dialogueIds.dump();
        // Rows with the same kind and target share one list, so their dialogues play one after the
        // other in row order.
        auto& list = s.passages[static_cast<int>(kind)][target];
        for (const std::string& dialogueId : split(ids, ":")) {
            std::optional<Json> line = TableMetaHelper::getRow("dialogue", Json(dialogueId));
            if (!line) {
                printLog(kTag, "dialogue %s of dialogue_event %s (dialogue_id %s) not found", dialogueId, id, ids);
                // An unknown dialogue still takes its place as an empty row, so the rest of the
                // list plays on.
                line = Json::object();
            }
            list.push_back(complete(std::move(*line)));
        }
    }
    // Has to follow the loop, since listen() binds by what `passages` holds.
    s.listen();
}

void Story::listen() {
    const auto bus = App::current();
    if (!bus) return;
    if (passages.count(1)) {
        listenTo(*bus, "enterDungeon", [](const Args& args) {
            Story& s = shared();
            s.wave = 1;
            FightView* view = viewOf(eventargs::at(args, {"enterDungeon", 0, "view"}));
            const long long level = static_cast<long long>(
                TableMetaHelper::numberOf(arg<Json>(args, 1, "enterDungeon", "level id")).value_or(0));
            // The dialogue may outlast the battle view, so the continuation holds it weakly and
            // does nothing once it is gone.
            std::weak_ptr<platform::Node> weakView;
            if (view) weakView = view->shared_from_this();
            const auto resume = [weakView] {
                if (const auto node = weakView.lock()) static_cast<FightView&>(*node).resumeFight();
            };
            // The fight is paused only when a dialogue really shows; otherwise nothing would be
            // left to resume it.
            if (s.showPassages(1, level, {}, resume) && view) view->pauseFight();
            return true;
        });
    }
    if (passages.count(2)) {
        listenTo(*bus, "startFight", [](const Args& args) {
            Story& s = shared();
            fight::FightController* controller = controllerOf(eventargs::at(args, {"startFight", 0, "controller"}));
            FightView* view = viewOf(eventargs::at(args, {"startFight", 1, "view"}));
            const std::vector<long long> teams = teamIdsOf(eventargs::at(args, {"startFight", 2, "npc_teams"}));
            // The wave being started, when the fight says it (a repeated fight starts again at 1).
            if (args.size() > 3) s.wave = arg<int>(args, 3, "startFight", "batchIndex");
            // Takes the current wave and moves the counter on for a fight that sends no index.
            // Waves count from 1: with teams {501, 502}, wave 2 reads teams[1], and wave 3 is out
            // of range and shows nothing.
            const int wave = s.wave++;
            if (wave < 1 || wave > static_cast<int>(teams.size())) return false;
            std::weak_ptr<platform::Node> weakView;
            if (view) weakView = view->shared_from_this();
            const auto go = [controller, weakView] {
                // Locked before start() so that the view stays alive until resumeFight() below.
                const auto node = weakView.lock();
                if (controller) controller->start();
                if (node) static_cast<FightView&>(*node).resumeFight();
            };
            if (!s.showPassages(2, teams[wave - 1], go)) return false;
            if (view) view->pauseFight();
            return true;
        });
    }
    if (passages.count(3)) {
        listenTo(*bus, "pve_end", [](const Args& args) {
            const auto team = TableMetaHelper::numberOf(arg<Json>(args, 0, "pve_end", "team id"));
            if (!team) return false;
            // The continuation is optional: if it is absent or of another type, `done` stays empty
            // and is not called.
            const auto* next = std::any_cast<std::function<void()>>(&eventargs::at(args, {"pve_end", 1, "continue"}));
            std::function<void()> done = next ? *next : std::function<void()>();
            return shared().showPassages(3, static_cast<long long>(*team), done);
        });
    }
}

// Uses find() because operator[] would leave empty entries behind, and mark() would then never see
// `passages` empty. False means that nothing was shown, either for lack of unread passages or of a
// running scene; the passages then stay unread.
bool Story::showPassages(int kind, long long target, std::function<void()> done, std::function<void()> onExit) {
    const auto byKind = passages.find(kind);
    if (byKind == passages.end()) return false;
    const auto found = byKind->second.find(target);
    if (found == byKind->second.end()) return false;
    const auto view = StoryView::show({{"passages", found->second}}, [&](StoryView& shown) {
        // The listener outlives this call, so it copies what it needs. The mark is stored before
        // `done` lets the fight go on.
        shown.one("dialogFinish", [kind, target, done, raw = &shown] {
            onDialogFinish(kind, target, raw);
            if (done) done();
        });
        if (onExit) shown.one("node_onExit", onExit);
    });
    return view != nullptr;
}

void Story::onDialogFinish(int kind, long long target, StoryView* view) {
    if (view) NodeExt::remove(view->shared_from_this());
    Story& s = shared();
    // The erase must come before mark(), which takes an empty `passages` to mean that all is read.
    // For the same reason a kind is dropped with its last target.
    if (const auto byKind = s.passages.find(kind); byKind != s.passages.end()) {
        byKind->second.erase(target);
        if (byKind->second.empty()) s.passages.erase(byKind);
    }
    mark(kind, target);
}

void Story::onFinish() {
    unload();
}

// Needs the readerRecords that load() filled: the stored text is rewritten whole from them, so
// with an empty map the marks of the other roles would be lost.
void Story::mark(int kind, long long target) {
    Story& s = shared();
    const auto roleId = roleIdNumber();
    if (!roleId) {
        printLog(kTag, "the role id %s is not a number: the story mark %d:%d is not recorded", RoleModels::curRoleId(),
                 kind, target);
        return;
    }
    StoryMarks::Record& record = s.readerRecords[*roleId];
    record.kinds[kind].push_back(target);
    const bool allRead = s.passages.empty();
    if (allRead) {
        record.all = true;
        // "#" covers every kind, so the single targets are no longer needed.
        record.kinds.clear();
    }
    if (platform::UserDefault::hasShared()) {
        auto& store = platform::UserDefault::shared();
        store.setStringForKey(kReaderKey, StoryMarks::format(s.readerRecords));
        // At once: a crash before the next flush showed the dialogue again.
        store.flush();
    }
    // Comes after the store, since onFinish() unloads and thereby clears readerRecords.
    // `finished_` keeps it to one run per load().
    if (allRead && !s.finished_) {
        s.finished_ = true;
        onFinish();
    }
}

// Leaves `wave` and `finished_` as they are; load() resets both.
void Story::unload() {
    Story& s = shared();
    s.stopListening();
    s.readChapters = {};
    s.passages.clear();
    s.readerRecords.clear();
}

// Changes the stored text alone. Records still in readerRecords would be written back by the next
// mark().
void Story::discardMark() {
    if (!platform::UserDefault::hasShared()) return;
    auto& store = platform::UserDefault::shared();
    store.setStringForKey(kReaderKey, "");
    store.flush();
}

}  // namespace qz
