/*
 * Sends requests through the current session and reads JSON values in a strict and a lenient way.
 * The strict readers throw on a bad reply, so a caller should use them before it changes any
 * record; the lenient ones fall back to a default or null.
 */
#include "models/ModelReply.h"

#include <cmath>
#include <set>
#include <utility>

#include "data/TableMetaHelper.h"
#include "lib/Log.h"

namespace qz {

void ModelReply::send(const char* tag, const std::string& service, const Json& args, Session::Reply reply) {
    Session* session = Session::current();
    if (!session) {
        printLog(tag, "no session: %s is not sent", service);
        return;
    }
    session->send(service, args, std::move(reply));
}

bool ModelReply::failed(const Json& error) {
    // Only the boolean false means success: null, 0 and an empty text all count as failure.
    return !(error.is_boolean() && !error.get<bool>());
}

const Json& ModelReply::field(const Json& reply, const std::string& service, const std::string& name) {
    static const Json none;
    if (!reply.is_object()) throw Error(service + ": the reply is no record");
    const auto found = reply.find(name);
    // An explicit null is treated like a missing field. The returned reference points into the
    // reply and lasts no longer than it.
    if (found == reply.end() || found->is_null()) throw Error(service + ": the reply has no " + name);
    (void)none;
    return *found;
}

double ModelReply::number(const Json& reply, const std::string& service, const std::string& name) {
    const Json& value = field(reply, service, name);
    // Refused before numberOf is asked, so true cannot pass as 1.
    if (value.is_boolean()) throw Error(service + ": " + name + " of the reply is no number");
    const auto number = TableMetaHelper::numberOf(value);
    if (!number) throw Error(service + ": " + name + " of the reply is no number");
    return *number;
}

const Json& ModelReply::list(const Json& reply, const std::string& service, const std::string& name) {
    // Static because a reference to it is returned and must outlive the call.
    static const Json none = Json::array();
    if (!reply.is_object()) throw Error(service + ": the reply is no record");
    const auto found = reply.find(name);
    if (found == reply.end() || found->is_null()) return none;
    if (!found->is_array()) throw Error(service + ": " + name + " of the reply is no list");
    return *found;
}

double ModelReply::numberOr(const Json& value, double fallback) {
    if (value.is_number()) return value.get<double>();
    // The text "12" gives 12, while "abc" gives the fallback.
    if (value.is_string()) return TableMetaHelper::numberOf(value).value_or(fallback);
    return fallback;
}

double ModelReply::numberAt(const Json& record, std::string_view name) {
    const auto found = record.find(name);
    return found == record.end() ? 0 : numberOr(*found);
}

const Json& ModelReply::at(const Json& record, std::string_view name) {
    static const Json none;
    const auto found = record.find(name);
    return found == record.end() ? none : *found;
}

double ModelReply::numberIn(const Record& record, std::string_view name) {
    const Json* value = record.lookup(name);
    return value ? numberOr(*value) : 0;
}

Json ModelReply::numberJson(double value) {
    // Below 9e15, which is under 2^53, a double holds whole numbers exactly, so the cast loses
    // nothing: 3.0 becomes 3 and 2.5 stays a real. Infinity and NaN must be ruled out before the
    // cast.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 9e15)
        return Json(static_cast<long long>(value));
    return Json(value);
}

std::vector<std::string> ModelReply::unique(std::vector<std::string> names) {
    std::vector<std::string> out;
    std::set<std::string> seen;
    // insert copies the name into the set before the move empties it; a, b, a gives a, b.
    for (auto& name : names)
        if (seen.insert(name).second) out.push_back(std::move(name));
    return out;
}

void ModelReply::notAvailable(const std::string& what) {
    static std::set<std::string> told;
    if (told.insert(what).second) printLog("MODELS", "%s is not available yet", what);
}

}  // namespace qz
