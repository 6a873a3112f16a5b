// The kinds of object a map defines. Units, items, destructables, doodads,
// abilities, buffs and upgrades share one format of modification data, each
// kind in a member of its own (and, in maps saved by current editors, in a
// skin twin beside it that holds the text fields); a kind is a row of this
// table, and everything that reads them reads every kind through it.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace unitnames {

struct ObjectKind {
    // How the option and the records name the kind: "units".
    std::string_view name;
    // How messages name its data: "unit data".
    std::string_view data;
    std::string_view member;      // "war3map.w3u"
    std::string_view skinMember;  // "war3mapSkin.w3u"
    // Whether every modification carries, after its value type, a level
    // (a variation, for doodads) and a data pointer: the kinds whose fields
    // take a value per level.
    bool hasLevels;
    // The fields that name an object; the unused ones empty.
    std::array<std::string_view, 3> nameFields;

    bool isNameField(std::string_view fieldCode) const {
        // Four bytes each: compared as such, not with a call per field.
        if (fieldCode.size() != 4) return false;
        for (std::string_view field : nameFields) {
            if (field.size() == 4 && fieldCode[0] == field[0] && fieldCode[1] == field[1] && fieldCode[2] == field[2] &&
                fieldCode[3] == field[3]) {
                return true;
            }
        }
        return false;
    }
};

// In the order their names are reported.
inline constexpr std::array<ObjectKind, 7> kObjectKinds = {{
    {"units", "unit data", "war3map.w3u", "war3mapSkin.w3u", false, {"unam", "upro", "unsf"}},
    {"items", "item data", "war3map.w3t", "war3mapSkin.w3t", false, {"unam", "unsf", {}}},
    {"destructables", "destructable data", "war3map.w3b", "war3mapSkin.w3b", false, {"bnam", "bsuf", {}}},
    {"doodads", "doodad data", "war3map.w3d", "war3mapSkin.w3d", true, {"dnam", {}, {}}},
    {"abilities", "ability data", "war3map.w3a", "war3mapSkin.w3a", true, {"anam", "ansf", {}}},
    {"buffs", "buff data", "war3map.w3h", "war3mapSkin.w3h", false, {"fnam", "fnsf", {}}},
    {"upgrades", "upgrade data", "war3map.w3q", "war3mapSkin.w3q", true, {"gnam", "gnsf", {}}},
}};

inline const ObjectKind& kUnitKind = kObjectKinds[0];

// The kind of that name, as `same` compares names; null for another.
const ObjectKind* objectKindNamed(std::string_view name,
                                  bool (*same)(std::string_view, std::string_view) = nullptr);

// Kinds, each once, in the order of kObjectKinds.
class ObjectKindSet {
public:
    ObjectKindSet() = default;
    static ObjectKindSet of(const ObjectKind& kind) {
        ObjectKindSet set;
        set.add(kind);
        return set;
    }
    static ObjectKindSet all();

    void add(const ObjectKind& kind) { asked_[index(kind)] = true; }
    bool contains(const ObjectKind& kind) const { return asked_[index(kind)]; }
    bool empty() const;
    // The kinds, in the order of kObjectKinds.
    std::vector<const ObjectKind*> kinds() const;

private:
    static std::size_t index(const ObjectKind& kind) { return static_cast<std::size_t>(&kind - kObjectKinds.data()); }
    std::array<bool, kObjectKinds.size()> asked_{};
};

}  // namespace unitnames
