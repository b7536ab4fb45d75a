#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "views/fight/FightView.h"
#include "views/fight/RecordingFighterNode.h"

namespace qz::fight {

// The headless battle view: delays run on its own virtual time, and with `record` on every call is
// written to `calls` as "time what".
class RecordingFightView : public FightView {
public:
    explicit RecordingFightView(bool record = true) : record_(record) {}

    void addLeftUnit(int position, const FightUnit& unit) override;
    void addRightUnit(int position, const FightUnit& unit) override;
    void loadLeftFairySkills(const Json& skills) override;
    void setLeftFairy(const FightUnit& pet) override;
    void setRightFairy(const FightUnit& pet) override;
    void updateRound(int roundIndex, int roundCount) override;
    void onFairyEnergyChange(double energy) override;
    void performWithDelay(std::function<void()> fn, double seconds) override;
    FighterNode* getUnitById(const std::string& id) override;
    void onDoFairySkill(std::function<void(long)> handler) override { doFairySkill_ = std::move(handler); }

    // Runs every delay in time order until none is left; more than `limit` runs is an error (a fight
    // that never ends).
    void runUntilIdle(std::size_t limit = 1000000);
    // Runs the delays due by `seconds` from now.
    void advance(double seconds);
    double now() const { return now_; }
    // Back to a new view's state for the next fight: no delays, time 0, no units (their nodes are
    // kept to serve the same ids again).
    void reset();
    void tapFairySkill(long skillId) {
        if (doFairySkill_) doFairySkill_(skillId);
    }
    // `what` makes the text; it is not called when the view does not record.
    template <class F>
    void note(F&& what) {
        if (record_) calls.push_back(Json(now_).dump() + " " + what());
    }
    std::vector<std::string> calls;
    std::pair<int, int> round{0, 0};

private:
    void addNode(const FightUnit& unit);
    bool runOne(double until);
    bool record_;
    double now_ = 0;
    std::uint64_t seq_ = 0;
    // The heap holds only (at, seq, slot): the callbacks stay in their slots while the heap moves
    // its entries, and a slot that ran serves the next delay.
    class Delay {
    public:
        double at = 0;
        std::uint64_t seq = 0;
        std::size_t slot = 0;
    };
    // A binary heap on (at, seq): the earliest first, equal times in the order they were asked.
    std::vector<Delay> queue_;
    // Delays of no time, in the order asked (from `soonHead_`): no heap work for the most common.
    std::vector<Delay> soon_;
    std::size_t soonHead_ = 0;
    std::vector<std::function<void()>> slots_;
    std::vector<std::size_t> freeSlots_;
    std::unordered_map<std::string, std::unique_ptr<RecordingFighterNode>> nodes_;
    std::unordered_map<std::string, std::unique_ptr<RecordingFighterNode>> spareNodes_;  // from before a reset
    std::function<void(long)> doFairySkill_;
};

}  // namespace qz::fight
