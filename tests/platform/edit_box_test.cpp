/*
 * Drives an edit box with simulated taps, keystrokes and SDL events, and checks its text, its
 * label, its events and what a frame draws. The fixture puts one box in a running scene of the
 * shared director, and the box's handler appends each event name to a list. A test acts through
 * the touch and text injectors, or through SDL input, then empties the list with take() and
 * compares the names in order. The focus decides where typed text goes, so a tap or an explicit
 * attach has to come before any typing.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/EditBox.h"
#include "platform/scene/NullRenderer.h"
#include "platform/sdl/SdlInput.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/TextInputInjector.h"
#include "platform/touch/TouchInjector.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// What a frame clipped to and wrote.
class Recorder : public NullRenderer {
public:
    // Notes the call and passes it on to the base class, so recording leaves the renderer's own
    // handling in place.
    void pushClip(const Rect& rect) override {
        clips.push_back(rect);
        NullRenderer::pushClip(rect);
    }
    void drawText(const DrawText& text) override {
        texts.push_back(text.text);
        NullRenderer::drawText(text);
    }
    std::vector<Rect> clips;
    std::vector<std::string> texts;
};

// A 200 x 40 box centred on (300, 200), with the placeholder "请输入礼品码".
struct EditBoxTest : testsupport::ClientTest {
    // The members are already built when this body runs. The scene is running and one frame has
    // passed before the box joins it.
    EditBoxTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        box->setPosition(300, 200);
        box->setPlaceHolder("请输入礼品码");
        box->setFontSize(20);
        box->setFontColor({74, 48, 37});
        // The handler keeps a pointer to the fixture, so it may run only while the fixture lives.
        box->setEventHandler([this](EditBox&, EditBoxEvent e) { events.push_back(editBoxEventName(e)); });
        scene->addChild(box);
    }
    // The director is shared by the whole process, so it is reset at both ends and no scene
    // carries over into the next test. The members are still alive here, so a handler called
    // during the reset would still find the event list.
    ~EditBoxTest() override { director.reset(); }

    // Hands over the events seen so far and leaves the list empty, so each comparison covers only
    // what happened since the previous one.
    std::vector<std::string> take() { return std::exchange(events, {}); }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    std::shared_ptr<EditBox> box = EditBox::create({200, 40});
    TouchInjector touch;
    TextInputInjector keys;
    std::vector<std::string> events;
};

TEST_F(EditBoxTest, ATapFocusesTypingEditsAndReturnEnds) {
    EXPECT_FALSE(keys.insertText("x"));  // nothing has the focus
    EXPECT_EQ(box->getLabel()->getString(), "请输入礼品码");
    touch.tap({300, 200});
    EXPECT_TRUE(box->isEditing());
    EXPECT_EQ(EditBox::focused(), box);

    EXPECT_TRUE(keys.insertText("礼品AB"));
    EXPECT_EQ(box->getText(), "礼品AB");
    EXPECT_EQ(box->getLabel()->getString(), "礼品AB");
    EXPECT_EQ(box->getLabel()->getTextColor(), (Color4B{74, 48, 37, 255}));
    keys.deleteBackward();
    keys.deleteBackward();
    keys.deleteBackward();  // the whole CJK character
    EXPECT_EQ(box->getText(), "礼");
    keys.deleteBackward();
    keys.deleteBackward();  // nothing left: no change
    EXPECT_EQ(box->getLabel()->getString(), "请输入礼品码");
    EXPECT_TRUE(keys.pressReturn());
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(keys.insertText("x"));
    // One "changed" for the insertion and one for each deletion that removed something: 1 + 4. The
    // fifth deletion and the two refused insertions add none.
    EXPECT_EQ(take(), (std::vector<std::string>{"began", "changed", "changed", "changed", "changed", "changed", "ended",
                                                "return"}));
}

TEST_F(EditBoxTest, TextIsCleanedCutToTheMaximumAndClippedToTheBox) {
    box->attachWithIME();
    box->setMaxLength(4);
    struct Case {
        std::string typed, text;
    };
    // The cases build on each other, since the box keeps its text between them. After "ab" only
    // two places are left, so of the three replacement characters the second case yields, two fit.
    const Case cases[] = {
        {"a\x01\nb\x7F", "ab"},              // control characters dropped
        {"\xff\xe7\xa4", "ab\uFFFD\uFFFD"},  // each byte that is not UTF-8 becomes U+FFFD
        {"礼品", "ab\uFFFD\uFFFD"},          // full: nothing more fits
    };
    for (const Case& c : cases) {
        keys.insertText(c.typed);
        EXPECT_EQ(box->getText(), c.text);
    }
    // The third case altered nothing, so it sent no "changed".
    EXPECT_EQ(take(), (std::vector<std::string>{"began", "changed", "changed"}));
    // The maximum counts characters, not bytes: the four that stay take 3 + 3 + 1 + 1 = 8 bytes in
    // UTF-8.
    box->setText("礼品ABCDEF");
    EXPECT_EQ(box->getText(), "礼品AB");

    auto recorder = std::make_unique<Recorder>();
    // The director takes ownership on the next line, so this plain pointer is valid only while the
    // director keeps that renderer.
    Recorder* seen = recorder.get();
    director.setRenderer(std::move(recorder));
    clock.advance(1.0 / 60);
    ASSERT_EQ(seen->clips.size(), 1u);
    // The position is the centre of the box: 300 - 200 / 2 = 200 and 200 - 40 / 2 = 180.
    EXPECT_EQ(seen->clips[0], Rect(200, 180, 200, 40));
    EXPECT_EQ(seen->texts, (std::vector<std::string>{"礼品AB"}));
}

TEST_F(EditBoxTest, ATapOutsideEndsEditingAndStillReachesWhatItLandsOn) {
    auto other = EditBox::create({100, 40});
    other->setPosition(600, 200);
    scene->addChild(other);
    int behind = 0;
    auto listener = EventListenerTouchOneByOne::create();
    // Returning false leaves the touch unclaimed; the listener only counts what gets through to
    // the scene.
    listener->onTouchBegan = [&](Touch&, Event&) {
        ++behind;
        return false;
    };
    director.eventDispatcher().addEventListenerWithSceneGraphPriority(listener, scene.get());

    touch.tap({300, 200});
    touch.tap({50, 50});
    EXPECT_FALSE(box->isEditing());
    // One, not two: the tap on the box itself did not get through, the one outside did.
    EXPECT_EQ(behind, 1);
    EXPECT_EQ(take(), (std::vector<std::string>{"began", "ended"}));
    touch.tap({300, 200});
    touch.tap({600, 200});  // the focus moves to the other box
    EXPECT_EQ(EditBox::focused(), other);
    // Only the first box has a handler, so these are its own events: it got the focus and lost it
    // to the other.
    EXPECT_EQ(take(), (std::vector<std::string>{"began", "ended"}));
    other->removeFromParent();
    EXPECT_EQ(EditBox::focused(), nullptr);
}

TEST_F(EditBoxTest, SdlInputForwardsTextBackspaceAndReturnWhileABoxHasTheFocus) {
    SdlInput input(director.eventDispatcher(), [](Size& design, Size& window) {
        design = {960, 640};
        window = {960, 640};
    });
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 300;
    // SDL counts y down from the top of the window, the scene up from the bottom. With design and
    // window both 640 high, 440 in the window is 200 in the scene.
    e.button.y = 640 - 200;
    input.handle(e);
    // The event is reused, so the release has the same button and position as the press.
    e.type = SDL_MOUSEBUTTONUP;
    input.handle(e);
    ASSERT_TRUE(box->isEditing());
    EXPECT_TRUE(SDL_IsTextInputActive());

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "礼品AB");
    input.handle(text);
    EXPECT_EQ(box->getText(), "礼品AB");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_BACKSPACE;
    input.handle(key);
    EXPECT_EQ(box->getText(), "礼品A");
    key.key.keysym.sym = SDLK_RETURN;
    input.handle(key);
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(SDL_IsTextInputActive());
    // The same text again, now without a focused box: it must be ignored.
    input.handle(text);
    EXPECT_EQ(box->getText(), "礼品A");
    EXPECT_EQ(take(), (std::vector<std::string>{"began", "changed", "changed", "ended", "return"}));
}

}  // namespace
