#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/NativeBridge.h"

namespace platform {

// A native bridge that stands in for the phone's native side: it records every call and answers
// with what was scripted for that class and method (a call that was not scripted fails). Tests of
// the Android and iOS paths read the calls and run the callbacks that were handed over.
class RecordingNativeBridge : public NativeBridge {
public:
    enum class Style { Android, Ios };
    struct Call {
        Style style = Style::Android;
        std::string className;  // the class path on Android
        std::string method;
        std::string signature;  // Android only
        NativeArguments arguments;
        NamedNativeArguments namedArguments;

        // The callback among the arguments (the first one; by name on iOS); throws when there is none.
        const NativeCallback& callback() const;
        const NativeCallback& callback(const std::string& name) const;
    };
    using Answer = std::function<NativeResult(const Call& call)>;

    NativeResult callStaticMethod(const std::string& classPath, const std::string& method,
                                  const NativeArguments& arguments, const std::string& signature) override;
    NativeResult callClassMethod(const std::string& className, const std::string& method,
                                 const NamedNativeArguments& arguments) override;

    // Scripts the answer of one class and method, for every later call.
    void answer(const std::string& className, const std::string& method, NativeResult result);
    void answer(const std::string& className, const std::string& method, Answer answer);

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one method, in order.
    std::vector<Call> callsOf(const std::string& method) const;
    void clear() { calls_.clear(); }

private:
    NativeResult respond(const Call& call);

    std::vector<Call> calls_;
    std::map<std::pair<std::string, std::string>, Answer> answers_;
};

}  // namespace platform
