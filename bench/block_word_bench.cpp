/*
 * Measures the word filter on 200-character texts with no entry and with one at the very end, and
 * measures building it from 5,000 entries. One UTF-8 decode of the same text gives the scale, and
 * a separate search per entry shows the cost without a shared structure. The Fixture makes the
 * entries and both texts once, on first use, and uses the filter itself to make sure that the
 * first text has no hit.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "models/BlockWord.h"
#include "platform/Utf8.h"

namespace {

using qz::BlockWord;

// Writes one byte below 0x80 and otherwise the three-byte form, which suits 0x800 to 0xFFFF; the
// caller stays within 0x4E00 to 0x9FA4. For example, 0x4E00 becomes E4 B8 80.
std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// 5,000 entries: Chinese ones of 2 to 4 characters, Latin ones of 4 to 7 letters; every tenth
// carries a "." or a "-".
struct Fixture {
    std::vector<std::string> entries;
    std::string list;
    std::string miss;  // 200 characters, no entry in it
    std::string hit;   // 200 characters, an entry at the end

    Fixture() {
        // The fixed seed repeats the same entries and texts from run to run.
        std::mt19937 random(20);
        auto chinese = [&] { return utf8(static_cast<char32_t>(0x4E00 + random() % 0x51A5)); };
        auto latin = [&] { return std::string(1, static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26)); };
        for (int i = 0; i < 5000; ++i) {
            const bool han = i % 2 == 0;
            const int length = han ? 2 + static_cast<int>(random() % 3) : 4 + static_cast<int>(random() % 4);
            std::string entry;
            for (int k = 0; k < length; ++k) {
                entry += han ? chinese() : latin();
                // i % 10 == 9 holds only for odd i, so only Latin entries get a mark, right after
                // their first letter: entry 9 a ".", entry 19 a "-", 250 of each.
                if (i % 10 == 9 && k == 0) entry += i % 20 == 9 ? "." : "-";
            }
            entries.push_back(entry);
            list += (i ? "," : "") + entry;
        }
        const BlockWord filter(list);
        // Draws a whole new text until the filter finds nothing in it. Every third character is
        // Latin, so 67 one-byte and 133 three-byte characters make 466 bytes.
        do {
            miss.clear();
            for (int k = 0; k < 200; ++k) miss += k % 3 ? chinese() : latin();
        } while (filter.contains(miss));
        // The same message with its last characters replaced by the first entry.
        const auto points = platform::decodeUtf8(miss);
        // Counted in characters, while the cut below needs bytes: with a first entry of 3
        // characters, keep is 197 and points[197].begin is the byte where the tail starts. The
        // result is again 200 characters long.
        const std::size_t keep = 200 - platform::decodeUtf8(entries[0]).size();
        hit = miss.substr(0, points[keep].begin) + entries[0];
    }
};

const Fixture& fixture() {
    static const Fixture f;
    return f;
}

// The reference: one UTF-8 decode pass over the same text.
void BM_DecodeReference(benchmark::State& state) {
    // The same text as in BM_BlockWordNoHit, so the two times can be compared directly.
    const auto& text = fixture().miss;
    for (auto _ : state) benchmark::DoNotOptimize(platform::decodeUtf8(text));
}
BENCHMARK(BM_DecodeReference);

void BM_BlockWordNoHit(benchmark::State& state) {
    const BlockWord filter(fixture().list);
    for (auto _ : state) benchmark::DoNotOptimize(filter.contains(fixture().miss));
}
BENCHMARK(BM_BlockWordNoHit);

void BM_BlockWordHitAtEnd(benchmark::State& state) {
    const BlockWord filter(fixture().list);
    // Without a hit this would time the wrong case; after the error the loop below runs no
    // iterations.
    if (!filter.contains(fixture().hit)) state.SkipWithError("the hit text holds no entry");
    for (auto _ : state) benchmark::DoNotOptimize(filter.contains(fixture().hit));
}
BENCHMARK(BM_BlockWordHitAtEnd);

void BM_BlockWordBuild(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BlockWord(fixture().list).size());
}
BENCHMARK(BM_BlockWordBuild)->Unit(benchmark::kMillisecond);

// For comparison: one byte-wise search per entry, with backtracking.
bool matchAt(const std::string& entry, std::size_t p, const std::string& text, std::size_t t) {
    // The whole entry is used up, so it matches. "." takes any one byte, and a character followed
    // by "-" takes zero or more of it: "a-b" matches "b", "ab" and "aab".
    if (p == entry.size()) return true;
    const bool run = p + 1 < entry.size() && entry[p + 1] == '-';
    if (run) {
        // Tries the run with no repetition first; the loop then takes one more byte at a time and
        // tries the rest of the entry after each.
        if (matchAt(entry, p + 2, text, t)) return true;
        while (t < text.size() && (entry[p] == '.' || text[t] == entry[p]))
            if (matchAt(entry, p + 2, text, ++t)) return true;
        return false;
    }
    if (t < text.size() && (entry[p] == '.' || text[t] == entry[p])) return matchAt(entry, p + 1, text, t + 1);
    return false;
}

void BM_OneSearchPerEntry(benchmark::State& state) {
    const auto& f = fixture();
    for (auto _ : state) {
        bool found = false;
        for (const auto& entry : f.entries) {
            // Tries the entry at each byte offset. Without a match that is 5,000 entries times 466
            // offsets, about 2.3 million starts per iteration.
            for (std::size_t t = 0; t < f.miss.size() && !found; ++t) found = matchAt(entry, 0, f.miss, t);
            if (found) break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_OneSearchPerEntry)->Unit(benchmark::kMicrosecond);

}  // namespace
