/*
 * Prepares the process once, guarded by a file-wide flag, and builds the text of the debug logs.
 * run seeds the shared random engine first, then starts a repeating timer for each debug switch
 * that is on; the timers call memoryLine and textureLine afresh at each tick.
 */
#include "lib/LibrarySetup.h"

#include <fmt/format.h>
#include <malloc.h>

#include <cmath>

#include "lib/Config.h"
#include "lib/Log.h"
#include "lib/Timer.h"
#include "lib/Utils.h"
#include "platform/Clock.h"
#include "platform/scene/TextureCache.h"

namespace qz {

namespace {
bool done = false;
}  // namespace

bool LibrarySetup::run() {
    if (done) return false;
    // Set before the work, so a call made during the set-up already returns false.
    done = true;
    auto& engine = randomEngine();
    engine.seed(static_cast<std::uint64_t>(std::llround(platform::wallClock().nowMs())));
    // The first draws of a freshly seeded generator follow the seed too closely.
    engine.discard(4);
    if (config().DEBUG_MEM) timer::setInterval([] { printLog("MEM", "%s", memoryLine()); }, kDebugLogSeconds);
    if (config().DEBUG_TEXTURE) timer::setInterval([] { printLog("TEXTURE", "%s", textureLine()); }, kDebugLogSeconds);
    return true;
}

std::string LibrarySetup::memoryLine() {
    const struct mallinfo2 info = mallinfo2();
    // Adds the heap bytes in use to those in separately mapped blocks, which uordblks leaves out;
    // 1536 bytes print as 1.50 KB.
    return fmt::format("memory in use: {:.2f} KB", static_cast<double>(info.uordblks + info.hblkhd) / 1024.0);
}

std::string LibrarySetup::textureLine() {
    const auto& cache = platform::TextureCache::shared();
    std::string line = fmt::format("texture cache: {} textures", cache.size());
    for (const std::string& key : cache.keys()) line += "\n\t" + key;
    return line;
}

void LibrarySetup::resetForTests() { done = false; }

}  // namespace qz
