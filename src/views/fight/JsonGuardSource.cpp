/*
 * Answers card lookups from one owned JSON document whose keys are ids as decimal text.
 */
#include "views/fight/JsonGuardSource.h"

#include <string>

namespace qz::fight {

JsonGuardSource::JsonGuardSource(Json cards) : cards_(std::move(cards)) {
    if (!cards_.is_object()) throw Error("guard cards: the document is no object");
}

// The pointer aims into cards_, so it must not outlive this source.
const Json* JsonGuardSource::card(long id) const {
    const auto c = cards_.find(std::to_string(id));
    return c == cards_.end() || !c->is_object() ? nullptr : &*c;
}

// An unknown card and a card without talents both give an empty array.
Json JsonGuardSource::talentInfo(long id) const {
    const Json* c = card(id);
    return c ? c->value("talents", Json::array()) : Json::array();
}

Json JsonGuardSource::talentAdditionEffects(long id) const {
    const Json* c = card(id);
    return c ? c->value("talent_effects", Json::object()) : Json::object();
}

}  // namespace qz::fight
