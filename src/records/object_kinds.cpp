/*
 * Looks kinds up by name and holds the kinds and text fields asked for. ObjectKindSet keeps a flag
 * for each row of kObjectKinds and one more for kMapKind. AskedFields stores the chosen codes as
 * numbers for find to compare, beside pointers into the kind's own field table.
 */
#include "records/object_kinds.h"

#include <algorithm>

namespace unitnames {

const ObjectKind* objectKindNamed(std::string_view name, bool (*same)(std::string_view, std::string_view)) {
    const auto named = [&](const ObjectKind& kind) { return same != nullptr ? same(kind.name, name) : kind.name == name; };
    for (const ObjectKind& kind : kObjectKinds) {
        if (named(kind)) return &kind;
    }
    return named(kMapKind) ? &kMapKind : nullptr;
}

ObjectKindSet ObjectKindSet::all() {
    ObjectKindSet set;
    for (const ObjectKind& kind : kObjectKinds) set.add(kind);
    return set;
}

// The map's flag counts too: a set of kMapKind alone is not empty, though kinds() gives nothing
// for it.
bool ObjectKindSet::empty() const {
    return std::none_of(asked_.begin(), asked_.end(), [](bool asked) { return asked; });
}

std::vector<const ObjectKind*> ObjectKindSet::kinds() const {
    std::vector<const ObjectKind*> kinds;
    for (const ObjectKind& kind : kObjectKinds) {
        if (contains(kind)) kinds.push_back(&kind);
    }
    return kinds;
}

AskedFields::AskedFields(const ObjectKind& kind, const FieldChoice& choice) {
    for (const TextField& field : kind.fields) {
        const bool asked = choice.all || (choice.names && field.name) ||
                           std::find(choice.codes.begin(), choice.codes.end(), field.code) != choice.codes.end();
        // The longest field table has 11 rows, so the 16 places suffice.
        if (!asked || count_ == kMostFields) continue;
        std::memcpy(&codes_[count_], field.code.data(), 4);
        fields_[count_++] = &field;
    }
}

}  // namespace unitnames
