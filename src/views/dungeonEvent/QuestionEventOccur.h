#pragma once

#include <string>
#include <vector>

#include "platform/Scheduler.h"
#include "views/ViewStatic.h"
#include "views/dungeonEvent/EventOccur.h"

namespace qz {

// The quiz: questions of two answers each, judged by the server; the prizes of the right answers
// gather, and every answer right adds the full-marks bonus. All answers can be bought at once.
class QuestionEventOccur : public ViewStatic<QuestionEventOccur, EventOccur> {
    QZ_CLASS(QuestionEventOccur, EventOccur)

    static constexpr const char* kLayout = "ccb/views/dungeonEvent/QuestionEventOccur.ccbi";
    static constexpr int kFigure = 180142;
    static constexpr double kNextDelay = 1;
    static constexpr double kQuestionWidth = 600;
    static constexpr double kAnswerWidth = 150;

    enum class Stage { Opening, Answering, Result };

    explicit QuestionEventOccur(const Json& options = Json::object());

    void start();
    // A tap on "tap_1" or "tap_2".
    void answer(int shownPosition);
    void buyAll();

    Stage stage() const { return stage_; }
    int index() const { return index_; }
    int rightAnswers() const { return right_; }
    const std::string& prizeText() const { return prize_; }
    // Where the current question's first answer stands on the screen (1 or 2).
    int firstPosition() const { return firstPosition_; }

private:
    void showNext();
    void onAnswer(const Json& reply);
    void showResult(const std::string& prize, int right, int count);
    void floatText(const std::string& text, double below, const char* colour);
    void setTapsEnabled(bool enabled);

    Stage stage_ = Stage::Opening;
    std::vector<Json> questions_;
    int index_ = 0;
    int right_ = 0;
    int firstPosition_ = 1;
    bool waiting_ = false;
    std::string prize_;
    Json bonus_;
    platform::ScheduleId pendingNext_ = 0;
};

}  // namespace qz
