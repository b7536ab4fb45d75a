/*
 * Supplies the bridge used where no native classes exist: both call styles log the class and
 * method, ignore the arguments and return a failed result. Callers go through shared(), which
 * follows a plain pointer that setShared can redirect.
 */
#include "platform/NativeBridge.h"

#include "platform/Console.h"

namespace platform {

namespace {

// The desktop build has no native side: every call fails, and says so in the log.
class DesktopNativeBridge : public NativeBridge {
public:
    NativeResult callStaticMethod(const std::string& classPath, const std::string& method, const NativeArguments&,
                                  const std::string& signature) override {
        Console::shared().print("[NATIVE] no native class here: " + classPath + "." + method + " " + signature);
        // A default result has ok false. Callbacks among the arguments are not run, so a caller
        // has to act on ok.
        return {};
    }
    NativeResult callClassMethod(const std::string& className, const std::string& method,
                                 const NamedNativeArguments&) override {
        Console::shared().print("[NATIVE] no native class here: " + className + "." + method);
        return {};
    }
};

DesktopNativeBridge desktopBridge;
NativeBridge* current = &desktopBridge;

}  // namespace

NativeBridge& NativeBridge::shared() {
    return *current;
}

void NativeBridge::setShared(NativeBridge* bridge) {
    current = bridge ? bridge : &desktopBridge;
}

}  // namespace platform
