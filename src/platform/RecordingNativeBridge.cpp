/*
 * Stores each native call before answering it, then looks up a scripted answer by class and
 * method. A fixed result is wrapped in a function, so respond has one kind of answer to run. The
 * lookup ignores the signature and arguments and does not use the script up. Clearing the recorded
 * calls leaves the scripts in place.
 */
#include "platform/RecordingNativeBridge.h"

#include <stdexcept>

namespace platform {

// Positional arguments are searched before named ones. Named ones come in key order, as std::map
// keeps them, not in the order the caller wrote them. The reference points into this Call and must
// not outlive it.
const NativeCallback& RecordingNativeBridge::Call::callback() const {
    for (const auto& argument : arguments) {
        if (const auto* callback = std::get_if<NativeCallback>(&argument)) return *callback;
    }
    for (const auto& [name, argument] : namedArguments) {
        if (const auto* callback = std::get_if<NativeCallback>(&argument)) return *callback;
    }
    throw std::logic_error("native call " + method + " was given no callback");
}

const NativeCallback& RecordingNativeBridge::Call::callback(const std::string& name) const {
    const auto it = namedArguments.find(name);
    if (it != namedArguments.end()) {
        // An argument of that name holding another type ends in the same exception as a missing
        // name.
        if (const auto* callback = std::get_if<NativeCallback>(&it->second)) return *callback;
    }
    throw std::logic_error("native call " + method + " was given no callback named " + name);
}

NativeResult RecordingNativeBridge::callStaticMethod(const std::string& classPath, const std::string& method,
                                                     const NativeArguments& arguments, const std::string& signature) {
    calls_.push_back(Call{Style::Android, classPath, method, signature, arguments, {}});
    const Call call = calls_.back();  // an answer may call the bridge again
    return respond(call);
}

NativeResult RecordingNativeBridge::callClassMethod(const std::string& className, const std::string& method,
                                                    const NamedNativeArguments& arguments) {
    calls_.push_back(Call{Style::Ios, className, method, {}, {}, arguments});
    // Copied because a nested call can grow calls_ and move its elements, which would leave a
    // reference dangling.
    const Call call = calls_.back();
    return respond(call);
}

void RecordingNativeBridge::answer(const std::string& className, const std::string& method, NativeResult result) {
    answers_[{className, method}] = [result](const Call&) { return result; };
}

void RecordingNativeBridge::answer(const std::string& className, const std::string& method, Answer answer) {
    answers_[{className, method}] = std::move(answer);
}

// Matches on the method name alone, across classes and both styles, and returns copies that
// survive clear().
std::vector<RecordingNativeBridge::Call> RecordingNativeBridge::callsOf(const std::string& method) const {
    std::vector<Call> found;
    for (const auto& call : calls_) {
        if (call.method == method) found.push_back(call);
    }
    return found;
}

NativeResult RecordingNativeBridge::respond(const Call& call) {
    const auto it = answers_.find({call.className, call.method});
    if (it == answers_.end()) return {};
    // A copy: the answer may script another answer while it runs.
    const Answer answer = it->second;
    return answer(call);
}

}  // namespace platform
