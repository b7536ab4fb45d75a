// The desktop client.
#include <string_view>

#include "platform/Console.h"

int main(int argc, char** argv) {
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--headless") headless = true;
    }
    auto& console = platform::Console::shared();
    console.print(headless ? "[INFO] client starting (headless)" : "[INFO] client starting");
    console.print("[INFO] start-up stops here: the framework is in place; no start-up chain is built yet");
    return 0;
}
