/*
 * Scrolls the chain by giving each link its own action sequence, whose last step puts the link
 * behind its neighbour and starts the next run.
 */
#include "views/dungeon/Chain.h"

#include <string>

#include "platform/actions/CallFunc.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/Sequence.h"
#include "views/CcbMap.h"

namespace qz {

void Chain::registerClass() {
    if (!ccb_map().has("Chain")) ccb_map().add<Chain>("Chain");
}

Chain::Chain(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
}

// All links are stopped before the first is started, so calling this again does not leave two
// sequences moving one link.
void Chain::Start() {
    for (int i = 1; i <= kLinks; ++i)
        if (auto link = getNode("chain_" + std::to_string(i))) link->stopAllActions();
    for (int i = 1; i <= kLinks; ++i) run(i);
}

void Chain::run(int link) {
    auto node = getNode("chain_" + std::to_string(link));
    // A link of no width would wrap on the spot for ever.
    if (!node || node->getContentSize().width <= 0) return;
    // Left until its right edge reaches the left edge.
    const double distance = node->getPositionX() + node->getContentSize().width;
    // A weak handle, so a running action does not keep the chain alive.
    platform::NodeHandle self = shared_from_this();
    // The time follows from the distance, which keeps the speed even: a link 300 wide at x 100
    // travels 400 in 2 seconds.
    node->runAction(platform::Sequence::create(
        {platform::MoveBy::create(distance / kSpeed, {-distance, 0}), platform::CallFunc::create([self, link] {
             auto chain = std::dynamic_pointer_cast<Chain>(self.lock());
             if (!chain) return;
             auto node = chain->getNode("chain_" + std::to_string(link));
             // The links form a ring: link 1 goes behind link 4.
             auto before = chain->getNode("chain_" + std::to_string(link == 1 ? kLinks : link - 1));
             if (!node || !before) return;
             node->setPositionX(before->getPositionX() + node->getContentSize().width);
             chain->run(link);
         })}));
}

}  // namespace qz
