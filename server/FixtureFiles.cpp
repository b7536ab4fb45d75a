/*
 * Turns a folder of JSON files into fixed replies and gives the server a fallback for requests
 * that have no handler. read() checks each file against the protocol schema and throws on the
 * first bad one; install() registers the results where no handler exists yet, then sets the
 * fallback. Because reading finishes before the first registration, a bad file leaves the server's
 * handlers as they were.
 */
#include "server/FixtureFiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/JsonReader.h"

namespace gameserver {

using qz::Json;
namespace fs = std::filesystem;

namespace {

// The reply fields that carry the role's currencies, which only a scripted handler may send.
constexpr std::array<const char*, 11> kCurrencies = {
    "roleCoin",   "userMoney",        "power",          "physical",  "reiki", "hunyu", "prestige",
    "animalCoin", "eliteSurplusTime", "godSurplusTime", "isMoneyOne"};

// Checks the service name first, then the JSON, then each field, so the error names the earliest
// thing wrong. `where` puts the file's path into the messages.
Json readFile(const fs::path& path, const qz::ServiceMeta& schema, const std::string& service) {
    const std::string where = "fixture " + path.string();
    const std::size_t dot = service.find('.');
    const qz::GroupMeta* group = dot == std::string::npos ? nullptr : schema.group(service.substr(0, dot));
    const auto event =
        group ? group->events.find(service.substr(dot + 1)) : std::map<std::string, qz::EventMeta>::const_iterator();
    // The missing group is tested first: without one, `event` is an empty iterator that must not
    // be compared. Names with ".callFromServer" are pushes, which no request asks for.
    if (!group || event == group->events.end() || service.find(".callFromServer") != std::string::npos)
        throw qz::Error(where + ": \"" + service + "\" is no request service of the protocol");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    Json reply = platform::JsonReader::parse(text.str(), where, &error);
    if (!error.empty()) throw qz::Error(error);
    if (!reply.is_object() || !reply.contains("message"))
        throw qz::Error(where + ": the reply is not a record with a message");
    // Only top-level names are checked; the contents of nested lists are not compared with the
    // schema.
    for (const auto& item : reply.items()) {
        const std::string& name = item.key();
        const auto& outs = event->second.outs;
        if (std::none_of(outs.begin(), outs.end(), [&](const auto& field) { return field.name == name; }))
            throw qz::Error(where + ": " + service + " sends no field \"" + name + "\"");
        if (std::find(kCurrencies.begin(), kCurrencies.end(), name) != kCurrencies.end())
            throw qz::Error(where + ": \"" + name + "\" is a currency field, which a fixed reply leaves out");
    }
    return reply;
}

}  // namespace

std::map<std::string, Json> FixtureFiles::read(const std::string& folder, const qz::ServiceMeta& schema) {
    std::map<std::string, Json> replies;
    // With an error code, the two checks below report failure as false instead of throwing.
    std::error_code failed;
    // Every service a part sends may have a scripted handler: then there is no folder at all.
    if (!fs::exists(folder, failed)) return replies;
    if (!fs::is_directory(folder, failed)) throw qz::Error("fixtures: " + folder + " is not a folder");
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        // stem() drops only the last extension: "ANIMAL.openAnimalUI.json" gives
        // "ANIMAL.openAnimalUI".
        const std::string service = entry.path().stem().string();
        replies[service] = readFile(entry.path(), schema, service);
    }
    return replies;
}

void FixtureFiles::install(GameServer& game, const std::string& folder, std::function<void(const std::string&)> log) {
    // A handler registered earlier is kept, and one registered later through on() replaces the
    // file's reply, so a scripted handler wins in either order.
    for (auto& [service, reply] : read(folder, game.schema()))
        if (!game.handles(service)) game.replyWith(service, reply);
    // Reached only by requests whose ids the schema can name. The log function may be empty, hence
    // the test before the call.
    game.otherwise([log = std::move(log)](GameServer::Exchange& ex) {
        if (log) log("no fixture for " + ex.request.service + ": refused with " + std::to_string(kNoFixture));
        ex.reply({{"message", kNoFixture}});
    });
}

}  // namespace gameserver
