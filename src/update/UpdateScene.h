#pragma once

#include <memory>
#include <string>

#include "platform/scene/Label.h"
#include "platform/scene/ProgressTimer.h"
#include "platform/scene/Scene.h"

namespace qz {

// The update screen: the login background and the logo, later the two version labels and the
// progress panel.
class UpdateScene : public platform::Scene {
public:
    static constexpr double kProgressSeconds = 0.3;

    static std::shared_ptr<UpdateScene> create();
    UpdateScene();
    const char* kindName() const override { return "UpdateScene"; }

    // "当前版本:" + current at the bottom left, "升级至版本:" + target at the bottom right.
    void showVersionLabels(const std::string& current, const std::string& target);
    // A new progress panel (an earlier one is removed first), the bar at 0 and no text.
    void showProgress();
    // Moves the bar to `percent` over kProgressSeconds and shows the text.
    void setProgress(double percent, const std::string& text);

    platform::Label* currentVersionLabel() const { return current_.get(); }
    platform::Label* targetVersionLabel() const { return target_.get(); }
    platform::ProgressTimer* progressBar() const { return bar_.get(); }
    platform::Label* progressLabel() const { return progressLabel_.get(); }

private:
    void build();

    std::shared_ptr<platform::Label> current_;
    std::shared_ptr<platform::Label> target_;
    platform::NodePtr panel_;
    std::shared_ptr<platform::ProgressTimer> bar_;
    std::shared_ptr<platform::Label> progressLabel_;
};

}  // namespace qz
