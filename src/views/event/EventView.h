#pragma once

#include <functional>
#include <optional>
#include <string>

#include "views/ViewStatic.h"

namespace qz {

// The daily worship page: a worship for physical power, and a paid make-up of the missed ones.
class EventView : public ViewStatic<EventView> {
    QZ_CLASS(EventView, CCBView)

    static constexpr const char* kLayout = "ccb/views/event/EventView.ccbi";
    static constexpr int kRewardId = 1006;  // physical power
    static constexpr int kFigureId = 180102;
    static constexpr double kMakeUpPrice = 100;

    // The "EventView" opener: the page of the feature container.
    static void installOpener();

    // Made, then asks for the worship state (the reply needs the shared view).
    static std::shared_ptr<EventView> build(const Json& params);

    explicit EventView(const Json& options = Json::object());

    void onPrayState(const Json& error, const Json& reply);
    void worship();
    void makeUp();
    int omitNum() const { return omitNum_; }
    // The reward string of the last gain shown ("1006:10"), empty before any.
    const std::string& lastGain() const { return lastGain_; }

private:
    void showFigure();
    void showGain(const std::string& button, int count);
    void enable(const std::string& button, bool on);
    // Sends the service; on success the button goes off and the gain of count() worships flies.
    void claim(const char* service, const std::string& button, std::function<int()> count);

    int omitNum_ = 0;
    std::weak_ptr<EventView> weakSelf();

    std::string lastGain_;
};

}  // namespace qz
