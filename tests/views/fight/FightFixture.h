/*
 * Builds a battle for a test from JSON fixtures, with recorders in place of a screen. FightFixture
 * reads the data, and Battle makes a context over it, whose two stores the test fills before
 * make() builds the controller. The controller then reports to Battle's view, events and log,
 * which the test reads afterwards. The fixture must outlive the battle, because the context is
 * built on its tables and guards.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "views/fight/BattleContext.h"
#include "views/fight/FightController.h"
#include "views/fight/FightRandom.h"
#include "views/fight/InstantPlayer.h"
#include "views/fight/JsonFightTables.h"
#include "views/fight/JsonGuardSource.h"
#include "views/fight/RecordingEventSink.h"
#include "views/fight/RecordingFightView.h"

namespace qz::fight::test {

// Draws given by the test; running out fails it.
class ScriptedFightRandom : public FightRandom {
public:
    ScriptedFightRandom(std::initializer_list<double> draws = {}) : draws_(draws) {}
    void push(std::initializer_list<double> draws) { draws_.insert(draws_.end(), draws); }
    // Throws before counting, so used holds the number of draws handed out and leaves out a failed
    // request.
    double uniform() override {
        if (draws_.empty()) throw Error("scripted draws ran out");
        const double d = draws_.front();
        draws_.pop_front();
        ++used;
        return d;
    }
    std::size_t left() const { return draws_.size(); }
    int used = 0;

private:
    std::deque<double> draws_;
};

inline Json readFixture(const std::string& name) {
    // The path is relative, so the program must run from the directory that holds tests/.
    std::ifstream in("tests/data/fight/" + name);
    if (!in) throw Error("missing fixture tests/data/fight/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return Json::parse(s.str());
}

// The battle fixture: tables, cards, the pet record and the seven settings.
class FightFixture {
public:
    FightFixture()
        : tables(readFixture("tables.json")),
          guards(readFixture("cards.json")),
          extra(readFixture("fight.json")),
          config(FightConfig::fromSystemConfig(extra["system"])) {}
    std::unique_ptr<BattleContext> context() { return std::make_unique<BattleContext>(tables, &guards, config); }
    JsonFightTables tables;
    JsonGuardSource guards;
    // Must stay above config: members are initialised in declaration order, and config is read
    // from extra["system"].
    Json extra;
    FightConfig config;
};

// One fight on the fixture: fill `ctx`'s stores, then `make()` the controller on a recording view
// with instant players writing to `log`.
class Battle {
public:
    // The sink asks the view for the time through this, so a Battle must stay at its address.
    explicit Battle(FightFixture& fx) : ctx(fx.context()), events([this] { return view.now(); }) {}
    FightController& make() {
        controller = std::make_unique<FightController>(*ctx, view, events, InstantPlayer::factory(&log), &log);
        return *controller;
    }
    // The position must hold a unit: the lookup's result is dereferenced at once.
    FightUnit& hero(int position) { return *ctx->HeroModels.findWithIndex(position); }
    FightUnit& npc(int position) { return *ctx->NpcModels.findWithIndex(position); }
    std::vector<std::string> logKinds() const {
        std::vector<std::string> out;
        for (const Json& j : json()) out.push_back(j.begin().key());
        return out;
    }
    std::unique_ptr<BattleContext> ctx;
    RecordingFightView view;
    RecordingEventSink events;
    FightLog log;
    std::vector<Json> json() const { return FightLogEntry::toJson(log); }
    // Declared last so that it is destroyed first, while the context, view, sink and log it was
    // given still exist.
    std::unique_ptr<FightController> controller;
};

}  // namespace qz::fight::test
