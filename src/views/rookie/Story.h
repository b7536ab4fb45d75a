#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/BaseClass.h"
#include "lib/Events.h"
#include "views/rookie/StoryMarks.h"

namespace qz {

class StoryView;

// The story dialogues of a dungeon fight: on entering the level (kind 1, target the level id),
// before a wave (kind 2, that wave's team id) and after the last wave (kind 3, its team id). Each
// is shown once per role; the read marks of every role on the device live under "StoryChapter".
// One object, the class's own: its listeners are the hooks the dungeon fight raises on the app
// bus, bound only for the kinds that have something unread.
class Story : public BaseClass, public Events {
    QZ_CLASS(Story, BaseClass)

    static constexpr const char* kReaderKey = "StoryChapter";

    static Story& shared();

    // Reads the marks and, unless the role has read everything, builds the unread passages and
    // listens to the hooks of the kinds they hold.
    static void load();
    // Stops listening and forgets the marks and passages.
    static void unload();
    // The view goes, the passage list goes, the mark is stored.
    static void onDialogFinish(int kind, long long target, StoryView* view);
    static void onFinish();
    // Appends the target to the current role's marks and stores every record (flushed at once).
    static void mark(int kind, long long target);
    // The current role's marks; `all` when its record is "#". Fills readerRecords.
    static StoryMarks::Record read();
    // Clears the stored marks of every role.
    static void discardMark();

    // kind -> target -> completed `dialogue` rows.
    using Passages = std::map<int, std::map<long long, std::vector<Json>>>;

    // --- state --------------------------------------------------------------------------------------
    StoryMarks::Records readerRecords;
    StoryMarks::Record readChapters;
    Passages passages;
    int wave = 1;

private:
    Story();
    void listen();
    static Json complete(Json row);
    // Shows the passages of that kind and target; `done` runs after the view has finished.
    bool showPassages(int kind, long long target, std::function<void()> done, std::function<void()> onExit = {});
    bool finished_ = false;
};

}  // namespace qz
