#pragma once

#include <functional>
#include <memory>
#include <string>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

// A yes/no popup that calls back into its caller. "close" means dismissed without confirming:
// by the cancel button or by a tap outside (which does not call on-cancel).
class YesOrNoTip : public ViewStatic<YesOrNoTip> {
    QZ_CLASS(YesOrNoTip, CCBView)

    static constexpr double kTipWidth = 400;

    // Called with the parent the popup was opened for (null when it is gone or none was given).
    using Callback = std::function<void(const platform::NodePtr& parent)>;

    static std::shared_ptr<YesOrNoTip> showWithParent(const std::string& message, Callback onConfirm = {},
                                                      Callback onCancel = {},
                                                      const platform::NodePtr& parent = nullptr);

    explicit YesOrNoTip(const Json& options = Json::object());

    // A second call replaces the handlers of the first.
    void loadInfo(const std::string& message, Callback onConfirm = {}, Callback onCancel = {},
                  const platform::NodePtr& parent = nullptr);
    void close() { remove(); }

private:
    Callback onConfirm_;
    Callback onCancel_;
    platform::NodeHandle parent_;
};

}  // namespace qz
