/*
 * Splits an address into host, port and path in one pass, throwing at the first part that does not
 * fit, so a caller gets either a complete address or an error.
 */
#include "server/UpdateServerAddress.h"

#include <cctype>

#include "lib/Error.h"

namespace gameserver {

UpdateServerAddress UpdateServerAddress::parse(const std::string& url) {
    const auto refuse = [&url](const std::string& why) { return qz::Error("G_UPDATESERVER \"" + url + "\": " + why); };
    const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) throw refuse("not an http:// address");
    // The search starts behind the scheme, whose own slashes would match first.
    const std::size_t slash = url.find('/', scheme.size());
    const std::string authority =
        url.substr(scheme.size(), slash == std::string::npos ? std::string::npos : slash - scheme.size());
    const std::size_t colon = authority.rfind(':');
    const std::string host = authority.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost") {
        throw refuse("the development server listens on loopback only, not on \"" + host + "\"");
    }
    UpdateServerAddress address;
    if (colon != std::string::npos) {
        const std::string digits = authority.substr(colon + 1);
        // Five digits at most keep std::stoi within int; an empty, longer or non-digit text
        // becomes port 0 and is refused with it, as 65536 is by the range.
        bool number = !digits.empty() && digits.size() <= 5;
        for (const char c : digits) number = number && std::isdigit(static_cast<unsigned char>(c));
        const int port = number ? std::stoi(digits) : 0;
        if (port < 1 || port > 65535) throw refuse("\"" + digits + "\" is not a port number");
        address.port = port;
    }
    if (slash != std::string::npos) address.basePath = url.substr(slash);
    if (address.basePath.find_first_of("?#") != std::string::npos) throw refuse("a query has no place in it");
    // basePath is never empty here, so back() is valid; "/backstage" becomes "/backstage/".
    if (address.basePath.back() != '/') address.basePath.push_back('/');
    return address;
}

}  // namespace gameserver
