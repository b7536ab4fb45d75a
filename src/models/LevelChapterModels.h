#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/Model.h"

namespace qz {

class LevelModels;

// The dungeon's chapters, one per row of `level_chapter`: their levels, chests and the server's
// progress. The load also fills LevelModels with the levels of every chapter the server lists.
class LevelChapterModels : public Model<LevelChapterModels> {
public:
    static constexpr const char* kService = "INSTANCE.getInstanceInfo";

    // --- the model class ---------------------------------------------------------------------------
    using Model<LevelChapterModels>::setup;
    static StoreRef<LevelChapterModels> setup();
    static std::vector<std::string> attributeNames();
    static bool comparator(const LevelChapterModels& a, const LevelChapterModels& b);

    // INSTANCE.getInstanceInfo: the chapters from the tables with the reply's progress, the level
    // records of the listed chapters, then one "refresh" on the class. An error reply changes
    // nothing and raises "load_error"; a bad reply is a qz::Error before anything changes.
    static void load();
    static List getNormalChapter();
    static List getEliteChapter();
    static List getChaptersByPlate(const Json& plate);
    static Ptr getNextAttack();
    static Ptr getEliteChapterToShow();

    // --- a chapter ---------------------------------------------------------------------------------
    bool can_attack() const;
    int stars() const;
    Json getAwards() const;
    bool canGetAward() const;
    std::vector<std::shared_ptr<LevelModels>> getLevels() const;
    Ptr getPrev() const;
    Ptr getNext() const;
    std::shared_ptr<LevelModels> getNextAttackLevel() const;
    void getInstanceAward(const Json& chestId);
    // Applies one chapter entry of the reply: the chapter's level records made afresh with the
    // entry's progress, its status and opened chests; saved.
    void loadInstance(const Json& entry);

    void ctor(const Json& fields) override;
};

}  // namespace qz
