/*
 * Judges update data in stages: the server's reply first, then a fetched archive's entries and its
 * signature, and finally it joins the accepted history versions into one text. The functions keep
 * no state between calls, and the checks stop at the first problem, so the returned text names one
 * item and not a full list of faults. The version rule is shared by both list checks and by the
 * joining step, which applies it again and therefore doesn't depend on the reply having been
 * checked before.
 */
#include "update/PatchCheck.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Signature.h"
#include "platform/UserDefault.h"
#include "platform/ZipArchive.h"

namespace qz {

namespace {

// A missing or null field passes as an empty list, while any other non-array value is refused. The
// index goes into the reason, so a bad third history entry is reported as "historys[2]".
std::string checkVersionList(const Json& reply, const char* field) {
    const auto it = reply.find(field);
    if (it == reply.end() || it->is_null()) return {};
    if (!it->is_array()) return std::string(field) + " is not a list";
    for (std::size_t i = 0; i < it->size(); ++i) {
        const Json& entry = (*it)[i];
        const std::string where = std::string(field) + "[" + std::to_string(i) + "]";
        if (!entry.is_object()) return where + " is not a record";
        const auto version = entry.find("versionNo");
        if (version == entry.end() || !version->is_string() || !PatchCheck::isVersionNo(version->get<std::string>())) {
            return where + ": versionNo is not a version of digits and dots";
        }
    }
    return {};
}

}  // namespace

// digitBefore records whether the last character was a digit, so a dot is accepted only right
// after one. ".1" fails at its first character, "1..2" at the second dot, and "1." at the final
// return because the flag is false again. No accepted text holds a slash or two dots in a row, so
// it names a single folder level.
bool PatchCheck::isVersionNo(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    bool digitBefore = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digitBefore = true;
        } else if (c == '.' && digitBefore) {
            digitBefore = false;
        } else {
            return false;
        }
    }
    return digitBefore;
}

bool PatchCheck::isArchiveName(const std::string& text) {
    if (text.empty() || text.size() > 255 || text == "." || text == "..") return false;
    if (text == platform::UserDefault::kFileName) return false;
    for (char c : text) {
        // The ranges are spelled out instead of using the locale's letter tests. Each byte of a
        // multi-byte UTF-8 character falls outside them, so such names are refused, as are
        // slashes, spaces and colons.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string PatchCheck::checkReply(const Json& reply) {
    if (!reply.is_object()) return "the reply is not a record";
    // Both lists are checked before the loop below, which relies on it: by then a non-null
    // `versions` is an array of objects, so indexing it and calling find on its entries is valid.
    if (auto why = checkVersionList(reply, "versions"); !why.empty()) return why;
    if (auto why = checkVersionList(reply, "historys"); !why.empty()) return why;
    const auto versions = reply.find("versions");
    if (versions == reply.end() || versions->is_null()) return {};
    std::set<std::string> names;
    for (std::size_t i = 0; i < versions->size(); ++i) {
        const Json& entry = (*versions)[i];
        const std::string where = "versions[" + std::to_string(i) + "]";
        const auto url = entry.find("zip_url");
        if (url == entry.end() || !url->is_string()) return where + ": zip_url is not a text";
        // Only the part after the last slash is judged. "a/p1.zip" yields "p1.zip" and passes,
        // while "a/p1.zip?x=1" is refused for its "?" and "=".
        const std::string name = platform::FileSystem::basename(url->get<std::string>());
        if (!isArchiveName(name)) return where + ": the archive name \"" + name + "\" is not a plain file name";
        // The comparison ignores the folders of the URL, so "a/p1.zip" and "b/p1.zip" count as the
        // same archive name.
        if (!names.insert(name).second) return where + ": a second archive named \"" + name + "\"";
    }
    return {};
}

std::string PatchCheck::checkEntries(const std::string& archive, const std::string& versionNo) {
    // The unpacker's own checks first (names, links, devices, fifos, sizes, count), so nothing it
    // would refuse half-way is ever handed to it.
    std::vector<platform::ZipArchive::Entry> entries;
    const auto checked = platform::ZipArchive::checkEntries(archive, platform::ZipArchive::Limits{}, &entries);
    if (!checked) return checked.error;
    for (const auto& entry : entries) {
        // With versionNo "1.2", the folder entry "1.2/" and the file "1.2/a.lua" pass. A plain
        // file called "1.2" is refused although its first part matches, because that name has to
        // be the folder, and "1.3/a.lua" is refused for its first part.
        const bool folderItself = entry.parts.size() == 1 && entry.directory;
        if (entry.parts.front() != versionNo || (entry.parts.size() == 1 && !folderItself)) {
            return archive + ": entry \"" + entry.name + "\" is outside the folder " + versionNo + "/";
        }
    }
    return {};
}

std::string PatchCheck::checkSignature(const std::string& archive, const std::string& signatureFile,
                                       const std::string& publicKeyHex) {
    // An unset key is a refusal, not a reason to skip verification.
    if (publicKeyHex.empty()) return "no update public key in the channel settings";
    platform::Signature::PublicKey key;
    try {
        key = platform::Signature::publicKeyFromHex(publicKeyHex);
    } catch (const platform::SignatureError&) {
        return "the update public key is not 64 hexadecimal digits";
    }
    // The size is compared before reading, so a file of the wrong length is never loaded into
    // memory.
    const std::int64_t size = platform::FileSystem::fileSize(signatureFile);
    if (size != static_cast<std::int64_t>(platform::Signature::kSignatureBytes)) {
        return signatureFile + ": not a signature of " + std::to_string(platform::Signature::kSignatureBytes) +
               " bytes";
    }
    std::ifstream in(signatureFile, std::ios::binary);
    std::vector<std::uint8_t> signature((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that fails to open yields an empty vector instead of an exception, so the length is
    // tested again on the bytes really read.
    if (signature.size() != platform::Signature::kSignatureBytes) return signatureFile + ": cannot be read";
    std::string error;
    if (!platform::Signature::verifyEd25519File(archive, signature, key, &error)) {
        return archive + ": the signature does not verify" + (error.empty() ? "" : " (" + error + ")");
    }
    return {};
}

std::string PatchCheck::historyPaths(const Json& reply) {
    std::string paths;
    const auto historys = reply.find("historys");
    if (historys == reply.end() || !historys->is_array()) return paths;
    for (const Json& entry : *historys) {
        // checkReply has refused anything else; a stray value still never reaches the search path.
        const auto version = entry.is_object() ? entry.find("versionNo") : entry.end();
        // Skipped entries leave no empty piece, because a comma is added only when text is already
        // there: "1.0", a bad entry and "1.2" give "1.0,1.2". Duplicates are kept.
        if (version == entry.end() || !version->is_string() || !isVersionNo(version->get<std::string>())) continue;
        if (!paths.empty()) paths += ",";
        paths += version->get<std::string>();
    }
    return paths;
}

}  // namespace qz
