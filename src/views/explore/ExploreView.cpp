/*
 * Leads the player from the explore page into a fight. A button press goes through onExplore(),
 * which deals with the free count, then withTarget(), which reuses or requests the drawn npc, then
 * startFight(), directly or by way of the camera view. `explore_id` carries the target between
 * presses and is cleared when a fight ends or its row is missing. The steps between are
 * asynchronous, so their callbacks hold a weak pointer to `alive_` and test it before they touch
 * the view.
 */
#include "views/explore/ExploreView.h"

#include "data/GameConfig.h"
#include "data/TableMetaHelper.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "models/ModelRequest.h"
#include "views/FeatureBgView.h"
#include "views/common/WidgetArt.h"
#include "views/explore/ExploreCameraView.h"
#include "views/explore/FightExplore.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;

}  // namespace

std::shared_ptr<ExploreView> ExploreView::open(const Json& options) {
    auto view = createWithBg(options);
    // The state is set after the view is created, and skipped when there is no container.
    if (const auto container = FeatureBgView::getInstance()) container->setUserState("Explore");
    return view;
}

ExploreView::ExploreView(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    setHandler("btn1", [](BaseClass& self, platform::Node&) { static_cast<ExploreView&>(self).onExplore(kNormal); });
    setHandler("btn2", [](BaseClass& self, platform::Node&) { static_cast<ExploreView&>(self).onExplore(kCamera); });
    // Shows the starting count of 0 at once; the reply below replaces it with the server's.
    showCount();
    std::weak_ptr<bool> alive = alive_;
    ModelRequest::send("EXPLORE.openExplore", Json::object(), [this, alive](const Json& error, const Json& reply) {
        // `alive` is tested first because `this` may be gone when the reply comes. A failed
        // request leaves the shown count as it was.
        if (alive.expired() || ModelRequest::failed(error)) return;
        free_count = static_cast<int>(number(reply.value("count", Json())));
        showCount();
    });
}

void ExploreView::showCount() {
    // Free explores left over the configured maximum: 2 left with a maximum of 5 reads "2/5".
    WidgetArt::setText(*this, "left_count_txt",
                       format("%d/%d", free_count,
                              static_cast<long long>(number(GameConfig::shared().value("SYS_EXPLORE_COUNT_MAX")))));
}

void ExploreView::onExplore(int type) {
    std::weak_ptr<bool> alive = alive_;
    // Kept as a callback because it runs either at once or later through PropsMiss, by which time
    // the page may be closed.
    const auto go = [this, alive, type] {
        if (alive.expired()) return;
        withTarget([this, type](const Json& row) {
            if (type == kNormal) {
                startFight(row, kNormal, nullptr, nullptr);
                return;
            }
            std::weak_ptr<bool> still = alive_;
            // `row` is captured by value: the camera answers long after the reference given by
            // withTarget() has ended.
            ExploreCameraView::openCamera([this, still, row](bool opened) {
                if (still.expired()) return;
                if (!opened) {
                    // A camera that did not open does not cost the explore: the fight still counts
                    // as the camera type, without a picture or a view to close.
                    startFight(row, kCamera, nullptr, nullptr);
                    return;
                }
                const auto camera = ExploreCameraView::start({{"explore_id", explore_id}});
                // The handler is stored on the camera view itself, so a strong pointer in it would
                // keep that view alive for good.
                std::weak_ptr<ExploreCameraView> weakCamera = camera;
                camera->bind("start_fight", [this, still, row, weakCamera](const Args& args) {
                    if (still.expired()) return;
                    startFight(row, kCamera, arg<platform::TexturePtr>(args, 1, "start_fight", "picture"),
                               weakCamera.lock());
                });
            });
        });
    };
    // No free explore left: a detector is needed (and offered).
    if (free_count <= 0) {
        PropsMiss::shot(1, go);
    } else {
        go();
    }
}

void ExploreView::withTarget(std::function<void(const Json& row)> go) {
    // Shared by both paths below. An id without a table row is dropped, so the next press asks the
    // server for a new target instead of failing on the same one.
    const auto proceed = [this, go] {
        const auto row = TableMetaHelper::getRow("explore_npc", explore_id);
        if (!row) {
            printLog("EXPLORE", "explore_npc %s not found: the explore stops", logText(explore_id));
            explore_id = nullptr;
            return;
        }
        go(*row);
    };
    // A target drawn earlier, for instance before the player left the camera hunt, is used again
    // without a request.
    if (!explore_id.is_null()) {
        proceed();
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    ModelRequest::send("EXPLORE.getExploreNpc", Json::object(),
                       [this, alive, proceed](const Json& error, const Json& reply) {
                           // On failure `explore_id` stays null and `go` is not called; the next
                           // press sends the request again.
                           if (alive.expired() || ModelRequest::failed(error)) return;
                           free_count = static_cast<int>(number(reply.value("count", Json())));
                           explore_id = reply.value("npcId", Json());
                           showCount();
                           proceed();
                       });
}

void ExploreView::startFight(const Json& row, int type, const platform::TexturePtr& picture,
                             const std::shared_ptr<ExploreCameraView>& camera) {
    std::weak_ptr<bool> alive = alive_;
    std::weak_ptr<ExploreCameraView> weakCamera = camera;
    fight = FightExplore::start({{"npcTeamId", row.value("npc_id", Json())}, {"explore_type", type}}, picture,
                                [this, alive, weakCamera] {
                                    // Done before the `alive` test, so the camera scene goes even
                                    // if this page is gone. The driver raises "end" after its own
                                    // scene was popped, which leaves the camera scene on top for
                                    // close() to pop. After a normal explore the pointer is empty.
                                    if (const auto view = weakCamera.lock()) view->close();
                                    if (alive.expired()) return;
                                    explore_id = nullptr;
                                    // Drops this page's hold on the driver from inside its
                                    // release; the timer in FightExplore::back() still keeps it
                                    // alive until that returns.
                                    fight = nullptr;
                                });
}

void ExploreView::onNodeCleanup() {
    // Releasing the flag makes the weak copies in pending callbacks expire, so late replies do
    // nothing.
    alive_ = nullptr;
    ViewStatic::onNodeCleanup();
}

}  // namespace qz
