#pragma once

#include <map>
#include <string>

#include "platform/skeleton/Armature.h"
#include "platform/skeleton/SkeletonData.h"

namespace platform {

// The skeleton data of the client by name: each name is read once and shared by every armature
// built from it (an armature keeps its data alive after the name is removed).
class SkeletonFactory {
public:
    static SkeletonFactory& shared();

    // The data of `name`, read from `file` unless that name is already loaded. A bad document
    // throws SkeletonError (naming the file and the place) and nothing is kept.
    SkeletonDataPtr loadSkeleton(const std::string& file, const std::string& name);
    bool hasSkeleton(const std::string& name) const { return skeletons_.count(name) != 0; }
    SkeletonDataPtr getSkeleton(const std::string& name) const;
    void removeSkeleton(const std::string& name) { skeletons_.erase(name); }
    void clear() { skeletons_.clear(); }
    std::size_t size() const { return skeletons_.size(); }

    // A new armature of a loaded name; null (and an "[ERR]" line) for a name not loaded.
    ArmaturePtr buildArmature(const std::string& name) const;

private:
    std::map<std::string, SkeletonDataPtr> skeletons_;
};

}  // namespace platform
