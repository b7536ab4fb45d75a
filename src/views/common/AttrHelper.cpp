/*
 * Turns an attribute key into the path of its label image. One lookup reads whole paths from a
 * table with two styles, the other builds a path from a short word. Both end a miss in notSet, so
 * callers get an empty optional and a log line instead of an exception. Neither checks that the
 * image file exists.
 */
#include "views/common/AttrHelper.h"

#include <map>
#include <utility>

#include "lib/Log.h"
#include "lib/Utils.h"

namespace qz {

namespace {

using Images = std::pair<const char*, const char*>;  // style 1, style 2 (null: none)

// Built on the first call and shared afterwards. A null second entry means the key has no style 2
// image, so getAttrImg has to test the pointer before making a string of it.
const std::map<std::string, Images>& images() {
    static const std::map<std::string, Images> table = {
        {"exp", {"ui/word/jingyan.png", nullptr}},
        {"atk", {"ui/word/shanghai.png", "ui/word/tuanduijiacheng_shanghai.png"}},
        {"hp", {"ui/word/shengming.png", "ui/word/tuanduijiacheng_shengming.png"}},
        {"mdef", {"ui/word/mokang.png", "ui/word/tuanduijiacheng_mokang.png"}},
        {"def", {"ui/word/hujia.png", "ui/word/tuanduijiacheng_hujia.png"}},
        {"sp", {"ui/word/minjie.png", "ui/word/tuanduijiacheng_minjie.png"}},
        {"hurt", {"ui/word/zuizhongshanghai.png", nullptr}},
        {"avoid", {"ui/word/zuizhongmianshang.png", nullptr}},
        {"crit", {"ui/word/baojilv.png", "ui/word/xilian_baojilv.png"}},
        {"ignore_crit", {"ui/word/kangbaolv.png", "ui/word/xilian_kangbaolv.png"}},
        {"dodge", {"ui/word/shanbilv.png", "ui/word/xilian_shanbilv.png"}},
        {"bloking", {"ui/word/gedanglv.png", "ui/word/xilian_gedanglv.png"}},
        {"ignore_bloking", {"ui/word/podanglv.png", "ui/word/xilian_podanglv.png"}},
        {"aim", {"ui/word/mingzhonglv.png", "ui/word/xilian_mingzhonglv.png"}},
        {"def_re", {"ui/words/info_physicalfree.png", nullptr}},
        {"mdef_re", {"ui/words/info_spelldamage.png", nullptr}},
        {"be_cure_value", {"ui/words/info_treatment.png", nullptr}},
    };
    return table;
}

const std::map<std::string, const char*>& shortWords() {
    static const std::map<std::string, const char*> words = {
        {"atk", "shanghai"}, {"def", "hujia"}, {"hp", "shengming"}, {"mdef", "mokang"}, {"sp", "minjie"}};
    return words;
}

// Returns nullopt itself, so that a lookup can log and give its empty result in one return
// statement.
std::nullopt_t notSet(const std::string& key) {
    logDebuggingIf(true, "image of attr not set in MAP:" + key);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> AttrHelper::getAttrImg(const std::string& key, const std::string& style) {
    const auto it = images().find(key);
    // Only the last character counts, so "style_2" and "2" pick the same image. An empty style
    // gives '\0', which matches neither style and ends as a miss.
    const char pick = style.empty() ? '\0' : style.back();
    if (it == images().end() || (pick != '1' && pick != '2')) return notSet(key);
    const char* image = pick == '1' ? it->second.first : it->second.second;
    if (!image) return notSet(key);
    return std::string(image);
}

std::optional<std::string> AttrHelper::getAttrImgWithPrefix(const std::string& key, const std::string& prefix,
                                                            const std::string& folder) {
    const auto it = shortWords().find(key);
    if (it == shortWords().end()) return notSet(key);
    // For "atk" with the prefix "big" and the folder "ui/word" this gives
    // "ui/word/big_shanghai.png".
    return format("%s/%s_%s.png", folder, prefix, it->second);
}

}  // namespace qz
