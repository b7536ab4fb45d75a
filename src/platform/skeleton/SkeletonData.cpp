/*
 * Finds bones, slots and animations by name through one shared linear search: the first match in
 * list order wins, its position is the index, and -1 means no match, as for an empty list.
 */
#include "platform/skeleton/SkeletonData.h"

namespace platform {

namespace {
template <class T>
int indexByName(const std::vector<T>& list, const std::string& name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name) return static_cast<int>(i);
    }
    return -1;
}
}  // namespace

int SkeletonData::findBone(const std::string& boneName) const {
    return indexByName(bones, boneName);
}

int SkeletonData::findSlot(const std::string& slotName) const {
    return indexByName(slots, slotName);
}

int SkeletonData::findAnimation(const std::string& animationName) const {
    return indexByName(animations, animationName);
}

}  // namespace platform
