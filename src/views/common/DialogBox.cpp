/*
 * Builds a speech bubble and wraps its text without cutting a colour run in two. wrapDialogue
 * takes the text line by line: markLine swaps the colour tags for empty markers so that they don't
 * count as characters, wrapLine inserts the breaks, and the tags are then put back in order. The
 * constructor lays out the name, an optional icon and the wrapped text, then makes the bubble
 * taller if the text needs it. moveBy and fadeOut are the exits, and both report through the
 * callback after the move.
 */
#include "views/common/DialogBox.h"

#include <optional>
#include <utility>
#include <vector>

#include "lib/Display.h"
#include "platform/Utf8.h"
#include "platform/actions/CallFunc.h"
#include "platform/actions/EaseIn.h"
#include "platform/actions/FadeOut.h"
#include "platform/actions/MoveBy.h"
#include "platform/actions/Sequence.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scale9Sprite.h"
#include "views/common/TreasureBox.h"
#include "views/common/WidgetArt.h"
#include "views/common/helper.h"

namespace qz {

namespace {

constexpr const char* kOpen = "<color value=";
constexpr const char* kClose = "</color>";

// One character of a marked line: a UTF-8 character, or a marker (empty text) where a colour run
// begins or ends.
using Chars = std::vector<std::string>;

bool isMarker(const std::string& c) {
    return c.empty();
}

void appendChars(Chars& out, const std::string& text) {
    // Cut by the byte range of each decoded character, so a character of several bytes stays one
    // entry.
    for (const auto& cp : platform::decodeUtf8(text)) out.push_back(text.substr(cp.begin, cp.end - cp.begin));
}

// The line with each colour run as marker, text, marker; `tags` gets each run's opening tag.
Chars markLine(const std::string& line, std::vector<std::string>& tags) {
    Chars out;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::size_t at = line.find(kOpen, i);
        const std::size_t tagEnd = at == std::string::npos ? at : line.find('>', at);
        const std::size_t end = tagEnd == std::string::npos ? tagEnd : line.find(kClose, tagEnd);
        // The opening tag, its '>' and the closing tag must all be on this line. If one is
        // missing, the rest of the line, tag included, is kept as plain characters and gets no
        // marker.
        if (end == std::string::npos) break;  // no whole run from here: literal text
        appendChars(out, line.substr(i, at - i));
        // The tag is kept word for word. For ab, a run cd, then e, the result is a, b, marker, c,
        // d, marker, e with one tag, so there are two markers for each tag.
        tags.push_back(line.substr(at, tagEnd + 1 - at));
        out.emplace_back();
        appendChars(out, line.substr(tagEnd + 1, end - tagEnd - 1));
        out.emplace_back();
        i = end + std::string(kClose).size();
    }
    appendChars(out, line.substr(std::min(i, line.size())));
    return out;
}

std::size_t visible(const Chars& chars, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    for (std::size_t k = from; k < to; ++k) n += !isMarker(chars[k]);
    return n;
}

// Cuts one marked line into pieces of at most W visible characters (see wrapDialogue).
Chars wrapLine(const Chars& line) {
    const std::size_t W = DialogBox::kLineWidth;
    Chars out;
    std::size_t at = 0;
    std::size_t remaining = visible(line, 0, line.size());
    while (remaining > W) {
        // The window counts entries, markers included, and each piece starts outside a run. An odd
        // number of markers therefore means that the last one opens a run which the window doesn't
        // close.
        std::size_t cut = std::min(at + W, line.size());
        std::size_t markers = 0, lastMarker = 0;
        for (std::size_t k = at; k < cut; ++k) {
            if (!isMarker(line[k])) continue;
            ++markers;
            lastMarker = k;
        }
        if (markers % 2 == 1) {
            if (lastMarker == at) {
                // A run longer than a line opens the piece: it is a line of its own, whole.
                cut = at + 1;
                while (cut < line.size() && !isMarker(line[cut])) ++cut;
                cut = std::min(cut + 1, line.size());
            } else {
                // With a width of 4, take ab, the run cdef, then g. The window holds a, b, marker,
                // c, so the cut falls before the marker. The next piece opens with the run and
                // takes it whole, and g is left for the last line.
                cut = lastMarker;  // the run starts the next line
            }
        } else {
            // The markers took places of visible characters: make them up, up to the next run.
            for (std::size_t k = 0; k < markers && cut < line.size() && !isMarker(line[cut]); ++k) ++cut;
        }
        const std::size_t emitted = visible(line, at, cut);
        out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                   line.begin() + static_cast<std::ptrdiff_t>(cut));
        at = cut;
        // This break is not empty, so it can't be taken for a marker, and it falls between runs,
        // so the pairing of markers is kept.
        if (at < line.size()) out.push_back("\n");
        remaining -= std::min(remaining, emitted);
    }
    out.insert(out.end(), line.begin() + static_cast<std::ptrdiff_t>(at), line.end());
    return out;
}

}  // namespace

std::string DialogBox::wrapDialogue(const std::string& dialogue) {
    std::string result;
    std::size_t start = 0;
    while (start < dialogue.size()) {
        std::size_t end = dialogue.find('\n', start);
        end = end == std::string::npos ? dialogue.size() : end + 1;  // the break stays with its line
        std::vector<std::string> tags;
        // Each line is marked separately, so a colour run that spans a line break in the dialogue
        // is not recognised as a run.
        const Chars wrapped = wrapLine(markLine(dialogue.substr(start, end - start), tags));
        std::size_t tag = 0;
        bool open = false;
        for (const std::string& c : wrapped) {
            if (!isMarker(c)) {
                result += c;
            } else if (!open) {
                // Markers alternate between opening and closing, and tags were stored in the order
                // of their runs, so a running index is enough to find the right one.
                result += tags[tag++];
                open = true;
            } else {
                result += kClose;
                open = false;
            }
        }
        start = end;
    }
    return result;
}

DialogBox::DialogBox(const Json& options, const std::string& styleName) : CCBView(options), style(styleName) {
    loadCCB(kLayout);
    if (!style.empty()) runAnimation(style);
    const bool left = style == "style_1";
    WidgetArt::setText(*this, "name_txt", WidgetArt::text(WidgetArt::field(fields(), "name")));

    if (fields().contains("icon")) {
        if (const auto holder = getNode("role_active_box")) {
            auto icon = CCBLayer::create<TreasureBox>(fields());
            icon->ignoreAnchorPointForPosition(false);
            icon->setAnchorPoint({0.5, 0.5});
            const auto size = holder->getContentSize();
            icon->setPosition(size.width / 2, size.height / 2);
            // Only "style_1" counts as left; with any other style the icon is mirrored and the
            // text is set against the right edge.
            if (!left) icon->setScaleX(-1);
            holder->addChild(icon);
        }
    }

    const auto box = getNode("content_box");
    const auto background = getNode<platform::Scale9Sprite>("content_bg");
    // Without these two outlets there is nothing to lay the text out in, and `content` is left
    // unset.
    if (!box || !background) return;
    const double width = box->getContentSize().width;
    const double topInset = background->getCapInsets().origin.y;
    const auto& c = display::COLOR_DARKBROWN;
    content = helper::newCustomRichText(wrapDialogue(WidgetArt::text(WidgetArt::field(fields(), "dialogue"))), width,
                                        kFontSize, Json::array({c.r, c.g, c.b}), "auto");
    const platform::Size text = content->getContentSize();
    content->ignoreAnchorPointForPosition(false);
    content->setAnchorPoint({0.5, 0.5});
    // The text hangs below the box's origin, with its top edge one inset down. In a box 300 wide,
    // text of 100 by 40 with an inset of 10 is centred at x 50 on the left or 250 on the right,
    // and at y -30.
    content->setPosition(left ? text.width / 2 : width - text.width / 2, -(text.height / 2 + topInset));
    box->addChild(content);

    // Growth: the background takes the text's height and the bubble grows upwards by as much.
    const double needed = text.height + 2 * topInset;
    const platform::Size bg = background->getContentSize();
    if (bg.height >= needed) return;
    background->setContentSize({bg.width, needed});
    const double oldHeight = getContentSize().height;
    // Keeps the space above the box and makes room below it for the whole background. With an old
    // height of 100, the box at 90 and 130 needed, the new height is 140 and the rise 40, which
    // puts the box at 130.
    const double newHeight = oldHeight - box->getPosition().y + needed;
    const double rise = newHeight - oldHeight;
    if (pRootNode) {
        // Positions count from the bottom, so added height appears at the top and the children
        // must be lifted by the same amount. The text moves along with its box.
        for (const auto& child : pRootNode->getChildren()) child->setPositionY(child->getPosition().y + rise);
        pRootNode->setContentSize({pRootNode->getContentSize().width, newHeight});
    }
    // The dialog's own size has to follow its root, or code that places it by its size would use
    // the old height.
    setContentSize({getContentSize().width, newHeight});
}

void DialogBox::moveBy(double duration, const platform::Vec2& offset, std::function<void()> done) {
    // The ease-in makes the move start slowly. The callback is the last step of the sequence, so
    // it isn't reached if the dialog's actions are stopped before then.
    runAction(platform::Sequence::create({platform::EaseIn::create(platform::MoveBy::create(duration, offset), 2),
                                          platform::CallFunc::create([done = std::move(done)] {
                                              if (done) done();
                                          })}));
}

void DialogBox::fadeOut(double duration, const platform::Vec2& offset, std::function<void()> done) {
    if (pRootNode) {
        // Opacity reaches two levels below the root.
        pRootNode->setCascadeOpacityEnabled(true);
        for (const auto& child : pRootNode->getChildren()) {
            child->setCascadeOpacityEnabled(true);
            for (const auto& grandchild : child->getChildren()) grandchild->setCascadeOpacityEnabled(true);
        }
        pRootNode->runAction(platform::FadeOut::create(duration));
    }
    // The fade runs on the root while the move runs on the dialog, both at once. The extra 0.1 s
    // lets the fade finish first: for a duration of 0.3 the callback comes after 0.4 s.
    moveBy(duration + 0.1, offset, std::move(done));
}

}  // namespace qz
