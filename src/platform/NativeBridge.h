#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "platform/Json.h"

namespace platform {

// A callback handed to the native side; it answers with the values its native caller passes (one
// status text on Android, code and message on iOS).
using NativeCallback = std::function<void(const std::vector<Json>& values)>;
// One argument of a native call.
using NativeArgument = std::variant<bool, int, double, std::string, NativeCallback>;
using NativeArguments = std::vector<NativeArgument>;
using NamedNativeArguments = std::map<std::string, NativeArgument>;

// What a native call hands back: whether the call could be made, and the method's value (null for
// a method that returns nothing).
struct NativeResult {
    bool ok = false;
    Json value;
};

// The bridge to the phone's native classes. On Android a static method is named by its class path
// ("com/x/Y"), its name and its type signature ("(Ljava/lang/String;I)V") and takes positional
// arguments; on iOS a class method is named by class and method and takes named arguments. Both
// answer on the frame thread.
class NativeBridge {
public:
    virtual ~NativeBridge() = default;

    virtual NativeResult callStaticMethod(const std::string& classPath, const std::string& method,
                                          const NativeArguments& arguments, const std::string& signature) = 0;
    virtual NativeResult callClassMethod(const std::string& className, const std::string& method,
                                         const NamedNativeArguments& arguments) = 0;

    // The bridge in force; on the desktop one without native classes, whose every call fails.
    static NativeBridge& shared();
    // The caller keeps the bridge alive while installed; nullptr goes back to the desktop one.
    static void setShared(NativeBridge* bridge);
};

}  // namespace platform
