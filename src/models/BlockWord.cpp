/*
 * Turns a comma-separated word list into token sequences plus a search trie, then tests texts
 * against them. The constructor validates the list, parses each entry, picks its longest literal
 * piece and has build link those pieces. contains walks a text through the trie and hands each
 * entry whose piece turns up to matches for the exact test. An entry's index in entries_ is its
 * identity throughout: trie nodes and unanchored_ store that index, so the order of entries_ must
 * not change after construction.
 */
#include "models/BlockWord.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "lib/Error.h"
#include "platform/FileUtils.h"
#include "platform/Utf8.h"

namespace qz {

namespace {

// Code points of a text; a byte that is no UTF-8 becomes `bad` so that no literal matches it.
std::vector<char32_t> codePoints(std::string_view text, char32_t bad, bool* damaged = nullptr) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for (const auto& cp : platform::decodeUtf8(text)) {
        // The one-byte span tells a broken byte from a genuine U+FFFD in the text, which takes
        // three bytes and stays an ordinary letter.
        const bool isBad = cp.value == U'\uFFFD' && cp.end - cp.begin == 1;
        if (isBad && damaged) *damaged = true;
        out.push_back(isBad ? bad : cp.value);
    }
    return out;
}

// The list without the line break an editor leaves at its end, split at every comma.
std::vector<std::string_view> splitList(std::string_view list) {
    while (!list.empty() && (list.back() == '\n' || list.back() == '\r')) list.remove_suffix(1);
    // The pieces are views into the caller's list. Empty pieces are kept, so "a,,b" gives three
    // and an empty list gives one, which lets validate report them by position.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

std::string entryName(std::size_t index, std::string_view entry) {
    return "entry " + std::to_string(index + 1) + " \"" + std::string(entry) + "\"";
}

}  // namespace

// "ab-c." becomes a, b as a run, c, and any. A "-" that opens the entry or follows a finished run
// is a letter, so "a--" is a run of a and then a literal "-".
std::vector<BlockWord::Token> BlockWord::parse(std::u32string_view entry) {
    std::vector<Token> tokens;
    for (char32_t c : entry) {
        if (c == U'-' && !tokens.empty() && !tokens.back().run) {
            tokens.back().run = true;
            continue;
        }
        tokens.push_back({c == U'.' ? kAny : c, false});
    }
    return tokens;
}

std::vector<std::string> BlockWord::validate(std::string_view list) {
    std::vector<std::string> faults;
    const auto entries = splitList(list);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].empty()) {
            faults.push_back("entry " + std::to_string(i + 1) + " is empty");
            continue;
        }
        bool damaged = false;
        const auto cps = codePoints(entries[i], kBadByte, &damaged);
        if (damaged) {
            faults.push_back(entryName(i, entries[i]) + " is not UTF-8");
            continue;
        }
        const auto tokens = parse(std::u32string_view(cps.data(), cps.size()));
        // An entry made of runs alone, such as "a-b-", can match nothing at all and would
        // therefore block every text.
        if (std::all_of(tokens.begin(), tokens.end(), [](const Token& t) { return t.run; }))
            faults.push_back(entryName(i, entries[i]) + " matches the empty text");
    }
    return faults;
}

BlockWord::BlockWord(std::string_view list, const std::string& source) {
    // Past this check no entry holds kBadByte, so a broken byte in a searched text can only be
    // matched by ".".
    if (const auto faults = validate(list); !faults.empty()) throw Error(source + ": " + faults.front());
    std::vector<std::u32string> pieces;
    for (auto entry : splitList(list)) {
        const auto cps = codePoints(entry, kBadByte);
        auto tokens = parse(std::u32string_view(cps.data(), cps.size()));
        // The anchor: the longest run of plain letters, which every match must contain.
        std::u32string best, current;
        // A run letter may be absent from a match, so it ends the piece just as "." does. For
        // "ab.cde-f" the candidates are "ab", "cd" and "f"; the strict comparison keeps the first
        // of equal length, "ab".
        for (const auto& t : tokens) {
            if (t.value != kAny && !t.run) {
                current.push_back(t.value);
                if (current.size() > best.size()) best = current;
            } else {
                current.clear();
            }
        }
        // The index is read before the entry is appended. The empty piece is still pushed below,
        // which keeps pieces and entries_ parallel for build.
        if (best.empty()) unanchored_.push_back(static_cast<std::int32_t>(entries_.size()));
        pieces.push_back(std::move(best));
        entries_.push_back(std::move(tokens));
    }
    build(pieces);
}

// The node fills the high 32 bits of the key and the code point the low 32, so no two edges
// collide. Fail links are not followed here; -1 leaves that to the caller.
std::int32_t BlockWord::child(std::int32_t node, char32_t value) const {
    const auto it = edges_.find((static_cast<std::uint64_t>(node) << 32) | value);
    return it == edges_.end() ? -1 : it->second;
}

void BlockWord::build(const std::vector<std::u32string>& pieces) {
    nodes_.assign(1, Node{});
    // edges_ can look up one edge but not list those of a node, so the children are also kept here
    // for the breadth-first pass.
    std::vector<std::vector<std::pair<char32_t, std::int32_t>>> children(1);
    for (std::size_t e = 0; e < pieces.size(); ++e) {
        if (pieces[e].empty()) continue;
        std::int32_t node = 0;
        for (char32_t c : pieces[e]) {
            std::int32_t next = child(node, c);
            if (next < 0) {
                next = static_cast<std::int32_t>(nodes_.size());
                nodes_.emplace_back();
                children.emplace_back();
                edges_.emplace((static_cast<std::uint64_t>(node) << 32) | c, next);
                children[static_cast<std::size_t>(node)].emplace_back(c, next);
            }
            node = next;
        }
        // Entries with the same piece end at the same node, so a node may carry several.
        nodes_[static_cast<std::size_t>(node)].entries.push_back(static_cast<std::int32_t>(e));
    }
    // Breadth first, so every fail link points at a node whose links are already set.
    std::deque<std::int32_t> queue;
    for (const auto& [c, v] : children[0]) {
        nodes_[static_cast<std::size_t>(v)].fail = 0;
        queue.push_back(v);
    }
    // Reads the output of the fail node, so the fail link must be set first and the shallower node
    // finished. The root keeps -1 because empty pieces are never inserted.
    auto setOutput = [this](std::int32_t v) {
        Node& n = nodes_[static_cast<std::size_t>(v)];
        n.output = n.entries.empty() ? nodes_[static_cast<std::size_t>(n.fail)].output : v;
    };
    for (std::int32_t v : queue) setOutput(v);
    while (!queue.empty()) {
        const std::int32_t u = queue.front();
        queue.pop_front();
        for (const auto& [c, v] : children[static_cast<std::size_t>(u)]) {
            // Looks for the longest proper suffix that is also a path from the root. With "she"
            // and "he", the node for "sh" fails to "h", and "h" has a child on e, so "she" fails
            // to "he" and finding one also reports the other.
            std::int32_t f = nodes_[static_cast<std::size_t>(u)].fail;
            while (f != 0 && child(f, c) < 0) f = nodes_[static_cast<std::size_t>(f)].fail;
            const std::int32_t target = child(f, c);
            nodes_[static_cast<std::size_t>(v)].fail = target >= 0 && target != v ? target : 0;
            setOutput(v);
            queue.push_back(v);
        }
    }
}

bool BlockWord::matches(const std::vector<Token>& tokens, const std::vector<char32_t>& text, Work* work) const {
    // States: how many tokens are matched so far; a run token may also be skipped.
    const std::size_t m = tokens.size();
    std::vector<char> cur(m + 1, 0), next(m + 1, 0);
    auto close = [&](std::vector<char>& s) {
        s[0] = 1;  // a match may start anywhere
        // Ascending order lets a single pass skip several runs in a row: for "a-b-c" state 0 opens
        // 1, and 1 opens 2.
        for (std::size_t i = 0; i < m; ++i)
            if (s[i] && tokens[i].run) s[i + 1] = 1;
        return s[m] != 0;
    };
    if (close(cur)) return true;
    for (char32_t c : text) {
        std::fill(next.begin(), next.end(), 0);
        for (std::size_t i = 0; i < m; ++i) {
            if (!cur[i]) continue;
            const Token& t = tokens[i];
            // A run token stays in its state to take more letters, and close provides the way out.
            // For "ab-c" on "abbc", a reaches state 1 and close adds 2, each b keeps 1 and so 2,
            // and c moves 2 to 3, the full match.
            if (t.value == kAny || t.value == c) next[t.run ? i : i + 1] = 1;
        }
        if (work) work->checked += m;
        if (close(next)) return true;
        cur.swap(next);
    }
    return false;
}

bool BlockWord::contains(std::string_view text, Work* work) const {
    const auto cps = codePoints(text, kBadByte);
    // These entries have no piece the trie could find, so each one costs a full pass over the text
    // unless an earlier one matches.
    for (std::int32_t e : unanchored_)
        if (matches(entries_[static_cast<std::size_t>(e)], cps, work)) return true;
    // Sized only when the first candidate appears, so a text without one needs no allocation here.
    std::vector<char> tried;
    std::int32_t node = 0;
    for (char32_t c : cps) {
        if (work) ++work->scanned;
        std::int32_t next = child(node, c);
        // Drops to ever shorter suffixes until one can be extended by c; at the root without an
        // edge the letter is simply passed over.
        while (next < 0 && node != 0) {
            node = nodes_[static_cast<std::size_t>(node)].fail;
            next = child(node, c);
        }
        node = next < 0 ? 0 : next;
        // Visits every piece ending at this letter, longest first, jumping over nodes that end
        // none.
        for (std::int32_t o = nodes_[static_cast<std::size_t>(node)].output; o >= 0;
             o = nodes_[static_cast<std::size_t>(nodes_[static_cast<std::size_t>(o)].fail)].output) {
            for (std::int32_t e : nodes_[static_cast<std::size_t>(o)].entries) {
                if (tried.empty()) tried.assign(entries_.size(), 0);
                // Each candidate is checked once, over the whole text.
                if (std::exchange(tried[static_cast<std::size_t>(e)], 1)) continue;
                if (matches(entries_[static_cast<std::size_t>(e)], cps, work)) return true;
            }
            if (o == 0) break;
        }
    }
    return false;
}

const BlockWord& BlockWord::shared() {
    static std::unique_ptr<BlockWord> filter;
    if (!filter) {
        std::string text;
        try {
            text = platform::FileUtils::shared().getStringFromFile(kListFile);
        } catch (const std::exception& e) {
            // Only read failures are wrapped here; faults in the list's content come from the
            // constructor, which is given the file name as its source.
            throw Error(std::string(kListFile) + ": cannot be read: " + e.what());
        }
        filter = std::make_unique<BlockWord>(text, kListFile);
    }
    return *filter;
}

bool BlockWord::check(std::string_view text) {
    return shared().contains(text);
}

}  // namespace qz
