/*
 * Fetches the announcement from the server and shows it in a scrolling popup. show sends the
 * request, and its reply opens the view with the text as the `msg` option. The constructor has
 * NoticeMarkup draw that text to the width of the scroll view and sets the result as the scrolled
 * container.
 */
#include "views/shared/NoticeView.h"

#include <algorithm>

#include "lib/App.h"
#include "lib/Log.h"
#include "lib/Session.h"
#include "platform/scene/ScrollView.h"
#include "views/shared/NoticeMarkup.h"

namespace qz {

void NoticeView::show(bool flag) {
    Session* session = Session::current();
    if (!session) {
        printLog("NOTICE", "no session: the announcement is not asked");
        return;
    }
    session->send("ROLE.getAdminMessage", Json::object(), [flag](const Json& error, const Json& reply) {
        if (error != Json(false)) return;
        const auto content = reply.find("content");
        if (content == reply.end() || !content->is_string() || content->get<std::string>().empty()) {
            if (flag) app().showMsg("目前没有公告.");
            return;
        }
        createWithMask(Json{{"msg", *content}}, ZOrderConfig::NoticeDialog, "close", 0, "MoveInMoveOut");
    });
}

NoticeView::NoticeView(const Json& options) : ViewStatic(options) {
    loadCCB("ccb/views/NoticeView.ccbi");
    setHandler("close_btn", [](BaseClass& self, platform::Node&) { static_cast<NoticeView&>(self).close(); });
    const auto scroll = getNode<platform::ScrollView>("scrollview");
    if (!scroll) return;
    const Json& msg = fields().contains("msg") ? fields()["msg"] : Json();
    NoticeMarkup::Settings settings;
    settings.maxWidth = scroll->getViewSize().width;
    const auto text = NoticeMarkup::render(msg.is_string() ? msg.get<std::string>() : std::string(), settings);
    const auto size = text->getContentSize();
    auto container = platform::Node::create();
    container->setContentSize({std::max(0.0, size.width - 50), size.height});
    text->setAnchorPoint({0, 1});
    // The anchor is the text's top left corner, so it is placed at the container's full height.
    text->setPosition({0, size.height});
    container->addChild(text);
    scroll->setContainer(container);
    // Starts with the first line in sight: a view of 300 and a text of 800 give -500. A shorter
    // text of 100 gives 200, which moves it up to the top edge.
    scroll->setContentOffset({0, scroll->getViewSize().height - size.height});
}

}  // namespace qz
