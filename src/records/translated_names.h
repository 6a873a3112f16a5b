// The names in the languages a run asks for. The walk finds each name in the
// map's default texts; this hands it on in each language, a reference
// resolved through the language's own trigger strings where they hold its
// number, else through the default ones. Literal text is the same in every
// language.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

class TranslatedNames : public NameWriter {
public:
    struct Language {
        std::string code;  // normalised ("deDE")
        // Its own trigger strings; null for a language the map does not
        // carry, whose names are all the default ones.
        const TriggerStringTable* table = nullptr;
    };

    // Hands each record to `next`: first as found, in the default texts,
    // when `withDefaultTexts`, then in each of `languages` in turn.
    TranslatedNames(std::vector<Language> languages, bool withDefaultTexts, NameWriter& next)
        : languages_(std::move(languages)), withDefaultTexts_(withDefaultTexts), next_(next) {}

    bool write(const NameRecord& record) override;
    bool walkAgain() override { return next_.walkAgain(); }
    bool readsTranslations() const override { return next_.readsTranslations(); }
    std::optional<std::string> finish() override { return next_.finish(); }
    std::vector<std::string> notices() const override { return next_.notices(); }

private:
    std::vector<Language> languages_;
    bool withDefaultTexts_;
    NameWriter& next_;
};

}  // namespace unitnames
