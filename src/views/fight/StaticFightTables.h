#pragma once

#include "views/fight/FightTables.h"

namespace qz::fight {

// The client's rows: the static tables of res/data through TableMetaHelper. A table whose file is
// missing or unreadable is TableMetaHelper's error naming the file; a missing row is nullptr.
class StaticFightTables : public FightTables {
public:
    const Json* row(std::string_view table, long id) const override;
};

}  // namespace qz::fight
