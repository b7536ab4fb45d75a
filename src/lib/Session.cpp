/*
 * Looks the session up through the application object on each call.
 */
#include "lib/Session.h"

#include "lib/App.h"

namespace qz {

Session* Session::current() {
    const std::shared_ptr<App> app = App::current();
    return app ? app->socket : nullptr;
}

}  // namespace qz
