/*
 * Drives layout documents, buttons and menus in a running scene with scripted touches and a
 * virtual clock. The fixture starts a scene and puts a private folder on the search path, so a
 * test can write a document there and read it back by its relative name. Reading gives a node tree
 * plus one animation manager for each document in it, through which tests reach outlets, sequences
 * and callbacks. The director, the search paths and the texture cache are shared by the process,
 * so what a test changes in them is reset or taken out at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Texture.h"
#include "platform/scene/TextureCache.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LabelBMFont.h"
#include "platform/ui/LayoutError.h"
#include "platform/ui/LayoutReader.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SubDocumentNode.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// A running scene on the virtual clock, and a folder for documents made by the test.
struct LayoutTest : testsupport::ClientTest {
    // The shared director is reset before it gets this test's clock and scene, and one frame of
    // 1/60 s passes before a test body starts adding nodes and touching them.
    LayoutTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        dir =
            std::filesystem::temp_directory_path() / ("qz_layout_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "ccb");
        // The paths are saved before the folder is added, so that the destructor can put back
        // exactly the earlier list.
        searchPaths = FileUtils::shared().getSearchPaths();
        FileUtils::shared().addSearchPath(dir.string(), true);
    }
    ~LayoutTest() override {
        director.reset();
        FileUtils::shared().setSearchPaths(searchPaths);
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& content) {
        // The stream is a temporary, so the file is flushed and closed when the statement ends and
        // can be read at once.
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    // A document around one root node.
    static std::string doc(const std::string& controller, const std::string& root, const std::string& extra = "") {
        // `root` and `extra` go in as raw JSON, and `extra` lands just before the closing brace,
        // so it has to begin with its own comma, as the `sequences` text of Track.ccbi does.
        return R"({"format": "qz-layout", "version": 1, "controller": ")" + controller + R"(", "root": )" + root +
               extra + "}";
    }
    // An empty result means that the document was read. A LayoutError becomes its text, while an
    // exception of another type passes through and fails the test.
    std::string errorOf(const std::string& file) {
        try {
            LayoutReader().readNodeGraphFromFile(file);
        } catch (const LayoutError& e) {
            return e.what();
        }
        return "";
    }

    Director& director = Director::shared();
    ScenePtr scene = Scene::create();
    TouchInjector touch;
    std::filesystem::path dir;
    std::vector<std::string> searchPaths;
};

TEST_F(LayoutTest, LayoutReaderGivesDocumentsInOrderWithTheirOutletsAndEmbeddedDocuments) {
    LayoutReader reader;
    NodePtr root = reader.readNodeGraphFromFile("ccb/views/DialogView.ccbi");
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->kindName(), "Layer");

    // The two lists run in parallel: index 0 is the outer document with its root, index 1 the
    // embedded title document with its own.
    const auto& managers = reader.getAnimationManagers();
    const auto roots = reader.getNodesWithAnimationManagers();
    ASSERT_EQ(managers.size(), 2u);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(managers[0]->getDocumentControllerName(), "DialogView");
    EXPECT_EQ(managers[1]->getDocumentControllerName(), "PopupTitle");
    EXPECT_EQ(roots[0], root);

    const std::vector<std::string> names = {"panel",  "bg",          "content",    "num_label",
                                            "btn_ok", "btn_cancel",  "btn_blank",  "btn_other",
                                            "txt",    "confirm_btn", "cancel_btn", "menu_close"};
    EXPECT_EQ(managers[0]->getDocumentOutletNames(), names);
    // The nodes stand in the order of the names above, so 3 is num_label, 4 is btn_ok and 11 is
    // menu_close.
    const auto nodes = managers[0]->getDocumentOutletNodes();
    ASSERT_EQ(nodes.size(), names.size());
    EXPECT_STREQ(nodes[3]->kindName(), "LabelBMFont");
    EXPECT_EQ(std::static_pointer_cast<Label>(nodes[3])->getBMFontFilePath(), "res/font/number_font.fnt");
    EXPECT_STREQ(nodes[4]->kindName(), "ControlButton");
    EXPECT_STREQ(nodes[11]->kindName(), "MenuItem");

    // The embedded document sits under its SubDocument node, already built.
    const std::vector<std::string> titleOutlets = {"title_icon", "title_text"};
    EXPECT_EQ(managers[1]->getDocumentOutletNames(), titleOutlets);
    Node* sub = roots[1]->getParent();
    ASSERT_TRUE(sub);
    auto* subDoc = dynamic_cast<SubDocumentNode*>(sub);
    ASSERT_TRUE(subDoc);
    EXPECT_EQ(subDoc->getControllerName(), "PopupTitle");
    EXPECT_EQ(subDoc->getFile(), "ccb/views/common/PopupTitle.ccbi");
    EXPECT_TRUE(nodes[0]->isAncestorOf(sub));
}

TEST_F(LayoutTest, LayoutReaderRefusesBadDocumentsNamingFileAndNode) {
    // The length 7 is given because the bytes contain a zero, at which a string built from the
    // pointer alone would end after four bytes.
    write("ccb/Binary.ccbi", std::string("\x89\x43\x43\x42\x00\x01\xff", 7));
    write("ccb/Text.ccbi", "not json at all");
    write("ccb/Other.ccbi", R"({"format": "something-else", "version": 1})");
    // A message places a fault by a path of outlet names from the root, so the child with outlet
    // "w" appears as root/w.
    write("ccb/Kind.ccbi", doc("Kind", R"({"kind": "Node", "children": [{"kind": "Widget", "outlet": "w"}]})"));
    write("ccb/Dup.ccbi",
          doc("Dup",
              R"({"kind": "Node", "children": [{"kind": "Node", "outlet": "a"}, {"kind": "Label", "outlet": "a"}]})"));
    write("ccb/Missing.ccbi", doc("Missing", R"({"kind": "Node", "children": [{"kind": "SubDocument", "outlet": "m",
                            "properties": {"file": "ccb/Nowhere.ccbi"}}]})"));
    write("ccb/Prop.ccbi",
          doc("Prop", R"({"kind": "Label", "outlet": "l", "properties": {"textColor": [300, 0, 0]}})"));
    write("ccb/Typo.ccbi", doc("Typo", R"({"kind": "Label", "outlet": "l", "properties": {"txt": "a"}})"));
    // The file names itself as its sub-document. The reader has to notice this and throw, since
    // following the reference would never end.
    write("ccb/Self.ccbi",
          doc("Self",
              R"({"kind": "Node", "children": [{"kind": "SubDocument", "properties": {"file": "ccb/Self.ccbi"}}]})"));
    write("ccb/State.ccbi",
          doc("State", R"({"kind": "ControlButton", "properties": {"background": {"pressed": "a.png"}}})"));
    write("ccb/Image.ccbi", doc("Image", R"({"kind": "ControlButton", "properties": {"background": {"normal": 7}}})"));
    write("ccb/Track.ccbi", doc("Track", R"({"kind": "Node"})", R"(, "sequences": [{"name": "one", "tracks": [
                            {"node": "ghost", "property": "position", "keyframes": [{"time": 0, "value": [0, 0]}]}]}])"));

    struct Case {
        const char* file;
        std::vector<std::string> parts;
    };
    // Each row lists texts that must all occur in the message, in whatever order, starting with
    // the file's own name. Absent.ccbi is the one file that is not written above.
    const std::vector<Case> cases = {
        {"ccb/Binary.ccbi", {"ccb/Binary.ccbi", "not a layout document"}},
        {"ccb/Text.ccbi", {"ccb/Text.ccbi", "not a layout document"}},
        {"ccb/Other.ccbi", {"ccb/Other.ccbi", "format"}},
        {"ccb/Kind.ccbi", {"ccb/Kind.ccbi", "node root/w", "unknown kind \"Widget\""}},
        {"ccb/Dup.ccbi", {"ccb/Dup.ccbi", "node root/a", "duplicate outlet \"a\""}},
        {"ccb/Missing.ccbi", {"ccb/Missing.ccbi", "node root/m", "missing sub-document \"ccb/Nowhere.ccbi\""}},
        {"ccb/Prop.ccbi", {"ccb/Prop.ccbi", "node root", "textColor"}},
        {"ccb/Typo.ccbi", {"ccb/Typo.ccbi", "unknown property \"txt\""}},
        {"ccb/Self.ccbi", {"ccb/Self.ccbi", "embeds itself"}},
        {"ccb/State.ccbi", {"ccb/State.ccbi", "background", "unknown state \"pressed\""}},
        {"ccb/Image.ccbi", {"ccb/Image.ccbi", "background", "expected a text"}},
        {"ccb/Track.ccbi", {"ccb/Track.ccbi", "sequence \"one\"", "\"ghost\""}},
        {"ccb/Absent.ccbi", {"ccb/Absent.ccbi", "not found"}},
    };
    for (const Case& c : cases) {
        const std::string message = errorOf(c.file);
        ASSERT_FALSE(message.empty()) << c.file;
        for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

TEST_F(LayoutTest, LayoutTimelineRunsTracksAndKeyframeCallbacksOnTheClock) {
    LayoutReader reader;
    NodePtr root = reader.readNodeGraphFromFile("ccb/views/DialogView.ccbi");
    scene->addChild(root);
    auto manager = reader.getAnimationManagers().front();
    NodePtr panel = manager->getDocumentOutletNodes().front();
    int shown = 0;
    manager->setCallFunc("1:shown", [&] { ++shown; });

    EXPECT_FALSE(manager->runAnimationsForSequenceNamed("nope"));
    ASSERT_TRUE(manager->runAnimationsForSequenceNamed("one"));
    EXPECT_EQ(manager->getRunningSequenceName(), "one");
    // The numbers checked fit a steady rise of 640 a second: 0.25 s gives 160, and by 0.55 s the
    // panel has reached 320 and holds there.
    clock.advance(0.25, 1.0 / 60);
    EXPECT_NEAR(panel->getPositionY(), 160, 1e-6);
    EXPECT_EQ(shown, 0);
    clock.advance(0.3, 1.0 / 60);
    EXPECT_NEAR(panel->getPositionY(), 320, 1e-6);
    EXPECT_EQ(panel->getOpacity(), 255);
    EXPECT_EQ(shown, 1);

    // A new run starts over; a second sequence stops the first one's actions.
    manager->runAnimationsForSequenceNamed("one");
    clock.advance(0.1, 1.0 / 60);
    manager->runAnimationsForSequenceNamed("Default");
    clock.advance(0.5, 1.0 / 60);
    EXPECT_NEAR(panel->getScale(), 1, 1e-6);
    EXPECT_NEAR(panel->getPositionY(), 64, 1e-6);  // stopped where "one" was at 0.1 s
    EXPECT_EQ(shown, 1);
}

TEST_F(LayoutTest, LayoutAutoPlaySequenceStartsOnRead) {
    FileUtils::shared().addSearchPath("tests/data");
    LayoutReader reader;
    NodePtr root = reader.readNodeGraphFromFile("ccb/Chain.ccbi");
    scene->addChild(root);
    // The running name is already set although the test starts no sequence. The movement then
    // comes with the clock and has the first child at y -20 after 1 s.
    EXPECT_EQ(reader.getAnimationManagers().front()->getRunningSequenceName(), "Default");
    clock.advance(1.0, 1.0 / 60);
    EXPECT_NEAR(root->getChildren().front()->getPositionY(), -20, 1e-6);
}

TEST_F(LayoutTest, ControlButtonTouchUpInsideOnlyWhenEnabledAndReleasedOnIt) {
    auto button = ControlButton::create();
    button->setPreferredSize({100, 50});
    button->setPosition(200, 200);  // anchor at the centre: 150..250 by 175..225
    scene->addChild(button);
    int taps = 0;
    button->setTouchUpInsideHandler([&](ControlButton&) { ++taps; });

    touch.tap({200, 200});
    EXPECT_EQ(taps, 1);
    touch.tap({10, 10});
    EXPECT_EQ(taps, 1);

    // Dragging off takes the highlight away while the touch is still down, and the release at
    // (400, 400) then lies outside the button, so no tap is reported.
    touch.down({200, 200});
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getState(), ControlState::Highlighted);
    touch.move({400, 400});
    EXPECT_FALSE(button->isHighlighted());
    touch.up();
    EXPECT_EQ(taps, 1);

    button->setEnabled(false);
    EXPECT_EQ(button->getState(), ControlState::Disabled);
    touch.tap({200, 200});
    EXPECT_EQ(taps, 1);
    // Enabled again first, so that being hidden is the one thing left that can stop the tap.
    button->setEnabled(true);
    button->setVisible(false);
    touch.tap({200, 200});
    EXPECT_EQ(taps, 1);
}

TEST_F(LayoutTest, ControlButtonTitlesFallBackToTheNormalStateAndShowTheCurrentOne) {
    auto button = ControlButton::create();
    button->setTitleForState("OK", ControlState::Normal);
    button->setTitleColorForState({1, 2, 3}, ControlState::Normal);
    button->setTitleBMFontForState("a.fnt", ControlState::Normal);
    // For Disabled the test sets just the colour. Each attribute falls back on its own, so the
    // disabled title keeps the normal text "OK" and the font a.fnt but has the colour 9, 9, 9.
    button->setTitleColorForState({9, 9, 9}, ControlState::Disabled);
    EXPECT_EQ(button->getTitleForState(ControlState::Disabled), "OK");
    EXPECT_EQ(button->getTitleBMFontForState(ControlState::Highlighted), "a.fnt");
    EXPECT_EQ(button->getTitleColorForState(ControlState::Highlighted), (Color3B{1, 2, 3}));
    EXPECT_EQ(button->getTitleLabel()->getColor(), (Color3B{1, 2, 3}));
    button->setEnabled(false);
    EXPECT_EQ(button->getTitleLabel()->getColor(), (Color3B{9, 9, 9}));
    EXPECT_EQ(button->getTitleLabel()->getString(), "OK");
    EXPECT_EQ(button->getTitleLabel()->getBMFontFilePath(), "a.fnt");
}

// The document gives the states their backgrounds; the button shows the current state's, or the
// normal one where the state has none.
TEST_F(LayoutTest, ControlButtonShowsTheBackgroundOfItsState) {
    const std::vector<std::string> images = {"ui/b_normal.png", "ui/b_pressed.png", "ui/b_selected.png"};
    // Registering 16 by 16 textures under these keys lets the document refer to images that the
    // test never writes to disk. The cache is shared, hence the removal at the end of the test.
    for (const auto& image : images) TextureCache::shared().addTexture(image, 16, 16);
    write("ccb/Looks.ccbi", doc("Looks", R"({"kind": "ControlButton", "outlet": "b", "properties": {
        "background": {"normal": "ui/b_normal.png", "highlighted": "ui/b_pressed.png", "selected": "ui/b_selected.png"},
        "insets": [2, 3, 4, 5], "preferredSize": [100, 50], "position": [200, 200]}})"));
    auto button = std::dynamic_pointer_cast<ControlButton>(LayoutReader().readNodeGraphFromFile("ccb/Looks.ccbi"));
    ASSERT_TRUE(button);
    scene->addChild(button);
    // Unlike the titles, the getter for backgrounds does not fall back: Disabled has none of its
    // own and gives null. The fallback to the normal image shows up in what is displayed.
    EXPECT_EQ(button->getBackgroundForState(ControlState::Disabled), nullptr);
    for (ControlState state : {ControlState::Normal, ControlState::Highlighted, ControlState::Selected}) {
        const auto& background = button->getBackgroundForState(state);
        ASSERT_TRUE(background);
        EXPECT_EQ(background->getCapInsets(), Rect(2, 3, 4, 5));
        EXPECT_EQ(background->getContentSize(), Size(100, 50));
    }
    // The one shown is the only one visible.
    auto shown = [&] {
        std::string image;
        for (const auto& child : button->getChildren()) {
            auto* background = dynamic_cast<Scale9Sprite*>(child.get());
            if (!background || !background->isVisible()) continue;
            EXPECT_TRUE(image.empty()) << "two backgrounds shown";
            image = background->getSpriteFrame()->getTexture()->key();
            EXPECT_EQ(child, button->getBackground());
        }
        return image;
    };

    struct Step {
        std::function<void()> act;
        std::string image;
    };
    // The steps build on each other, so their order matters: the selection made in the sixth row
    // still holds in the rows after it. They also give the precedence: pressing a selected button
    // shows the pressed image, and disabling it hides the selected one.
    const std::vector<Step> steps = {
        {[] {}, "ui/b_normal.png"},
        {[&] {
             touch.down({200, 200});
         },
         "ui/b_pressed.png"},
        {[&] {
             touch.move({400, 400});
         },
         "ui/b_normal.png"},
        {[&] {
             touch.move({210, 200});
         },
         "ui/b_pressed.png"},
        {[&] { touch.up(); }, "ui/b_normal.png"},
        {[&] { button->setSelected(true); }, "ui/b_selected.png"},
        {[&] {
             touch.down({200, 200});
         },
         "ui/b_pressed.png"},
        {[&] { touch.up(); }, "ui/b_selected.png"},
        {[&] { button->setEnabled(false); }, "ui/b_normal.png"},  // no disabled image of its own
        {[&] { button->setBackgroundForState("ui/b_pressed.png", ControlState::Disabled); }, "ui/b_pressed.png"},
        {[&] { button->setEnabled(true); }, "ui/b_selected.png"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(shown(), steps[i].image) << "step " << i;
    }
    for (const auto& image : images) TextureCache::shared().removeTextureForKey(image);
}

TEST_F(LayoutTest, MenuActivatesTheEnabledItemUnderTheTouch) {
    auto menu = Menu::create();
    scene->addChild(menu);
    std::vector<std::string> hits;
    // `name` is captured by value because the parameter is gone once the helper returns, while
    // `hits` is captured by reference so that all items add to the same list.
    auto item = [&](const std::string& name, double x) {
        auto i = MenuItem::create([&hits, name](MenuItem&) { hits.push_back(name); });
        i->setContentSize({40, 40});
        i->setPosition(x, 100);
        menu->addChild(i);
        return i;
    };
    auto a = item("a", 100);
    auto b = item("b", 200);
    touch.tap({100, 100});
    touch.tap({200, 100});
    touch.tap({300, 100});
    b->setEnabled(false);
    touch.tap({200, 100});
    // Pressing selects the item at once, before any release, and the selection is gone again after
    // the touch has ended elsewhere.
    touch.down({100, 100});
    EXPECT_TRUE(a->isSelected());
    touch.move({200, 100});  // released on another item: nothing
    touch.up();
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(hits, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LayoutTest, BitmapLabelKeepsItsFontFileAndKind) {
    auto label = LabelBMFont::create("123", "res/font/number_font.fnt");
    EXPECT_STREQ(label->kindName(), "LabelBMFont");
    EXPECT_EQ(label->getBMFontFilePath(), "res/font/number_font.fnt");
    EXPECT_EQ(label->getString(), "123");
    EXPECT_NE(dynamic_cast<Label*>(label.get()), nullptr);
}

}  // namespace
