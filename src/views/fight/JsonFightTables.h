#pragma once

#include "views/fight/FightTables.h"

namespace qz::fight {

// Tables held as one document {table: {id: row}} (the res/data form, several tables in one).
class JsonFightTables : public FightTables {
public:
    explicit JsonFightTables(Json tables);
    const Json* row(std::string_view table, long id) const override;

private:
    Json tables_;
};

}  // namespace qz::fight
