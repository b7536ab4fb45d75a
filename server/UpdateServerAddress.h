#pragma once

#include <string>

namespace gameserver {

// Where the development server answers as the update server: the port and the path of the build
// setting G_UPDATESERVER ("http://127.0.0.1:8080/backstage/"). Only a loopback address is taken.
struct UpdateServerAddress {
    int port = 80;
    std::string basePath = "/";  // ends in "/"

    // An address that is not "http://" on 127.0.0.1 or localhost with a port number is an Error
    // naming the address and what is wrong with it.
    static UpdateServerAddress parse(const std::string& url);
};

}  // namespace gameserver
