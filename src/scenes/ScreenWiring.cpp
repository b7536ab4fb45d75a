/*
 * Hands callbacks to the shared hook objects of ScreenHooks and the session, so that code below
 * the screens can open a dialog or toast without calling the view classes itself. install() merely
 * stores them; each lambda captures nothing and finds its table row or view when it is called.
 */
#include "scenes/ScreenWiring.h"

#include <optional>
#include <string>

#include "controllers/SocketController.h"
#include "models/TableMetaHelper.h"
#include "views/DialogView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/Tipsbox.h"
#include "views/ZOrderConfig.h"

namespace qz {

void ScreenWiring::install() {
    Loading::installHooks();
    Tipsbox::installHooks();

    ScreenHooks::shared().messageDisplay = [](std::int64_t code) -> std::optional<std::string> {
        const auto row = TableMetaHelper::getRow("message", Json(code));
        if (!row) return std::nullopt;
        const auto display = row->find("display");
        if (display == row->end() || !display->is_string()) return std::nullopt;
        return display->get<std::string>();
    };

    auto& session = SocketController::hooks();
    session.alert = [](const std::string& text) { DialogView::alert(text); };
    session.netOffAlert = [](const std::string& text, std::function<void()> retry) {
        // The dialog may be null and retry may be empty; calling an empty std::function would
        // throw.
        const auto dialog = DialogView::alert(text, ZOrderConfig::NetOffDialog);
        if (dialog && retry) dialog->one("confirm", [retry] { retry(); });
    };
    session.message = [](const Json& code) {
        if (code.is_number_integer()) {
            Tipsbox::message(code.get<std::int64_t>());
        } else if (code.is_number()) {
            // A fractional code is cut toward zero: 12.0 shows message 12.
            Tipsbox::message(static_cast<std::int64_t>(code.get<double>()));
        } else {
            Tipsbox::message(std::nullopt);
        }
    };
}

}  // namespace qz
