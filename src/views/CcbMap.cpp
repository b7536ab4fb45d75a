/*
 * Holds the table of widget factories that layout binding consults, and answers a bad row or an
 * unknown name with an Error instead of a null widget.
 */
#include "views/CcbMap.h"

#include "lib/Error.h"
#include "views/CCBView.h"

namespace qz {

CcbMap& CcbMap::shared() {
    // Built on first use, so rows may be added during static initialisation.
    static CcbMap instance;
    return instance;
}

void CcbMap::add(const std::string& name, Factory factory) {
    // Refused at registration, so create() can call the factory without checking it.
    if (!factory) throw Error("ccb_map: the row \"" + name + "\" needs a class");
    rows_[name] = std::move(factory);
}

void CcbMap::remove(const std::string& name) {
    rows_.erase(name);
}

bool CcbMap::has(const std::string& name) const {
    return rows_.count(name) != 0;
}

std::shared_ptr<CCBView> CcbMap::create(const std::string& name) const {
    auto it = rows_.find(name);
    if (it == rows_.end()) throw Error("ccb_map: no class for the layout document \"" + name + "\"");
    auto view = it->second();
    if (!view) throw Error("ccb_map: the class of \"" + name + "\" built nothing");
    return view;
}

// Names come out sorted, following the map's order.
std::vector<std::string> CcbMap::names() const {
    std::vector<std::string> out;
    for (const auto& [name, factory] : rows_) out.push_back(name);
    return out;
}

}  // namespace qz
