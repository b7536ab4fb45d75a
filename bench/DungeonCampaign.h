/*
 * Builds a whole campaign in memory, writes its three tables to disk and keeps the matching server
 * reply, then boots the application around them. The constructor's order matters: the tables are
 * written and the clock, user hook and session are in place before the first load() runs the
 * stores. Afterwards a benchmark can call load() again for the same reply, or feed the attributes
 * saved from the first load straight to a refresh.
 */
#pragma once

#include <memory>
#include <string>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "models/LevelChapterModels.h"
#include "models/LevelModels.h"
#include "platform/FileUtils.h"
#include "platform/VirtualClock.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "support/RecordingSession.h"
#include "support/TableFolder.h"

// The dungeon benchmarks' campaign. Run from the checkout: the shipped tables under res/data,
// with the campaign's own tables written to a folder searched first.
namespace bench {

using qz::Json;
using qz::LevelChapterModels;
using qz::LevelModels;

// A record with nothing but an id, so that the user hook below has something to return.
class Account : public qz::Model<Account> {};

// Benchmarks multiply the two for their item count: 60 * 20 = 1,200 levels per load.
constexpr int kChapters = 60;
constexpr int kLevels = 20;

// The stores of a campaign of 60 chapters of 20 levels, loaded once from its reply; `folder` names
// the table folder searched before the shipped tables.
struct DungeonCampaign {
    explicit DungeonCampaign(const char* folder) {
        // "res/" is relative, so the tables are found only when the working directory is the
        // checkout.
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        tables = std::make_unique<testsupport::TableFolder>(folder);
        Json chapters = Json::object(), levels = Json::object(), stars = Json::object();
        Json entries = Json::array();
        for (int c = 1; c <= kChapters; ++c) {
            // Chapters 51 to 60 get type 1. Positions form rows of ten: chapter 23 has x = 3 /
            // 10.0 + 0.05 = 0.35 and, by integer division, y = 2 / 10.0 + 0.05 = 0.25.
            chapters[std::to_string(c)] = {{"id", c},
                                           {"name", "第" + std::to_string(c) + "章"},
                                           {"type", c > 50 ? 1 : 0},
                                           {"x", (c % 10) / 10.0 + 0.05},
                                           {"y", (c / 10) / 10.0 + 0.05},
                                           {"level_plate", 1}};
            for (int k = 1; k <= 3; ++k) {
                // Gives 4, 5, 6 for chapter 1 and 7, 8, 9 for chapter 2, so ids do not collide.
                const int id = 3 * c + k;
                stars[std::to_string(id)] = {{"id", id}, {"instance", c}, {"star", 20 * k}, {"reward", "1002:1000"}};
            }
            Json progress = Json::array();
            for (int s = 1; s <= kLevels; ++s) {
                // Chapter 12, level 7 becomes 12007; ids stay unique while a chapter has fewer
                // than 1,000 levels.
                const int id = 1000 * c + s;
                levels[std::to_string(id)] = {{"id", id},
                                              {"instance", c},
                                              {"sequence", s},
                                              {"name", "关卡"},
                                              {"open", c},
                                              {"times", 20},
                                              {"easy_npc_team", 3001},
                                              {"normal_npc_team", "3002#3003"},
                                              {"hard_npc_team", "3001#3002#3003"},
                                              {"easy_npc_reward", "1002:100#1003:5"},
                                              {"x", 100 * s},
                                              {"y", 200 + 40 * (s % 3)}};
                // Carries the id of the level row above, which ties the progress to its table
                // entry. "baseInstanceNpc.id" is one flat key with a dot in it, not a nested
                // object.
                progress.push_back({{"id", id},
                                    {"baseInstanceNpc.id", id},
                                    {"fightCount", s % 5},
                                    {"npcStatus1", 1},
                                    {"npcStatus2", s % 2},
                                    {"npcStatus3", 0}});
            }
            entries.push_back({{"id", c}, {"status", 1}, {"npcList", progress}, {"awardInfo", "1#2"}});
        }
        write("level_chapter", chapters);
        write("level", levels);
        write("level_star", stars);
        reply = {{"baseInstanceList", entries}, {"lastFightTime", 0}};

        platform::Director::shared().attachTo(clock);
        platform::Director::shared().runWithScene(platform::Scene::create());
        clock.advance(1.0 / 60);
        Account::setup("UserModels", {"id"});
        account = Account::create({{"id", "me"}});
        // The hook captures this, so the campaign must stay at its address for as long as the hook
        // can be called.
        qz::AppHooks::shared().user = [this] { return qz::RecordPtr(account); };
        qz::App::load();
        qz::GameConfig::shared().load();
        qz::app().socket = &session;
        LevelChapterModels::setup();
        LevelModels::setup();
        load();
        // Taken after load() has answered, so these hold the attributes as the stores left them,
        // not the raw reply.
        for (const auto& chapter : LevelChapterModels::all()) finishedChapters.push_back(chapter->attributes());
        for (const auto& level : LevelModels::all()) finishedLevels.push_back(level->attributes());
    }
    void write(const std::string& name, const Json& rows) const { tables->write(name, rows.dump()); }
    void load() {
        // The request has to go out first: the answer on the next line is for the request this
        // call makes.
        LevelChapterModels::load();
        session.answer(reply);
    }

    // Held by pointer because the folder is created in the constructor's body, after the search
    // paths are set.
    std::unique_ptr<testsupport::TableFolder> tables;
    platform::VirtualClock clock;
    testsupport::RecordingSession session;
    Account::Ptr account;
    Json reply;
    Json finishedChapters = Json::array();
    Json finishedLevels = Json::array();
};

}  // namespace bench
