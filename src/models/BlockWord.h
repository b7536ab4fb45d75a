#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz {

// The blocked-word filter for role names and chat texts. The list is one comma-separated UTF-8
// text; within an entry "." is any one code point, "X-" a run (possibly empty) of X, and a "-"
// with nothing to repeat is itself. Matching is on code points and case-sensitive.
//
// An Aho-Corasick automaton over one literal piece of each entry picks the candidates; each
// candidate is then checked exactly by one pass of its token automaton over the text, so the work
// is linear in the text and never backtracks.
class BlockWord {
public:
    // The work of one search, for tests that bound it.
    struct Work {
        std::size_t scanned = 0;  // code points fed to the prefilter
        std::size_t checked = 0;  // token-automaton steps of the exact checks
    };

    // Builds the filter; throws qz::Error naming `source` and the entry when the list has an
    // empty entry, bad UTF-8 or an entry that matches the empty text.
    explicit BlockWord(std::string_view list, const std::string& source = "the blocked-word list");

    // The project's list ("res/config/block_words.txt" on the search path), built at first use.
    // Throws qz::Error naming the file when it is missing or damaged (and again on the next call).
    static const BlockWord& shared();
    // True when the text holds a blocked entry (the module's function).
    static bool check(std::string_view text);

    // The faults of a list text, one message each naming the entry; empty when it is sound.
    static std::vector<std::string> validate(std::string_view list);

    bool contains(std::string_view text, Work* work = nullptr) const;
    std::size_t size() const { return entries_.size(); }

    static constexpr const char* kListFile = "res/config/block_words.txt";

private:
    struct Token {
        char32_t value;  // kAny for "."
        bool run;        // followed by "-"
    };
    struct Node {
        std::int32_t fail = 0;
        std::int32_t output = -1;  // nearest node (itself or by fail links) ending a piece
        std::vector<std::int32_t> entries;
    };

    static constexpr char32_t kAny = 0xFFFFFFFFu;
    static constexpr char32_t kBadByte = 0xFFFFFFFEu;

    static std::vector<Token> parse(std::u32string_view entry);
    bool matches(const std::vector<Token>& tokens, const std::vector<char32_t>& text, Work* work) const;
    std::int32_t child(std::int32_t node, char32_t value) const;
    void build(const std::vector<std::u32string>& pieces);

    std::vector<std::vector<Token>> entries_;
    std::vector<std::int32_t> unanchored_;  // entries without a literal piece: always checked
    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, std::int32_t> edges_;
};

}  // namespace qz
