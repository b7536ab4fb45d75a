/*
 * Marks a node with a dot on its parent and makes the dot's visibility follow what the class's
 * havePrompt returns. PromptHelper::magic builds the dot, binds one shared refresher to the
 * "change" of each model and hangs a Watch under the node. A change schedules a delayed check on
 * the node, and the check sets the dot. The Watch holds what has to be undone, so the bindings and
 * the dot end with the node.
 */
#include "views/common/PromptHelper.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "lib/Error.h"
#include "lib/NodeExt.h"
#include "lib/SpriteExt.h"
#include "platform/scene/Sprite.h"

namespace qz {

namespace {

// Off its parent unless it is gone, or its parent is letting go of every child already.
void removeDot(const platform::NodeHandle& handle) {
    platform::NodePtr dot = handle.lock();
    platform::Node* parent = dot ? dot->getParent() : nullptr;
    if (!parent) return;
    const auto& siblings = parent->getChildren();
    if (std::find(siblings.begin(), siblings.end(), dot) != siblings.end()) parent->removeChild(dot.get());
}

}  // namespace

// A hidden child of the marked node: the node's clean-up reaches its children, so this is where
// the models are let go and the dot goes, whatever hooks the node's own class has.
class PromptHelper::Watch : public platform::Node {
public:
    struct Model {
        EventSource* source;
        // Expires with the model, which tells whether the unowned source pointer may still be
        // used.
        std::weak_ptr<const void> life;
    };

    Watch(std::vector<Model> models, Callback refresher, platform::NodeHandle dot)
        : models_(std::move(models)), refresher_(std::move(refresher)), dot_(std::move(dot)) {
        setVisible(false);
    }
    ~Watch() override { release(); }
    const char* kindName() const override { return "PromptWatch"; }

    void cleanup() override {
        release();
        Node::cleanup();
    }

private:
    // Runs from cleanup and again from the destructor; the emptied list and the reset handle make
    // the second run do nothing.
    void release() {
        for (const Model& model : models_) {
            if (!model.life.expired()) model.source->unbindListener("change", refresher_);
        }
        models_.clear();
        removeDot(dot_);
        dot_.reset();
    }

    std::vector<Model> models_;
    Callback refresher_;
    platform::NodeHandle dot_;
};

// The address differs between live nodes, so dots under one parent get different names; a node at
// address 16 gives "16_prompt".
std::string PromptHelper::promptName(const platform::Node& node) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(&node)) + "_prompt";
}

platform::NodePtr PromptHelper::magic(const platform::NodePtr& node, const ScreenClass& cls) {
    // These checks come before anything is built, so an Error leaves the scene and the models
    // unchanged.
    if (!cls.havePrompt) throw Error(cls.name + ":havePrompt() not implement");
    if (!cls.promptModelsChange) throw Error(cls.name + ":promptModelsChange() not implement");
    if (!node) throw Error("PromptHelper:magic: there is no node to mark");
    platform::Node* parent = node->getParent();
    if (!parent) throw Error("PromptHelper:magic: the dot of " + cls.name + " goes beside the node, on its parent");

    platform::SpritePtr dot = SpriteExt::extend(platform::Sprite::create(kPromptImage));
    const platform::Vec2 at = node->getPosition();
    const platform::Size size = node->getContentSize();
    const platform::Vec2 anchor = node->getAnchorPoint();
    dot->setAnchorPoint({1, 1});
    // A node at (100, 50), 40 x 20 with anchor (0.5, 0.5), puts the dot's corner at (120, 60).
    dot->setPosition(at.x + size.width * anchor.x, at.y + size.height * anchor.y);
    dot->setName(promptName(*node));
    dot->setVisible(false);
    parent->addChild(dot);

    struct State {
        platform::NodeHandle node;
        platform::NodeHandle dot;
        std::function<bool()> havePrompt;
        bool pending = false;
    };
    // Shared by both closures. The node handles are weak, so a listener held by a model does not
    // keep the node alive.
    auto state = std::make_shared<State>(State{node, dot, cls.havePrompt});
    auto check = [state] {
        if (platform::NodePtr shown = state->dot.lock()) shown->setVisible(state->havePrompt());
    };
    // Changes while a check is pending fold into it.
    Callback refresher = callback([state, check] {
        // A change at 0 s sets a check for 2 s, one at 1 s is dropped here, and one at 3 s starts
        // the next round.
        if (state->pending) return;
        platform::NodePtr marked = state->node.lock();
        if (!marked) return;
        state->pending = true;
        NodeExt(marked).performWithDelay(
            [state, check] {
                // Cleared before the check, so a change raised while havePrompt runs starts a new
                // round.
                state->pending = false;
                check();
            },
            kRefreshDelay);
    });

    std::vector<Watch::Model> models;
    for (EventSource* source : cls.promptModelsChange()) {
        if (!source) continue;
        source->bindListener("change", refresher);
        models.push_back({source, source->liveness()});
    }
    node->addChild(platform::Node::make<Watch>(std::move(models), refresher, dot));
    // This first check does not set pending, so an early change still schedules its own.
    NodeExt(node).performWithDelay(check, kFirstCheck);
    return dot;
}

}  // namespace qz
