/*
 * Looks up images and runs delayed callbacks as node actions; the two functions share no state.
 */
#include "lib/NodeHelpers.h"

#include "platform/FileUtils.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/DelayTime.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/TextureCache.h"

namespace qz {

ImageFound imgExist(const std::string& path) {
    // The cache is asked first, so a cached image is found even when no file has that path.
    if (platform::TextureCache::shared().hasKey(path)) return {true, "texturecache"};
    if (path.empty() || !platform::FileUtils::shared().isFileExist(path)) throw Error("image not exist:" + path);
    return {true, "file"};
}

platform::ActionPtr waitWithNode(const platform::NodePtr& node, double seconds, std::function<void()> callback) {
    if (!node) throw Error("waitWithNode: no node");
    // Written as a negation so that NaN, like zero and negative values, becomes 0.01.
    if (!(seconds > 0)) seconds = 0.01;
    if (!callback) callback = [] {};
    return node->runAction(platform::Sequence::create(
        {platform::DelayTime::create(seconds), platform::CallFunc::create(std::move(callback))}));
}

}  // namespace qz
