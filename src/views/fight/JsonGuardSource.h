#pragma once

#include "views/fight/FightGuardSource.h"

namespace qz::fight {

// Cards from a document {id: {...card record..., "talents": [...], "talent_effects": {...}}}.
class JsonGuardSource : public FightGuardSource {
public:
    explicit JsonGuardSource(Json cards);
    const Json* card(long id) const override;
    Json talentInfo(long id) const override;
    Json talentAdditionEffects(long id) const override;

private:
    Json cards_;
};

}  // namespace qz::fight
