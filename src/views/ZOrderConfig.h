#pragma once

namespace qz {

// The layer orders of everything placed directly on the running scene. The tutorial relies on
// them: anything above Main other than CloudEffect and Bulletin counts as an open screen.
struct ZOrderConfig {
    static constexpr int Main = 0;
    static constexpr int Create = 6;
    static constexpr int Mask = 11;
    static constexpr int RoleUpBox = 16;
    static constexpr int Tipsbox = 21;
    static constexpr int LoadingView = 26;
    static constexpr int MarkView = 31;
    static constexpr int RookieView = 36;
    static constexpr int StoryView = 41;
    static constexpr int ShieldLayer = 46;
    static constexpr int Bulletin = 51;
    static constexpr int CloudEffect = 56;
    static constexpr int NetOffDialog = 61;
    static constexpr int OtherLoginDialog = 66;
    static constexpr int NoticeDialog = 71;
};

}  // namespace qz
