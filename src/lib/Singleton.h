#pragma once

#include <memory>
#include <type_traits>

#include "lib/Error.h"
#include "platform/Scheduler.h"

namespace qz {

// The singleton convention of the controllers, as class-level statics of each class T:
//   class SocketController : public Controller, public Singleton<SocketController> { ... };
// `init` keeps the first instance, `getInstance` hands it out, `destroyInstance` releases and
// forgets it. A class may define `static void onInstanceChanged(T*)` to mirror the instance
// elsewhere (the session stores itself on the application object).
template <class T>
class Singleton {
public:
    template <class... A>
    static T& init(A&&... args) {
        auto& kept = slot();
        if (!kept) {
            kept = std::make_shared<T>(std::forward<A>(args)...);
            changed(kept.get());
        }
        return *kept;
    }

    static T* getInstance() { return slot().get(); }

    static void destroyInstance() {
        std::shared_ptr<T> kept = std::move(slot());
        slot().reset();
        if (!kept) return;
        changed(nullptr);
        if constexpr (requires(T& t) { t.release(); }) kept->release();
        // The instance may be running one of its own methods right now (a controller that ends
        // itself): it is freed on the next frame, not under its own feet.
        platform::Scheduler::shared().scheduleOnce([kept](double) {}, 0);
    }

private:
    static std::shared_ptr<T>& slot() {
        static std::shared_ptr<T> instance;
        return instance;
    }
    static void changed(T* instance) {
        if constexpr (requires { T::onInstanceChanged(instance); }) T::onInstanceChanged(instance);
    }
};

}  // namespace qz
