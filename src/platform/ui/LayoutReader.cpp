/*
 * Turns a JSON layout document into a node tree and a TimelineManager that holds its outlets and
 * sequences. readNodeGraphFromFile() resets the shared lists and calls readDocument(), which
 * checks the header, has buildNode() make the tree, then reads the sequences, whose tracks find
 * nodes by the names the tree registered. A SubDocument node leads from buildNode() back into
 * readDocument(), so nested documents share managers_, roots_ and openFiles_. Problems go through
 * fail(), which throws LayoutError or, when a problem list is set, records the message and
 * returns, so the code after it must cope with partial results.
 */
#include "platform/ui/LayoutReader.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/FileUtils.h"
#include "platform/JsonReader.h"
#include "platform/scene/Label.h"
#include "platform/scene/Layer.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/Scale9Sprite.h"
#include "platform/scene/ScrollView.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LabelBMFont.h"
#include "platform/ui/LayoutError.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuItem.h"
#include "platform/ui/SubDocumentNode.h"

namespace platform {

namespace {

// A kind listed here also needs an entry in kKindProperties, which is read with at() and would
// throw without one, and a branch in makeNode(), which otherwise makes a plain Node. SubDocument
// is the exception to the second rule, as buildNode() handles it itself.
const std::set<std::string> kKinds = {"Node",         "Layer",    "LayerColor",    "Sprite",
                                      "Scale9Sprite", "Label",    "LabelBMFont",   "ScrollView",
                                      "Menu",         "MenuItem", "ControlButton", "SubDocument"};

// Accepted on each kind. A new name also needs a place in commonOrder and a line in applyCommon(),
// or it passes the name check and is then silently ignored.
const std::set<std::string> kCommonProperties = {"name",  "tag",      "position", "anchor",  "ignoreAnchor", "size",
                                                 "scale", "rotation", "visible",  "opacity", "color",        "z"};

// What a kind accepts besides the common properties. A new name also has to be added to kindOrder
// in propertyOrder() and handled in applyKind(); without either it is accepted but has no effect.
// The SubDocument file is the one entry that buildNode() consumes directly.
const std::map<std::string, std::set<std::string>> kKindProperties = {
    {"Node", {}},
    {"Layer", {}},
    {"LayerColor", {}},
    {"Sprite", {"file"}},
    {"Scale9Sprite", {"file", "insets"}},
    {"Label", {"text", "font", "fontSize", "dimensions", "hAlign", "vAlign", "textColor"}},
    {"LabelBMFont", {"text", "fntFile"}},
    {"ScrollView", {"viewSize", "direction", "contentSize", "bounce"}},
    {"Menu", {"enabled"}},
    {"MenuItem", {"enabled"}},
    {"ControlButton", {"titles", "titleColors", "titleFonts", "background", "insets", "preferredSize", "enabled"}},
    {"SubDocument", {"file"}},
};

// A property added here needs its value check in checkTrackValue(), which lets names it does not
// know pass.
const std::set<std::string> kTrackProperties = {"position", "scale", "rotation", "opacity", "color", "visible"};
const std::set<std::string> kEasings = {"linear", "in", "out", "inout", "backin", "backout", "sineout", "instant"};

// Throws even when problems are being collected; buildNode() and readSequences() catch the error,
// add the node or sequence to the message and hand it to fail(). Being noreturn lets
// value-returning helpers such as stateNamed() end in a call to it.
[[noreturn]] void bad(const std::string& what) {
    throw LayoutError(what);
}

double number(const Json& v, const std::string& key) {
    if (!v.is_number()) bad(key + ": expected a number");
    return v.get<double>();
}

int integer(const Json& v, const std::string& key) {
    // A number written as 3.0 is parsed as floating point and is refused here, even though its
    // value is whole.
    if (!v.is_number_integer()) bad(key + ": expected a whole number");
    const auto n = v.get<std::int64_t>();
    // The bound is tested on the 64-bit value, before the cast, so the result fits a 32-bit int.
    if (n < -1000000000 || n > 1000000000) bad(key + ": out of range");
    return static_cast<int>(n);
}

// The result refers into the JSON value, so it is valid only while the document is alive and
// unchanged; callers that keep the text copy it.
const std::string& text(const Json& v, const std::string& key) {
    if (!v.is_string()) bad(key + ": expected a text");
    return v.get_ref<const std::string&>();
}

bool flag(const Json& v, const std::string& key) {
    if (!v.is_boolean()) bad(key + ": expected true or false");
    return v.get<bool>();
}

std::vector<double> numbers(const Json& v, const std::string& key, std::size_t count) {
    // The count must match exactly, so callers may index the result without further checks.
    if (!v.is_array() || v.size() != count) bad(key + ": expected " + std::to_string(count) + " numbers");
    std::vector<double> out;
    for (const Json& e : v) out.push_back(number(e, key));
    return out;
}

Vec2 vec2(const Json& v, const std::string& key) {
    const auto n = numbers(v, key, 2);
    return {n[0], n[1]};
}

Size size(const Json& v, const std::string& key) {
    const auto n = numbers(v, key, 2);
    // Zero is allowed, for example [0, 40].
    if (n[0] < 0 || n[1] < 0) bad(key + ": sizes are not negative");
    return {n[0], n[1]};
}

std::uint8_t channel(const Json& v, const std::string& key) {
    // The range is checked before narrowing, so 256 is an error instead of wrapping to 0.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
        bad(key + ": expected a whole number 0 to 255");
    }
    return static_cast<std::uint8_t>(v.get<std::int64_t>());
}

Color3B color3(const Json& v, const std::string& key) {
    if (!v.is_array() || v.size() != 3) bad(key + ": expected [r, g, b]");
    return {channel(v[0], key), channel(v[1], key), channel(v[2], key)};
}

// Alpha is optional and defaults to opaque: [255, 0, 0] becomes (255, 0, 0, 255).
Color4B color4(const Json& v, const std::string& key) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) bad(key + ": expected [r, g, b] or [r, g, b, a]");
    return {channel(v[0], key), channel(v[1], key), channel(v[2], key),
            v.size() == 4 ? channel(v[3], key) : static_cast<std::uint8_t>(255)};
}

ControlState stateNamed(const std::string& name, const std::string& key) {
    if (name == "normal") return ControlState::Normal;
    if (name == "highlighted") return ControlState::Highlighted;
    if (name == "disabled") return ControlState::Disabled;
    if (name == "selected") return ControlState::Selected;
    bad(key + ": unknown state \"" + name + "\" (normal, highlighted, disabled, selected)");
}

// Called for its exceptions alone: the converted values are thrown away and the keyframe keeps the
// raw JSON. A scale may be one number or a pair, as in applyCommon().
void checkTrackValue(const std::string& property, const Json& v) {
    if (property == "position") vec2(v, "value");
    if (property == "scale" && !v.is_number()) vec2(v, "value");
    if (property == "rotation") number(v, "value");
    if (property == "opacity") channel(v, "value");
    if (property == "color") color3(v, "value");
    if (property == "visible") flag(v, "value");
}

NodePtr makeNode(const std::string& kind, const Json& props) {
    // Tested first because the image of a nine-slice is taken at creation; the later branch makes
    // an empty one. A file that is not a text throws from here, and buildNode() then falls back to
    // the empty form when problems are being collected.
    if (kind == "Scale9Sprite" && props.contains("file")) return Scale9Sprite::create(text(props["file"], "file"));
    if (kind == "Layer") return Layer::create();
    if (kind == "LayerColor") return LayerColor::create();
    if (kind == "Sprite") return Sprite::create();
    if (kind == "Scale9Sprite") return Scale9Sprite::create();
    if (kind == "Label") return Label::create();
    if (kind == "LabelBMFont") return LabelBMFont::create();
    if (kind == "ScrollView") return ScrollView::create();
    if (kind == "Menu") return Menu::create();
    if (kind == "MenuItem") return MenuItem::create();
    if (kind == "ControlButton") return ControlButton::create();
    // Reached for the kind "Node", and for any kind that has no branch above.
    return Node::create();
}

// Handles one key per call, so the order of these tests does not matter; the order in which
// properties take effect comes from propertyOrder().
void applyCommon(Node& node, const std::string& key, const Json& v) {
    if (key == "name") node.setName(text(v, key));
    if (key == "tag") node.setTag(integer(v, key));
    if (key == "position") node.setPosition(vec2(v, key));
    if (key == "anchor") node.setAnchorPoint(vec2(v, key));
    if (key == "ignoreAnchor") node.ignoreAnchorPointForPosition(flag(v, key));
    if (key == "size") node.setContentSize(size(v, key));
    if (key == "scale") {
        // One number scales both axes alike, while a pair such as [2, 0.5] doubles the width and
        // halves the height.
        if (v.is_number()) {
            node.setScale(v.get<double>());
        } else {
            const Vec2 s = vec2(v, key);
            node.setScale(s.x, s.y);
        }
    }
    if (key == "rotation") node.setRotation(number(v, key));
    if (key == "visible") node.setVisible(flag(v, key));
    if (key == "opacity") node.setOpacity(channel(v, key));
    if (key == "color") node.setColor(color3(v, key));
    if (key == "z") node.setLocalZOrder(integer(v, key));
}

// The casts rely on the node having been made by makeNode() for this same kind; passing a kind
// that does not match the node would be undefined behaviour.
void applyKind(Node& node, const std::string& kind, const std::string& key, const Json& v) {
    if (kind == "Sprite" && key == "file") {
        static_cast<Sprite&>(node).setTexture(text(v, key));
    } else if (kind == "Scale9Sprite") {
        // The image is taken at creation (makeNode); only the insets can change afterwards.
        if (key == "insets") {
            const auto n = numbers(v, key, 4);
            static_cast<Scale9Sprite&>(node).setCapInsets(Rect(n[0], n[1], n[2], n[3]));
        }
    } else if (kind == "Label" || kind == "LabelBMFont") {
        // LabelBMFont derives from Label, so both share this branch. Which keys can arrive for
        // which of the two is settled by kKindProperties: "fntFile" reaches only the bitmap one,
        // "font" only the plain one.
        auto& label = static_cast<Label&>(node);
        if (key == "text") label.setString(text(v, key));
        if (key == "fntFile") label.setBMFontFilePath(text(v, key));
        if (key == "font") label.setSystemFontName(text(v, key));
        if (key == "fontSize") {
            const double n = number(v, key);
            if (n <= 0) bad(key + ": must be above 0");
            label.setSystemFontSize(n);
        }
        if (key == "dimensions") {
            const Size d = size(v, key);
            label.setDimensions(d.width, d.height);
        }
        if (key == "hAlign") {
            const std::string& a = text(v, key);
            if (a == "left")
                label.setHorizontalAlignment(TextHAlignment::Left);
            else if (a == "center")
                label.setHorizontalAlignment(TextHAlignment::Center);
            else if (a == "right")
                label.setHorizontalAlignment(TextHAlignment::Right);
            else
                bad(key + ": left, center or right");
        }
        if (key == "vAlign") {
            const std::string& a = text(v, key);
            if (a == "top")
                label.setVerticalAlignment(TextVAlignment::Top);
            else if (a == "center")
                label.setVerticalAlignment(TextVAlignment::Center);
            else if (a == "bottom")
                label.setVerticalAlignment(TextVAlignment::Bottom);
            else
                bad(key + ": top, center or bottom");
        }
        if (key == "textColor") label.setTextColor(color4(v, key));
    } else if (kind == "ScrollView") {
        auto& view = static_cast<ScrollView&>(node);
        if (key == "viewSize") view.setViewSize(size(v, key));
        if (key == "contentSize") view.setContentSize(size(v, key));
        if (key == "bounce") view.setBounceable(flag(v, key));
        if (key == "direction") {
            const std::string& d = text(v, key);
            if (d == "none")
                view.setDirection(ScrollView::Direction::None);
            else if (d == "horizontal")
                view.setDirection(ScrollView::Direction::Horizontal);
            else if (d == "vertical")
                view.setDirection(ScrollView::Direction::Vertical);
            else if (d == "both")
                view.setDirection(ScrollView::Direction::Both);
            else
                bad(key + ": none, horizontal, vertical or both");
        }
    } else if (kind == "Menu" && key == "enabled") {
        static_cast<Menu&>(node).setEnabled(flag(v, key));
    } else if (kind == "MenuItem" && key == "enabled") {
        static_cast<MenuItem&>(node).setEnabled(flag(v, key));
    } else if (kind == "ControlButton") {
        auto& button = static_cast<ControlButton&>(node);
        // Calls the given setter for each entry of a record such as {"normal": "Play", "disabled":
        // "Wait"}. An unknown state name or a bad value throws part way through, and the entries
        // handled before it stay applied.
        auto perState = [&](auto set) {
            if (!v.is_object()) bad(key + ": expected a record of states");
            for (const auto& [state, value] : v.items()) set(stateNamed(state, key), value);
        };
        if (key == "titles") perState([&](ControlState s, const Json& e) { button.setTitleForState(text(e, key), s); });
        if (key == "titleColors") {
            perState([&](ControlState s, const Json& e) { button.setTitleColorForState(color3(e, key), s); });
        }
        if (key == "titleFonts") {
            perState([&](ControlState s, const Json& e) { button.setTitleBMFontForState(text(e, key), s); });
        }
        // One image is the normal state's; a record gives each state its own.
        if (key == "background") {
            if (v.is_string()) {
                button.setBackgroundForState(text(v, key), ControlState::Normal);
            } else if (!v.is_object()) {
                bad(key + ": expected an image or a record of states");
            } else {
                perState([&](ControlState s, const Json& e) { button.setBackgroundForState(text(e, key), s); });
            }
        }
        // The insets of every background the button has.
        if (key == "insets") {
            // Works on sprites that already exist, so it depends on propertyOrder() placing
            // "background" before "insets". Setting a background afterwards would replace the
            // sprite with one that has default insets.
            const auto n = numbers(v, key, 4);
            bool any = false;
            for (ControlState s :
                 {ControlState::Normal, ControlState::Highlighted, ControlState::Disabled, ControlState::Selected}) {
                // Returns the state's own background without falling back to the normal one, so
                // states without an image are skipped.
                if (const auto& background = button.getBackgroundForState(s)) {
                    background->setCapInsets(Rect(n[0], n[1], n[2], n[3]));
                    any = true;
                }
            }
            if (!any) bad(key + ": needs a background");
        }
        if (key == "preferredSize") button.setPreferredSize(size(v, key));
        if (key == "enabled") button.setEnabled(flag(v, key));
    }
}

// Kind properties go first (a sprite's file sets its size), then the common ones in a fixed
// order that does not depend on the record's key order.
std::vector<std::string> propertyOrder(const std::string& kind, const Json& props) {
    // Two orders matter for ControlButton: "background" comes before "insets", which needs the
    // sprites, and "enabled" comes last.
    static const std::vector<std::string> kindOrder = {
        "file",       "background", "insets",      "text",       "fntFile",       "font",        "fontSize",
        "dimensions", "hAlign",     "vAlign",      "textColor",  "viewSize",      "contentSize", "direction",
        "bounce",     "titles",     "titleColors", "titleFonts", "preferredSize", "enabled"};
    // As these follow the kind's properties, an explicit "size" replaces the size that an image or
    // text has just given the node.
    static const std::vector<std::string> commonOrder = {"name",         "tag",      "size",  "anchor",
                                                         "ignoreAnchor", "position", "scale", "rotation",
                                                         "visible",      "opacity",  "color", "z"};
    // For a Sprite with the keys z, size and file, in whatever order they are written, the result
    // is file, size, z.
    std::vector<std::string> out;
    const auto& allowed = kKindProperties.at(kind);
    for (const auto& k : kindOrder) {
        // Names that the kind does not accept were already reported by buildNode(); leaving them
        // out here keeps them from being applied.
        if (allowed.count(k) && props.contains(k)) out.push_back(k);
    }
    for (const auto& k : commonOrder) {
        if (props.contains(k)) out.push_back(k);
    }
    return out;
}

// Names a child in the path shown in error messages: its outlet, else its id, else its kind and
// position, else the position alone. A third child of kind Sprite with no names gives "Sprite[2]",
// so its path reads "root/Sprite[2]". It runs before the child is validated, which is why each
// type is tested first.
std::string segmentOf(const Json& child, std::size_t index) {
    if (child.is_object()) {
        for (const char* key : {"outlet", "id"}) {
            auto it = child.find(key);
            if (it != child.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
                return it->get<std::string>();
            }
        }
        auto kind = child.find("kind");
        if (kind != child.end() && kind->is_string())
            return kind->get<std::string>() + "[" + std::to_string(index) + "]";
    }
    return "[" + std::to_string(index) + "]";
}

}  // namespace

// Returns only when a problem list is set, so a caller must follow it with a return, a continue or
// a usable fallback instead of counting on the throw.
void LayoutReader::fail(const std::string& message) {
    if (problems_) {
        problems_->push_back(message);
        return;
    }
    throw LayoutError(message);
}

std::vector<NodePtr> LayoutReader::getNodesWithAnimationManagers() const {
    std::vector<NodePtr> nodes;
    // Positions match managers_, because readDocument() appends to both lists together. A root
    // that can no longer be locked stays in the result as null, which keeps the positions aligned.
    for (const NodeHandle& h : roots_) nodes.push_back(h.lock());
    return nodes;
}

NodePtr LayoutReader::readNodeGraphFromFile(const std::string& file) {
    roots_.clear();
    managers_.clear();
    // A read that ended in an exception skipped its pop_back(), so paths may be left over; without
    // this, the next read could take a file for one that embeds itself.
    openFiles_.clear();
    return readDocument(file, 0);
}

// Returns null when the file or its header cannot be used, and in that case nothing has been added
// to managers_ or roots_. Past that point a node is returned, if need be an empty one.
NodePtr LayoutReader::readDocument(const std::string& file, int depth) {
    const FileUtils& files = FileUtils::shared();
    const std::string full = files.fullPathForFilename(file);
    if (full.empty()) {
        fail(file + ": layout document not found");
        return nullptr;
    }
    // Compares resolved paths, so two spellings that resolve to the same path match. The list
    // holds just the documents being built at this moment: A embedding B embedding A is refused,
    // while A embedding B twice side by side is fine.
    if (std::find(openFiles_.begin(), openFiles_.end(), full) != openFiles_.end()) {
        fail(file + ": the layout document embeds itself");
        return nullptr;
    }
    std::string bytes;
    try {
        bytes = files.getStringFromFile(full);
    } catch (const std::exception& e) {
        fail(file + ": " + e.what());
        return nullptr;
    }
    std::string why;
    const Json doc = JsonReader::parse(bytes, file, &why);
    if (doc.is_discarded() || !doc.is_object()) {
        fail(file + ": not a layout document (expected a JSON record of format \"" + kFormat + "\")" +
             (why.empty() ? "" : ": " + why));
        return nullptr;
    }
    auto format = doc.find("format");
    if (format == doc.end() || *format != kFormat) {
        fail(file + ": not a layout document (format is not \"" + std::string(kFormat) + "\")");
        return nullptr;
    }
    auto version = doc.find("version");
    if (version == doc.end() || *version != kVersion) {
        fail(file + ": unsupported layout version (expected " + std::to_string(kVersion) + ")");
        return nullptr;
    }
    for (const auto& [key, value] : doc.items()) {
        (void)value;
        static const std::set<std::string> keys = {"format", "version", "controller", "root", "sequences", "autoPlay"};
        // Reported without giving up on the document, so one pass can collect several problems.
        if (!keys.count(key)) fail(file + ": unknown field \"" + key + "\"");
    }
    auto controller = doc.find("controller");
    if (controller == doc.end() || !controller->is_string()) {
        fail(file + ": \"controller\" must be a text");
        return nullptr;
    }
    auto rootJson = doc.find("root");
    if (rootJson == doc.end() || !rootJson->is_object()) {
        fail(file + ": \"root\" must be a node record");
        return nullptr;
    }

    Document d;
    d.file = file;
    d.manager = std::make_shared<TimelineManager>(controller->get<std::string>(), file);
    // The document comes before the ones it embeds.
    const std::size_t slot = managers_.size();
    // Both entries are reserved before the tree is built, since embedded documents append their
    // own during buildNode(). If A embeds B, managers_ becomes [A, B] and A's root is stored
    // through slot 0, an index that stays right when the vectors grow.
    managers_.push_back(d.manager);
    roots_.emplace_back();

    openFiles_.push_back(full);
    NodePtr root = buildNode(*rootJson, d, "root", depth);
    openFiles_.pop_back();
    // Happens when problems are being collected and the root record is unusable. The empty node
    // gives the manager a root, so the sequences can still be checked.
    if (!root) root = Node::create();
    d.manager->setRootNode(root);
    roots_[slot] = root;

    // Sequences are read after the tree, because tracks look up nodes in d.targets and default to
    // the manager's root, and before autoPlay, which has to name a sequence already added.
    if (auto seq = doc.find("sequences"); seq != doc.end()) readSequences(*seq, d);
    if (auto autoPlay = doc.find("autoPlay"); autoPlay != doc.end()) {
        if (!autoPlay->is_string() || !d.manager->hasSequence(autoPlay->get<std::string>())) {
            fail(file + ": \"autoPlay\" names no sequence of the document");
        } else {
            d.manager->setAutoPlaySequenceName(autoPlay->get<std::string>());
            // When problems are being collected the name is stored but nothing is started.
            if (!problems_) d.manager->runAnimationsForSequenceNamed(autoPlay->get<std::string>());
        }
    }
    return root;
}

// Builds one node and, by recursion, its children. Null means that no node could be made, for
// example because of an unknown kind; a bad property or name is reported and the node is kept
// without it. `path` serves the messages, which begin like "menu.json: node root/Sprite[2]".
NodePtr LayoutReader::buildNode(const Json& j, Document& doc, const std::string& path, int depth) {
    const std::string where = doc.file + ": node " + path;
    if (!j.is_object()) {
        fail(where + ": expected a node record");
        return nullptr;
    }
    // The depth carries on through embedded documents: a SubDocument at depth 3 has its document's
    // root at depth 4.
    if (depth > kMaxDepth) {
        fail(where + ": nested too deeply");
        return nullptr;
    }
    auto kindIt = j.find("kind");
    if (kindIt == j.end() || !kindIt->is_string()) {
        fail(where + ": \"kind\" must be a text");
        return nullptr;
    }
    const std::string kind = kindIt->get<std::string>();
    if (!kKinds.count(kind)) {
        fail(where + ": unknown kind \"" + kind + "\"");
        return nullptr;
    }
    for (const auto& [key, value] : j.items()) {
        (void)value;
        static const std::set<std::string> keys = {"kind", "outlet", "id", "properties", "children"};
        if (!keys.count(key)) fail(where + ": unknown field \"" + key + "\"");
    }

    static const Json kNoProperties = Json::object();
    auto propsIt = j.find("properties");
    // Binds to the JSON in place without a copy; the empty record is static so that the reference
    // outlives this statement.
    const Json& props = propsIt == j.end() ? kNoProperties : *propsIt;
    if (!props.is_object()) {
        fail(where + ": \"properties\" must be a record");
        return nullptr;
    }
    const auto& allowed = kKindProperties.at(kind);
    for (const auto& [key, value] : props.items()) {
        (void)value;
        if (!kCommonProperties.count(key) && !allowed.count(key)) {
            fail(where + ": unknown property \"" + key + "\" for " + kind);
        }
    }

    NodePtr node;
    if (kind == "SubDocument") {
        auto fileIt = props.find("file");
        if (fileIt == props.end() || !fileIt->is_string() || fileIt->get_ref<const std::string&>().empty()) {
            fail(where + ": a SubDocument needs its \"file\"");
            return nullptr;
        }
        // The children are reported and then skipped by the kind test further down; the embedded
        // document is still read.
        if (j.contains("children")) fail(where + ": a SubDocument has no children of its own");
        const std::string subFile = fileIt->get<std::string>();
        NodePtr subRoot;
        std::string controllerName;
        // Looked up here as well as in readDocument(), so that the message names the node that
        // asks for the file.
        if (FileUtils::shared().fullPathForFilename(subFile).empty()) {
            fail(where + ": missing sub-document \"" + subFile + "\"");
        } else {
            // If the sub-document gets past its header checks, its manager lands at this index,
            // ahead of those for documents nested inside it. If it fails earlier, that call
            // appends nothing, and the size test below leaves the controller name empty.
            const std::size_t index = managers_.size();
            try {
                subRoot = readDocument(subFile, depth + 1);
            } catch (const LayoutError& e) {
                // Each level of embedding puts its own node in front, so the final message reads
                // as a chain from the outer document down to the fault. Messages collected in a
                // problem list do not pass through here and carry just their own file and node.
                throw LayoutError(where + ": in sub-document: " + e.what());
            }
            if (index < managers_.size()) controllerName = managers_[index]->getDocumentControllerName();
        }
        // The wrapper is made even when the sub-document failed. The common properties, outlet and
        // id of this record apply to the wrapper, not to the embedded root.
        auto sub = SubDocumentNode::create(subFile, controllerName);
        if (subRoot) sub->addChild(subRoot);
        node = sub;
    } else {
        try {
            node = makeNode(kind, props);
        } catch (const LayoutError& e) {
            fail(where + ": " + e.what());
            // Reached only when problems are being collected, as fail() throws otherwise. With no
            // properties the file is not looked at, so the node is made without an image and its
            // other properties can still be checked.
            node = makeNode(kind, kNoProperties);
        }
    }

    for (const std::string& key : propertyOrder(kind, props)) {
        // Each property has its own try, so one bad value does not keep the rest from being
        // applied and checked.
        try {
            if (kCommonProperties.count(key)) {
                applyCommon(*node, key, props[key]);
            } else {
                applyKind(*node, kind, key, props[key]);
            }
        } catch (const std::exception& e) {
            // Catching std::exception also gives errors thrown by a setter the node's path, and
            // turns them into LayoutError when fail() throws.
            fail(where + ": " + e.what());
        }
    }

    // The outlet goes first so that a node may use one name for both: with outlet and id "title",
    // the id finds the name already among the outlets and is not called a duplicate.
    for (const char* key : {"outlet", "id"}) {
        auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
            fail(where + ": \"" + key + "\" must be a text that is not empty");
            continue;
        }
        const std::string name = it->get<std::string>();
        if (std::string(key) == "outlet") {
            if (doc.outlets.count(name)) {
                fail(where + ": duplicate outlet \"" + name + "\"");
                continue;
            }
            doc.outlets[name] = true;
            doc.manager->addOutlet(name, node);
        } else if (doc.targets.count(name) && doc.outlets.count(name) == 0) {
            fail(where + ": duplicate id \"" + name + "\"");
            continue;
        }
        // Outlets and ids share this map, which readSequences() uses to resolve track targets.
        // emplace() does nothing when the name is present, so the first node registered under a
        // name stays its target.
        doc.targets.emplace(name, node);
    }

    if (auto children = j.find("children"); children != j.end() && kind != "SubDocument") {
        if (!children->is_array()) {
            fail(where + ": \"children\" must be a list");
        } else {
            for (std::size_t i = 0; i < children->size(); ++i) {
                const Json& c = (*children)[i];
                NodePtr child = buildNode(c, doc, path + "/" + segmentOf(c, i), depth + 1);
                // A child that could not be built is left out, and its siblings are still built
                // and added in the order of the list.
                if (child) node->addChild(child);
            }
        }
    }
    return node;
}

// Each sequence is built in a local and handed to the manager only when all of it is valid. Inside
// the try, faults go through bad(), so the first one ends that sequence, is reported once with its
// name and drops it; with a problem list, reading goes on with the next.
void LayoutReader::readSequences(const Json& list, Document& doc) {
    if (!list.is_array()) {
        fail(doc.file + ": \"sequences\" must be a list");
        return;
    }
    std::set<std::string> names;
    for (const Json& s : list) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
            fail(doc.file + ": a sequence needs a \"name\"");
            continue;
        }
        TimelineManager::Sequence seq;
        seq.name = s["name"].get<std::string>();
        const std::string where = doc.file + ": sequence \"" + seq.name + "\"";
        // The name is taken before the content is checked, so a second sequence of the same name
        // is a duplicate even if the first was dropped.
        if (!names.insert(seq.name).second) {
            fail(where + ": duplicate sequence");
            continue;
        }
        try {
            if (s.contains("duration")) seq.duration = number(s["duration"], "duration");
            for (const auto& [key, value] : s.items()) {
                (void)value;
                if (key != "name" && key != "duration" && key != "tracks" && key != "callbacks") {
                    bad("unknown field \"" + key + "\"");
                }
            }
            if (s.contains("tracks")) {
                if (!s["tracks"].is_array()) bad("\"tracks\" must be a list");
                for (const Json& t : s["tracks"]) {
                    if (!t.is_object()) bad("a track must be a record");
                    TimelineManager::Track track;
                    const std::string target = t.contains("node") ? text(t["node"], "node") : "";
                    // A track with no "node", or an empty one, animates the document's root, which
                    // readDocument() has set by now.
                    if (target.empty()) {
                        track.target = doc.manager->getRootNode();
                    } else {
                        // Only names from this document are found. An embedded document registers
                        // its nodes in a Document of its own, so a track can reach its SubDocument
                        // wrapper but not the nodes inside.
                        auto it = doc.targets.find(target);
                        if (it == doc.targets.end()) bad("track of unknown node \"" + target + "\"");
                        track.target = it->second;
                    }
                    track.property = t.contains("property") ? text(t["property"], "property") : "";
                    if (!kTrackProperties.count(track.property)) {
                        bad("unknown track property \"" + track.property + "\"");
                    }
                    if (!t.contains("keyframes") || !t["keyframes"].is_array() || t["keyframes"].empty()) {
                        bad("a track needs its \"keyframes\"");
                    }
                    double last = 0;
                    for (const Json& k : t["keyframes"]) {
                        if (!k.is_object()) bad("a keyframe must be a record");
                        TimelineManager::Keyframe key;
                        key.time = k.contains("time") ? number(k["time"], "time") : 0;
                        // Equal times are accepted, falling ones are not: 0, 0.5, 0.5 passes and
                        // 0, 0.5, 0.4 fails. A missing time counts as 0, so it is refused once an
                        // earlier keyframe lies above 0.
                        if (key.time < 0 || key.time < last) bad("keyframe times must not go back");
                        last = key.time;
                        if (!k.contains("value")) bad("a keyframe needs its \"value\"");
                        checkTrackValue(track.property, k["value"]);
                        key.value = k["value"];
                        if (k.contains("easing")) key.easing = text(k["easing"], "easing");
                        // Runs when "easing" is absent too, so the default in Keyframe has to be
                        // one of kEasings.
                        if (!kEasings.count(key.easing)) bad("unknown easing \"" + key.easing + "\"");
                        if (k.contains("rate")) key.rate = number(k["rate"], "rate");
                        track.keyframes.push_back(std::move(key));
                    }
                    seq.tracks.push_back(std::move(track));
                }
            }
            if (s.contains("callbacks")) {
                if (!s["callbacks"].is_array()) bad("\"callbacks\" must be a list");
                for (const Json& c : s["callbacks"]) {
                    if (!c.is_object()) bad("a callback must be a record");
                    TimelineManager::CallbackKey key;
                    key.time = c.contains("time") ? number(c["time"], "time") : 0;
                    // Unlike keyframes, callbacks may be listed in any order of time.
                    if (key.time < 0) bad("callback times are not negative");
                    const std::string name = c.contains("name") ? text(c["name"], "name") : "";
                    if (name.empty()) bad("a callback needs its \"name\"");
                    // A callback "onDone" is stored as "1:onDone".
                    key.name = "1:" + name;  // aimed at the document root
                    seq.callbacks.push_back(std::move(key));
                }
            }
        } catch (const LayoutError& e) {
            fail(where + ": " + e.what());
            continue;
        }
        doc.manager->addSequence(std::move(seq));
    }
}

}  // namespace platform
