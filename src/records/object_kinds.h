// The kinds of object a map defines. Units, items, destructables, doodads,
// abilities, buffs and upgrades share one format of modification data, each
// kind in a member of its own (and, in maps saved by current editors, in a
// skin twin beside it that holds the text fields); a kind is a row of this
// table, its text fields rows of its own, and everything that reads them
// reads every kind through it. Beside the kinds of object stands the map's
// own kind of text: the trigger strings that no object data uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace unitnames {

// A field of object data that holds a text people read: a name, a tooltip,
// a description, a hotkey. Fields set as text that hold data (models, icons,
// lists of codes, codes the game reads) are none.
struct TextField {
    std::string_view code;   // "utip"
    std::string_view label;  // how a translator knows it: "Tooltip"
    bool name = false;       // one of the fields that name an object
    // For a hotkey: the tooltip that shows its key, often in colour
    // ("|cffffcc00V|rillager"). Empty for every other field.
    std::string_view tooltip = {};

    bool isHotkey() const { return !tooltip.empty(); }
};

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
    // Its text fields, the names first.
    std::span<const TextField> fields;

    // The text field of that code; null for another.
    const TextField* field(std::string_view code) const {
        for (const TextField& field : fields) {
            if (field.code == code) return &field;
        }
        return nullptr;
    }
};

namespace kinds {

inline constexpr std::array<TextField, 11> kUnitFields = {{
    {"unam", "Name", true},
    {"upro", "Proper names", true},
    {"unsf", "Editor suffix", true},
    {"utip", "Tooltip"},
    {"utub", "Extended tooltip"},
    {"ides", "Description"},
    {"uhot", "Hotkey", false, "utip"},
    {"utpr", "Revive tooltip"},
    {"uawt", "Awaken tooltip"},
    {"ucun", "Caster upgrade names"},
    {"ucut", "Caster upgrade tooltips"},
}};
inline constexpr std::array<TextField, 6> kItemFields = {{
    {"unam", "Name", true},
    {"unsf", "Editor suffix", true},
    {"utip", "Tooltip"},
    {"utub", "Extended tooltip"},
    {"ides", "Description"},
    {"uhot", "Hotkey", false, "utip"},
}};
inline constexpr std::array<TextField, 2> kDestructableFields = {{
    {"bnam", "Name", true},
    {"bsuf", "Editor suffix", true},
}};
inline constexpr std::array<TextField, 1> kDoodadFields = {{
    {"dnam", "Name", true},
}};
inline constexpr std::array<TextField, 11> kAbilityFields = {{
    {"anam", "Name", true},
    {"ansf", "Editor suffix", true},
    {"atp1", "Tooltip"},
    {"aub1", "Extended tooltip"},
    {"aret", "Learn tooltip"},
    {"arut", "Learn extended tooltip"},
    {"aut1", "Turn-off tooltip"},
    {"auu1", "Turn-off extended tooltip"},
    {"ahky", "Hotkey", false, "atp1"},
    {"arhk", "Learn hotkey", false, "aret"},
    {"auhk", "Turn-off hotkey", false, "aut1"},
}};
inline constexpr std::array<TextField, 4> kBuffFields = {{
    {"fnam", "Name", true},
    {"fnsf", "Editor suffix", true},
    {"ftip", "Tooltip"},
    {"fube", "Extended tooltip"},
}};
inline constexpr std::array<TextField, 5> kUpgradeFields = {{
    {"gnam", "Name", true},
    {"gnsf", "Editor suffix", true},
    {"gtp1", "Tooltip"},
    {"gub1", "Extended tooltip"},
    {"ghk1", "Hotkey", false, "gtp1"},
}};

}  // namespace kinds

// In the order their texts are reported.
inline constexpr std::array<ObjectKind, 7> kObjectKinds = {{
    {"units", "unit data", "war3map.w3u", "war3mapSkin.w3u", false, kinds::kUnitFields},
    {"items", "item data", "war3map.w3t", "war3mapSkin.w3t", false, kinds::kItemFields},
    {"destructables", "destructable data", "war3map.w3b", "war3mapSkin.w3b", false, kinds::kDestructableFields},
    {"doodads", "doodad data", "war3map.w3d", "war3mapSkin.w3d", true, kinds::kDoodadFields},
    {"abilities", "ability data", "war3map.w3a", "war3mapSkin.w3a", true, kinds::kAbilityFields},
    {"buffs", "buff data", "war3map.w3h", "war3mapSkin.w3h", false, kinds::kBuffFields},
    {"upgrades", "upgrade data", "war3map.w3q", "war3mapSkin.w3q", true, kinds::kUpgradeFields},
}};

inline const ObjectKind& kUnitKind = kObjectKinds[0];

// The map's own texts: the blocks of its trigger strings that no object data
// uses (the map's name and description, the texts of its triggers and
// script). They have no object and no field; their member is the table's.
inline constexpr ObjectKind kMapKind = {"map", "map texts", "war3map.wts", {}, false, {}};

// The kind of that name, kMapKind among them, as `same` compares names; null
// for another.
const ObjectKind* objectKindNamed(std::string_view name,
                                  bool (*same)(std::string_view, std::string_view) = nullptr);

// Kinds, each once: kinds of object in the order of kObjectKinds, and the
// map's texts after them.
class ObjectKindSet {
public:
    ObjectKindSet() = default;
    static ObjectKindSet of(const ObjectKind& kind) {
        ObjectKindSet set;
        set.add(kind);
        return set;
    }
    // The seven kinds of object (not the map's texts).
    static ObjectKindSet all();

    void add(const ObjectKind& kind) { asked_[index(kind)] = true; }
    bool contains(const ObjectKind& kind) const { return asked_[index(kind)]; }
    bool empty() const;
    // The kinds of object, in the order of kObjectKinds.
    std::vector<const ObjectKind*> kinds() const;
    // Whether the map's own texts are asked for.
    bool mapTexts() const { return contains(kMapKind); }

private:
    static std::size_t index(const ObjectKind& kind) {
        return &kind == &kMapKind ? kObjectKinds.size() : static_cast<std::size_t>(&kind - kObjectKinds.data());
    }
    std::array<bool, kObjectKinds.size() + 1> asked_{};
};

// The text fields a run reports: the names (the default), every text field,
// or those of the codes given, each in the kinds that have it.
struct FieldChoice {
    bool names = false;
    bool all = false;
    std::vector<std::string> codes;

    static FieldChoice namesOnly() { return {true, false, {}}; }
    static FieldChoice every() { return {false, true, {}}; }
};

// The text fields of one kind that a walk reports, found by their code,
// four bytes compared as one number.
class AskedFields {
public:
    // The kind's fields that `choice` asks for.
    AskedFields(const ObjectKind& kind, const FieldChoice& choice);
    // The kind's names.
    explicit AskedFields(const ObjectKind& kind) : AskedFields(kind, FieldChoice::namesOnly()) {}

    // The field asked for of that code; null for another.
    const TextField* find(std::string_view code) const {
        if (code.size() != 4) return nullptr;
        std::uint32_t number;
        std::memcpy(&number, code.data(), 4);
        for (std::size_t i = 0; i < count_; ++i) {
            if (codes_[i] == number) return fields_[i];
        }
        return nullptr;
    }
    bool empty() const { return count_ == 0; }

private:
    static constexpr std::size_t kMostFields = 16;
    std::array<std::uint32_t, kMostFields> codes_{};
    std::array<const TextField*, kMostFields> fields_{};
    std::size_t count_ = 0;
};

}  // namespace unitnames
