#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Queue.h"
#include "views/CCBView.h"

namespace platform {
class ProgressTimer;
}

namespace qz {

class Store;

// The loading screen: it enters the first role into the game, loads the role's collections into
// the models one after another with a progress bar, preloads the main city's buildings and ends
// with EnterGame.
class LoadingGame : public CCBView {
    QZ_CLASS(LoadingGame, CCBView)

    static constexpr const char* kLayout = "ccb/views/LoadingGame.ccbi";
    static constexpr const char* kBarImage = "res/ui/creat/loading_b.png";
    static constexpr const char* kFailed = "加载数据失败,点击确定重试.";
    static constexpr double kStartPercent = 2;
    static constexpr double kBarMove = 0.2;

    // One model the loading fills: its class name (the log timer's label), its store, how its
    // records are emptied and how it loads.
    struct Step {
        std::string name;
        std::function<std::shared_ptr<Store>()> store;
        std::function<void()> destroy;
        std::function<void()> load;
    };

    // A new scene holding a new loading view, centred, replaces the running scene.
    static std::shared_ptr<LoadingGame> show();
    // The model steps for a role of that level, in the loading's order (12 to 14 of them).
    static std::vector<Step> steps(double level);

    explicit LoadingGame(const Json& options = Json::object());

    void onNodeEnter() override;
    // The loading proper, once the role is in the game.
    void load();

    const std::shared_ptr<platform::ProgressTimer>& bar() const { return bar_; }
    std::size_t stepCount() const { return count_; }

private:
    void runStep(Queue& queue, std::size_t index);
    void stepDone(Queue& queue, std::size_t index);
    void preload(Queue& queue);
    std::weak_ptr<LoadingGame> weak();

    std::shared_ptr<platform::ProgressTimer> bar_;
    std::vector<Step> steps_;
    std::size_t count_ = 0;
    bool entered_ = false;
};

}  // namespace qz
