/*
 * Keeps the platform name and its font in one shared record, filled by load() or by the first
 * read, and shows the native alert. On Android the alert goes through the native bridge with its
 * titles joined into one text, and the answer is turned back into a record. Elsewhere NativeAlert
 * takes the titles as a list and answers with an index, which is wrapped in a record of the same
 * shape.
 */
#include "lib/Device.h"

#include <optional>

#include "platform/JsonReader.h"
#include "platform/NativeAlert.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"

namespace qz::device {

namespace {

struct Facts {
    std::string platform;
    std::string fontName;
};

std::optional<Facts>& facts() {
    static std::optional<Facts> kept;
    return kept;
}

const Facts& loaded() {
    if (!facts()) load();
    return *facts();
}

// Json's own text of a value, with a text shown bare.
std::string titleText(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

void load() {
    Facts f;
    f.platform = platform::devicePlatformName(platform::platformKind());
    f.fontName = fontNameFor(f.platform);
    facts() = std::move(f);
}

const std::string& platform() {
    return loaded().platform;
}
const std::string& font_name() {
    return loaded().fontName;
}

std::string fontNameFor(std::string_view platform) {
    if (platform == "mac") return "Helvetica-Bold";
    if (platform == "windows") return "SimHei";
    if (platform == "ios") return "STHeitiSC-Medium";
    if (platform == "android") return "sans";
    return "SimHei";
}

std::vector<std::string> buttonTitles(const Json& buttons) {
    std::vector<std::string> titles;
    if (buttons.is_array()) {
        // An empty list gives no titles, just as null does.
        for (const Json& b : buttons) titles.push_back(titleText(b));
    } else if (!buttons.is_null()) {  // no buttons at all: the alert shows one untitled button
        titles.push_back(titleText(buttons));
    }
    return titles;
}

namespace {

// What the Android alert answers: a JSON text whose `buttonIndex` is made a number; anything else
// goes to the listener as it came.
Json androidAnswer(const std::vector<Json>& values) {
    if (values.empty()) return nullptr;
    const Json& first = values.front();
    if (!first.is_string()) return first;
    Json record = platform::JsonReader::parse(first.get<std::string>(), "the alert's answer");
    // Text that does not parse goes to the listener as the raw string.
    if (record.is_discarded()) return first;
    if (record.is_object() && record.contains("buttonIndex") && record["buttonIndex"].is_string()) {
        // The index may come as text: "2" becomes the number 2, while text that is not a number
        // stays a string.
        Json number = platform::JsonReader::parse(record["buttonIndex"].get<std::string>(), "buttonIndex");
        if (number.is_number()) record["buttonIndex"] = number;
    }
    return record;
}

}  // namespace

void showAlert(const std::string& title, const std::string& message, const Json& buttons, AlertListener listener) {
    std::vector<std::string> titles = buttonTitles(buttons);
    if (platform() == "android") {
        std::string joined;
        // The comma goes before every title but the first: "Yes" and "No" give "Yes,No", and no
        // titles give an empty text.
        for (std::size_t i = 0; i < titles.size(); ++i) joined += (i ? "," : "") + titles[i];
        platform::NativeCallback answer = [listener](const std::vector<Json>& values) {
            Json record = androidAnswer(values);
            if (listener) listener(record);
        };
        // The signature must follow the argument list in order: three strings, then an int in the
        // place of the callback.
        platform::NativeBridge::shared().callStaticMethod(kAndroidAlertClass, kAndroidAlertMethod,
                                                          {title, message, joined, answer},
                                                          "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
        return;
    }
    // Only this route adds the untitled button; the Android one has passed its empty text by now.
    if (titles.empty()) titles.emplace_back();
    platform::NativeAlert::shared().show(title, message, std::move(titles), [listener](int buttonIndex) {
        if (listener) listener(Json{{"buttonIndex", buttonIndex}});
    });
}

}  // namespace qz::device
