#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qz {

class CCBView;

// ccb_map: the controller name of an embedded layout document to the widget class built in its
// place. Each widget class adds its row when it is registered (the key is the class name).
class CcbMap {
public:
    using Factory = std::function<std::shared_ptr<CCBView>()>;

    static CcbMap& shared();

    // A second row under the same name replaces the first.
    void add(const std::string& name, Factory factory);
    // The row made from the class: built with no options.
    template <class T>
    void add(const std::string& name) {
        add(name, [] { return std::static_pointer_cast<CCBView>(T::template create<T>()); });
    }
    void remove(const std::string& name);
    bool has(const std::string& name) const;
    // A new instance of the class of that name; an unknown name is an Error naming it.
    std::shared_ptr<CCBView> create(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Factory> rows_;
};

// The shared map under the system's own name.
inline CcbMap& ccb_map() {
    return CcbMap::shared();
}

}  // namespace qz
