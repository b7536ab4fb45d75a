/*
 * Writes each error it is given to the log and then reports it, whether it escaped a guard or a
 * caller passed it to trackback().
 */
#include "lib/ErrorHandler.h"

#include "lib/ErrorReport.h"
#include "lib/Log.h"

namespace qz {

void ErrorHandler::install() {
    platform::setErrorHandler(&ErrorHandler::handle);
}

void ErrorHandler::handle(const platform::EscapedError& error) {
    const std::string rule(40, '-');
    printLine(rule);
    printLine(kHeading + error.message + "\n");
    printLine(error.traceback);
    printLine(rule);
    ReportError(error.message, error.traceback);
}

void ErrorHandler::trackback(const std::string& message) {
    handle({message, platform::stackTraceback(2), "trackback"});
}

}  // namespace qz
