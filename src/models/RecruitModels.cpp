/*
 * Keeps the drawn cards in the store and the counter in a static optional beside it.
 */
#include "models/RecruitModels.h"

#include "lib/StoreRegistry.h"

namespace qz {

namespace {

std::optional<double>& godCount() {
    static std::optional<double> count;
    return count;
}

}  // namespace

StoreRef<RecruitModels> RecruitModels::setup() {
    auto ref = Model<RecruitModels>::setup(kClassName, {"id", "baseMercenary.id"});
    StoreRegistry::registerStore(kClassName, [] {
        // Destroying the records does not touch the counter, hence the separate reset.
        RecruitModels::destroyAll();
        RecruitModels::reset();
    });
    return ref;
}

void RecruitModels::reset() {
    godCount().reset();
}

void RecruitModels::load(const Json& cards) {
    // Set before the refresh, so its listeners already read 9. Anything but an array empties the
    // store.
    godCount() = 9;
    refresh(cards.is_array() ? cards : Json::array(), {{"clear", true}});
}

void RecruitModels::setGodCount(double count) {
    godCount() = count;
}
std::optional<double> RecruitModels::getGodCount() {
    return godCount();
}

}  // namespace qz
