/*
 * Runs a layout document through the reader in collecting mode, then compares the outermost
 * document's controller name with the file name.
 */
#include "platform/ui/LayoutValidator.h"

#include "platform/ui/LayoutReader.h"

namespace platform {

std::string LayoutValidator::baseName(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    // Cuts at the last ".ccbi" along with whatever follows it; a name without it is kept whole.
    const std::size_t dot = name.rfind(".ccbi");
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

std::vector<std::string> LayoutValidator::validate(const std::string& file) {
    std::vector<std::string> problems;
    LayoutReader reader;
    reader.setProblemSink(&problems);
    const NodePtr root = reader.readNodeGraphFromFile(file);
    const auto& managers = reader.getAnimationManagers();
    // The reader lists a document before its embedded ones, so front() belongs to the file itself.
    if (!managers.empty() && managers.front()->getDocumentControllerName() != baseName(file)) {
        problems.push_back(file + ": controller \"" + managers.front()->getDocumentControllerName() +
                           "\" is not the file's base name \"" + baseName(file) + "\"");
    }
    return problems;
}

}  // namespace platform
