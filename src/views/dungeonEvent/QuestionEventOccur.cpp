/*
 * Runs a quiz through three stages: Opening, Answering and Result. start() collects the questions,
 * then showNext(), answer() and onAnswer() form a loop: a tap sends the choice, the reply is
 * scored, and a timer brings the next question until none is left. buyAll() leaves that loop early
 * by paying, and both routes end in showResult(). Replies and timers can arrive after the stage
 * has changed, so the stage is checked again on arrival. `index_` counts questions from 1, and
 * `right_` and `prize_` gather the score and the winnings.
 */
#include "views/dungeonEvent/QuestionEventOccur.h"

#include <cmath>

#include "data/Common.h"
#include "data/TableMetaHelper.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "platform/actions/Actions.h"
#include "platform/scene/Label.h"
#include "platform/ui/ControlButton.h"
#include "views/common/Article.h"
#include "views/common/CardHead.h"
#include "views/common/helper.h"
#include "views/popups/PropsMiss.h"

namespace qz {

namespace {

constexpr const char* kRightColour = "169,255,6";
constexpr const char* kWrongColour = "255,52,52";

}  // namespace

QuestionEventOccur::QuestionEventOccur(const Json& options) : ViewStatic(options) {
    loadCCB(kLayout);
    if (const auto row = TableMetaHelper::getRow("mercenary", kFigure)) {
        if (auto head = getNode<CardHead>("head")) {
            head->loadInfo(*row);
            head->hideLv();
        }
    }
    // The bonus stays null when its row or item cannot be read, and both icons that would show it
    // are then left unfilled.
    if (const auto reward = eventReward(record().value("rewardId", Json())))
        if (const auto item = firstItem(*reward)) bonus_ = *item;
    if (!bonus_.is_null()) loadArticle("award_l", bonus_);
    playIconVfx("effect");
    if (auto small = getNode<Article>("award_s")) small->hideName();
    setHandler("start_btn", [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).start(); });
    setHandler("quit_btn", [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).quit(); });
}

void QuestionEventOccur::start() {
    // A second press would append the questions again and reset a running score.
    if (stage_ != Stage::Opening) return;
    stage_ = Stage::Answering;
    runAnimation("Answer");
    setHandler("tap_1", [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).answer(1); });
    setHandler("tap_2", [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).answer(2); });
    setHandler("get_all_btn",
               [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).buyAll(); });
    setHandler("close_btn",
               [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).confirmQuit(); });
    index_ = 0;
    right_ = 0;
    prize_.clear();
    // buyAll() uses the same setting and the same fallback of 0, so the price shown is the price
    // asked.
    setText("money", numberText(configNumber("INSTANCE_QUESTION_MONEY").value_or(0)));
    const Json list = record().value("questionList", Json::array());
    for (const Json& entry : list.is_array() ? list : Json::array()) {
        const Json id = entry.is_object() ? entry.value("id", Json()) : Json();
        const auto row = TableMetaHelper::getRow("event_question", id);
        // Skipped questions do not count anywhere: five listed with one missing make a quiz of
        // four, in the progress text and in the final rate.
        if (!row) {
            printLog("EVENT", "event_question %s not found: skipped", id.dump());
            continue;
        }
        questions_.push_back(*row);
    }
    if (!bonus_.is_null()) loadArticle("award_s", bonus_);
    // With no usable question this goes straight to the result, with 0 of 0.
    showNext();
}

void QuestionEventOccur::setTapsEnabled(bool enabled) {
    for (const char* outlet : {"tap_1", "tap_2"})
        if (auto button = getNode<platform::ControlButton>(outlet)) button->setEnabled(enabled);
}

void QuestionEventOccur::showNext() {
    // The timer that led here has fired, so its id is dropped before showResult() could try to
    // cancel it.
    pendingNext_ = 0;
    if (stage_ != Stage::Answering) return;
    // The screen place, 1 or 2, of the row's first answer; answer() needs it to translate a tap
    // back.
    firstPosition_ = random(1, 2);
    setTapsEnabled(true);
    ++index_;
    const int count = static_cast<int>(questions_.size());
    // With three questions the fourth call gets here with index_ 4 and ends the quiz. showResult()
    // turns the taps off again.
    if (index_ > count) {
        showResult(prize_, right_, count);
        return;
    }
    const Json& row = questions_[static_cast<std::size_t>(index_ - 1)];
    const std::string question = row.value("question", Json("")).is_string() ? row["question"].get<std::string>() : "";
    if (auto label = getNode<platform::Label>("question"))
        display::setStringWithAutoLineBreak(*label, format("%d、%s（%d/%d）", index_, question, index_, count),
                                            kQuestionWidth);
    // The row holds its answers as "A#B". A missing one leaves its label blank, and entries after
    // the second are ignored.
    const auto answers =
        common::splitList(row.value("answer", Json("")).is_string() ? row["answer"].get<std::string>() : "", "#");
    const std::string first = answers.empty() ? "" : answers[0];
    const std::string second = answers.size() < 2 ? "" : answers[1];
    const auto show = [&](const char* outlet, const std::string& text) {
        if (auto label = getNode<platform::Label>(outlet))
            display::setStringWithAutoLineBreak(*label, text, kAnswerWidth);
    };
    // With firstPosition_ 2, "A#B" puts B in answer_1 and A in answer_2.
    show("answer_1", firstPosition_ == 1 ? first : second);
    show("answer_2", firstPosition_ == 1 ? second : first);
}

void QuestionEventOccur::answer(int shownPosition) {
    // The index test protects the row access below. waiting_ covers only the time until the reply;
    // in the pause before the next question the disabled buttons hold the taps back.
    if (stage_ != Stage::Answering || waiting_ || index_ < 1 || index_ > static_cast<int>(questions_.size())) return;
    setTapsEnabled(false);
    waiting_ = true;
    const Json& row = questions_[static_cast<std::size_t>(index_ - 1)];
    // The server judges by the answer's place in the row, not on the screen.
    const int correct = shownPosition == firstPosition_ ? 1 : 2;
    const std::weak_ptr<QuestionEventOccur> weak = std::static_pointer_cast<QuestionEventOccur>(shared_from_this());
    triggerEvent(2, TableMetaHelper::numberOf(row.value("id", Json())).value_or(0), correct, [weak](const Json& reply) {
        if (const auto self = weak.lock()) self->onAnswer(reply);
    });
}

void QuestionEventOccur::floatText(const std::string& text, double below, const char* colour) {
    auto label = helper::newLabel(text, 22, {0, 0}, colour);
    const auto centre = getCenter();
    // The y axis points up, so a larger `below` starts the text lower. It then rises by 100,
    // fades, and removes itself after 1.5 s, so labels do not pile up.
    label->setPosition(centre.x, centre.y - below);
    addChild(label, 50);
    label->runAction(platform::Sequence::create(
        {platform::MoveBy::create(0.5, {0, 100}), platform::FadeOut::create(1), platform::RemoveSelf::create()}));
}

void QuestionEventOccur::onAnswer(const Json& reply) {
    waiting_ = false;
    // The answer set may have been bought while this reply was on its way; it must not change the
    // score or schedule another question then.
    if (stage_ != Stage::Answering) return;
    const auto award = reply.find("award");
    // A string under "award", even an empty one, means the answer was right; a missing or
    // different value means wrong.
    if (award != reply.end() && award->is_string()) {
        // Awards are joined into one reward string, "x" and "y" becoming "x#y", so that
        // showResult() can parse them in one go.
        if (!prize_.empty()) prize_ += "#";
        prize_ += award->get<std::string>();
        floatText("回答正确！", 100, kRightColour);
        Json items = Json::array();
        try {
            // This parse feeds only the floating texts: if it fails, the answer still counts as
            // right and prize_ keeps the award.
            items = common::parseRewardItems(*award);
        } catch (const Error& e) {
            printLog("ERR", "quiz award not shown: %s", std::string(e.what()));
        }
        int k = 0;
        for (const Json& item : items.is_array() ? items : Json::array()) {
            // Counting from 1 puts the first item at 122, under the headline at 100, the second at
            // 144, and so on.
            ++k;
            floatText("获得 " + item.value("name", Json("")).get<std::string>() + " x" +
                          numberText(item.value("count", Json(0)).get<double>()),
                      100 + 22.0 * k, kRightColour);
        }
        ++right_;
        const int count = static_cast<int>(questions_.size());
        if (auto bar = getNode("bar"); bar && count > 0) {
            const auto back = getNode("bar_bg");
            bar->setVisible(true);
            // Measured on the background because the bar's own width changes with each right
            // answer. Two right out of five on a background of 400 give 160.
            const double width = back ? back->getContentSize().width : bar->getContentSize().width;
            bar->setContentSize({width * right_ / count, bar->getContentSize().height});
        }
        setText("rate_sp", format("%d/%d", right_, count));
    } else {
        floatText("回答错误！", 100, kWrongColour);
        // One wrong answer rules out the bonus, which the result shows only for a full score, so
        // its icon is locked and greyed.
        setShown("lock", true);
        if (auto small = getNode("award_s")) small->setGrey(true);
    }
    // A timer of the app: the window may be gone when it fires.
    const std::weak_ptr<QuestionEventOccur> weak = std::static_pointer_cast<QuestionEventOccur>(shared_from_this());
    // The id is kept so that showResult() can cancel the step.
    pendingNext_ = platform::Scheduler::shared().scheduleOnce(
        [weak](double) {
            // A window that still exists but has left its parent does not go on either.
            if (const auto self = weak.lock(); self && self->getParent()) self->showNext();
        },
        kNextDelay);
}

void QuestionEventOccur::buyAll() {
    if (stage_ != Stage::Answering) return;
    const std::weak_ptr<QuestionEventOccur> weak = std::static_pointer_cast<QuestionEventOccur>(shared_from_this());
    PropsMiss::gold(configNumber("INSTANCE_QUESTION_MONEY").value_or(0), [weak] {
        const auto self = weak.lock();
        // The last question's timer can end the quiz while the gold check or the request is under
        // way, so the stage is tested after each wait.
        if (!self || self->stage_ != Stage::Answering) return;
        // The id is -1 instead of a question's own, and the award that comes back is shown in
        // place of what prize_ had gathered.
        self->triggerEvent(2, -1, 0, [weak](const Json& reply) {
            const auto me = weak.lock();
            if (!me || me->stage_ != Stage::Answering) return;
            // Passed both as right answers and as total, so a bought set shows as a full score.
            const int count = static_cast<int>(me->questions_.size());
            me->showResult(reply.value("award", Json("")).is_string() ? reply["award"].get<std::string>() : "", count,
                           count);
        });
    });
}

void QuestionEventOccur::showResult(const std::string& prize, int right, int count) {
    // Set first: from here on, late replies, further taps and showNext() find the wrong stage and
    // return.
    stage_ = Stage::Result;
    // A bought answer set overrides a next question still pending.
    if (pendingNext_) platform::Scheduler::shared().unschedule(pendingNext_);
    pendingNext_ = 0;
    setTapsEnabled(false);
    setHandler("confirm_btn", [](BaseClass& self, platform::Node&) { static_cast<QuestionEventOccur&>(self).quit(); });
    runAnimation("Award");
    Json items = Json::array();
    try {
        items = common::parseRewardItems(Json(prize));
    } catch (const Error& e) {
        printLog("ERR", "quiz prize not shown: %s", std::string(e.what()));
    }
    double coins = 0;
    for (const Json& item : items.is_array() ? items : Json::array()) {
        // Coins are added up for one text, 100 and 50 showing as 150, while any other item goes to
        // the single "award" icon.
        if (item.value("key", Json()) == Json("coin")) {
            coins += item.value("count", Json(0)).get<double>();
        } else {
            loadArticle("award", item);
        }
    }
    setText("silver", numberText(coins));
    // Without the test for 0, an empty quiz would count as a full score.
    const bool full = count > 0 && right == count;
    setShown("tip", full);
    setShown("award", full);
    // Rounded down, so 2 of 3 gives 66% and 100% appears only when no answer was missed.
    const int rate = count > 0 ? static_cast<int>(std::floor(100.0 * right / count)) : 0;
    setText("rate", format("%d%%", rate));
}

}  // namespace qz
