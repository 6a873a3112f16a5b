#include "records/object_kinds.h"

namespace unitnames {

const ObjectKind* objectKindNamed(std::string_view name, bool (*same)(std::string_view, std::string_view)) {
    for (const ObjectKind& kind : kObjectKinds) {
        if (same != nullptr ? same(kind.name, name) : kind.name == name) return &kind;
    }
    return nullptr;
}

ObjectKindSet ObjectKindSet::all() {
    ObjectKindSet set;
    set.asked_.fill(true);
    return set;
}

bool ObjectKindSet::empty() const {
    for (const bool asked : asked_) {
        if (asked) return false;
    }
    return true;
}

std::vector<const ObjectKind*> ObjectKindSet::kinds() const {
    std::vector<const ObjectKind*> kinds;
    for (const ObjectKind& kind : kObjectKinds) {
        if (contains(kind)) kinds.push_back(&kind);
    }
    return kinds;
}

}  // namespace unitnames
