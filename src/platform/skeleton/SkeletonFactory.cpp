/*
 * Keeps one map from name to shared skeleton data: loading fills it, and building an armature only
 * looks there, so a name must be loaded before it can be built.
 */
#include "platform/skeleton/SkeletonFactory.h"

#include "platform/Console.h"
#include "platform/skeleton/SkeletonLoader.h"

namespace platform {

SkeletonFactory& SkeletonFactory::shared() {
    static SkeletonFactory factory;
    return factory;
}

SkeletonDataPtr SkeletonFactory::loadSkeleton(const std::string& file, const std::string& name) {
    // A known name returns its stored data without looking at `file`, so a second file under the
    // same name is read only after removeSkeleton() or clear().
    if (const auto found = skeletons_.find(name); found != skeletons_.end()) return found->second;
    std::shared_ptr<SkeletonData> data = SkeletonLoader::load(file);
    // The name it is known by, whatever the document calls itself.
    data->name = name;
    skeletons_[name] = data;
    return data;
}

SkeletonDataPtr SkeletonFactory::getSkeleton(const std::string& name) const {
    const auto found = skeletons_.find(name);
    return found == skeletons_.end() ? nullptr : found->second;
}

ArmaturePtr SkeletonFactory::buildArmature(const std::string& name) const {
    const SkeletonDataPtr data = getSkeleton(name);
    if (!data) {
        Console::shared().print("[ERR] SkeletonFactory: no skeleton loaded as " + name);
        return nullptr;
    }
    return Armature::create(data);
}

}  // namespace platform
