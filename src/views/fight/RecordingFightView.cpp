/*
 * Runs a fight without a screen by keeping delayed callbacks and a virtual clock that moves only
 * when a delay runs, time is advanced or the view is reset. performWithDelay stores a callback in
 * a slot and queues its time and sequence number, in soon_ for no delay or in the heap otherwise.
 * runOne picks the earliest of both queues, and runUntilIdle and advance repeat it. Fighter nodes
 * are parked on reset and taken up again by id.
 */
#include "views/fight/RecordingFightView.h"

#include <algorithm>

namespace qz::fight {

void RecordingFightView::addNode(const FightUnit& unit) {
    // Moving the map node over reuses its key and fighter without a new allocation. An entry
    // already under this id has to go first, since insert would leave it in place.
    if (auto spare = spareNodes_.extract(unit.id)) {
        spare.mapped()->reset(unit[FightUnit::hp]);
        nodes_.erase(unit.id);
        nodes_.insert(std::move(spare));
        return;
    }
    nodes_[unit.id] = std::make_unique<RecordingFighterNode>(*this, unit.id, unit[FightUnit::hp]);
}

void RecordingFightView::reset() {
    queue_.clear();
    soon_.clear();
    soonHead_ = 0;
    slots_.clear();
    freeSlots_.clear();
    now_ = 0;
    seq_ = 0;
    calls.clear();
    round = {0, 0};
    doFairySkill_ = nullptr;
    // Parks the nodes for addNode; ids already parked stay behind in nodes_ and are destroyed by
    // the clear.
    spareNodes_.merge(nodes_);
    nodes_.clear();
}

void RecordingFightView::addLeftUnit(int position, const FightUnit& unit) {
    addNode(unit);
    note([&] { return "addLeftUnit " + std::to_string(position) + " " + unit.id; });
}

void RecordingFightView::addRightUnit(int position, const FightUnit& unit) {
    addNode(unit);
    note([&] { return "addRightUnit " + std::to_string(position) + " " + unit.id; });
}

void RecordingFightView::loadLeftFairySkills(const Json& skills) {
    note([&] { return "loadLeftFairySkills " + skills.dump(); });
}

void RecordingFightView::setLeftFairy(const FightUnit& pet) {
    note([&] { return "setLeftFairy " + pet.id; });
}

void RecordingFightView::setRightFairy(const FightUnit& pet) {
    note([&] { return "setRightFairy " + pet.id; });
}

void RecordingFightView::updateRound(int roundIndex, int roundCount) {
    // Stored even when the view does not record calls.
    round = {roundIndex, roundCount};
    note([&] { return "updateRound " + std::to_string(roundIndex) + "/" + std::to_string(roundCount); });
}

void RecordingFightView::onFairyEnergyChange(double energy) {
    note([&] { return "onFairyEnergyChange " + Json(energy).dump(); });
}

namespace {

// The heap's order: the top is the delay that runs first.
bool later(const auto& a, const auto& b) {
    // For equal times the sequence number decides: at time 2, number 5 is later than number 3, so
    // 3 runs first.
    return a.at != b.at ? a.at > b.at : a.seq > b.seq;
}

}  // namespace

void RecordingFightView::performWithDelay(std::function<void()> fn, double seconds) {
    if (!fn) return;
    std::size_t slot = slots_.size();
    if (freeSlots_.empty()) {
        slots_.push_back(std::move(fn));
    } else {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        slots_[slot] = std::move(fn);
    }
    // Written as a negation so that a negative or NaN delay also runs at the current time.
    if (!(seconds > 0)) {
        soon_.push_back(Delay{now_, seq_++, slot});
        return;
    }
    queue_.push_back(Delay{now_ + seconds, seq_++, slot});
    std::push_heap(queue_.begin(), queue_.end(), [](const Delay& a, const Delay& b) { return later(a, b); });
}

// Null for an id not added since the last reset; parked nodes are not searched.
FighterNode* RecordingFightView::getUnitById(const std::string& id) {
    const auto it = nodes_.find(id);
    return it == nodes_.end() ? nullptr : it->second.get();
}

bool RecordingFightView::runOne(double until) {
    // The delays for now wait in order of asking, all at `now_` (time cannot move on before they
    // ran), so the first of them runs unless the heap's top was asked earlier for the same time.
    Delay next;
    // With a heap entry (1.0, number 3) and a soon_ entry (1.0, number 7), the heap goes first,
    // which keeps the order of asking across both queues.
    if (soonHead_ < soon_.size() && (queue_.empty() || later(queue_.front(), soon_[soonHead_]))) {
        if (soon_[soonHead_].at > until) return false;
        next = soon_[soonHead_++];
        if (soonHead_ == soon_.size()) {
            soon_.clear();
            soonHead_ = 0;
        }
    } else {
        if (queue_.empty() || queue_.front().at > until) return false;
        // pop_heap moves the earliest entry to the back, where it can be taken off.
        std::pop_heap(queue_.begin(), queue_.end(), [](const Delay& a, const Delay& b) { return later(a, b); });
        next = queue_.back();
        queue_.pop_back();
    }
    now_ = next.at;
    // Out of its slot before it runs: the callback may ask for delays (and reuse the slot).
    std::function<void()> fn = std::move(slots_[next.slot]);
    // A moved-from function may still hold something, so the slot is cleared explicitly.
    slots_[next.slot] = nullptr;
    freeSlots_.push_back(next.slot);
    fn();
    return true;
}

// The check comes after the run: with a limit of 2, the third delay still runs and then the error
// is thrown.
void RecordingFightView::runUntilIdle(std::size_t limit) {
    for (std::size_t n = 0; runOne(1e300); ++n)
        if (n >= limit) throw Error("the fight view ran " + std::to_string(limit) + " delays and is not idle");
}

// From time 1, advance(0.5) runs a delay due at exactly 1.5, and also those that callbacks add up
// to then. The clock ends at 1.5 even if nothing was due.
void RecordingFightView::advance(double seconds) {
    const double until = now_ + seconds;
    while (runOne(until)) {
    }
    now_ = until;
}

}  // namespace qz::fight
