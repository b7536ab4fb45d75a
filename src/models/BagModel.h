#pragma once

#include <string>
#include <vector>

#include "lib/Model.h"
#include "models/ModelReply.h"

namespace qz {

// A model class filled from one of the server's bags (the guard cards, the equipment): the bag's
// size as the server last sent it, emptied with the store, and a set-up that registers the store
// for the soft restart and as its kind's store.
template <class T>
class BagModel : public Model<T> {
public:
    static double& bagSize() {
        static double size = 0;
        return size;
    }
    static void destroyAll(const Json& options = Json::object()) {
        bagSize() = 0;
        Model<T>::destroyAll(options);
    }

protected:
    static StoreRef<T> setupBag(const char* className, const std::vector<std::string>& attributes, const char* kind) {
        auto ref = Model<T>::setup(className, attributes);
        bagSize() = 0;
        ModelReply::registerBag<T>(className, kind);
        return ref;
    }
};

}  // namespace qz
