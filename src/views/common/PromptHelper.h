#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/Events.h"
#include "platform/scene/Node.h"

namespace qz {

// The red dot ("something waits here") of a button that opens a screen, kept up to date from the
// screen class's red-dot hooks.
class PromptHelper {
public:
    static constexpr const char* kPromptImage = "ui/lobby/lobby_prompt.png";
    static constexpr double kFirstCheck = 2;
    static constexpr double kRefreshDelay = 2;

    // A screen class's red-dot hooks. The class-level ones: `havePrompt` (the screen as a whole has
    // something waiting) and `promptModelsChange` (the models whose "change" may alter that). The
    // instance-level `promptState` (a tab's dot) is what a tabbed screen adds. A hook the class does
    // not give stays empty.
    struct ScreenClass {
        std::string name;
        std::function<bool()> havePrompt;
        std::function<std::vector<EventSource*>()> promptModelsChange;
        std::function<bool(BaseClass& view, const std::string& tab)> promptState;
    };

    // The hooks class T gives: its static havePrompt() and promptModelsChange(), and its member
    // promptState(tab); those of its bases count, as the class's own.
    template <class T>
    static ScreenClass classOf() {
        ScreenClass cls{T::classInfo().name(), {}, {}, {}};
        if constexpr (requires {
                          { T::havePrompt() } -> std::convertible_to<bool>;
                      }) {
            cls.havePrompt = [] { return static_cast<bool>(T::havePrompt()); };
        }
        if constexpr (requires {
                          { T::promptModelsChange() } -> std::convertible_to<std::vector<EventSource*>>;
                      }) {
            cls.promptModelsChange = [] { return std::vector<EventSource*>(T::promptModelsChange()); };
        }
        if constexpr (requires(T & view, const std::string& tab) {
                          { view.promptState(tab) } -> std::convertible_to<bool>;
                      }) {
            cls.promptState = [](BaseClass& view, const std::string& tab) {
                return static_cast<bool>(static_cast<T&>(view).promptState(tab));
            };
        }
        return cls;
    }

    // The dot's name on the node's parent: the node's identity, then "_prompt".
    static std::string promptName(const platform::Node& node);

    // Hangs a hidden red dot beside the node (on its parent), its top-right corner at the node's
    // position plus its size times its anchor; 2 s later it follows the class's havePrompt, and
    // again 2 s after a "change" of any of the class's models (changes in between fold into that
    // check). At the node's clean-up the models are let go and the dot is removed. A class without
    // havePrompt or promptModelsChange is an Error; so is a node without a parent. Returns the dot.
    static platform::NodePtr magic(const platform::NodePtr& node, const ScreenClass& cls);
    template <class T>
    static platform::NodePtr magic(const platform::NodePtr& node) {
        return magic(node, classOf<T>());
    }

private:
    class Watch;
};

}  // namespace qz
