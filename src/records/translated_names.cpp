/*
 * Turns one record into a copy per language, stopping as soon as the next writer refuses one.
 */
#include "records/translated_names.h"

#include <optional>

namespace unitnames {

bool TranslatedNames::write(const NameRecord& record) {
    if (withDefaultTexts_ && !next_.write(record)) return false;
    const bool translate = next_.readsTranslations();
    for (const Language& language : languages_) {
        NameRecord translated = record;
        translated.locale = language.code;
        // Failing this, the copy goes on with the default text, only its locale changed.
        if (translate && record.string && language.table != nullptr) {
            if (const std::optional<TriggerString> own = language.table->find(*record.string)) {
                translated.text = *own;
                translated.resolved = Resolution::kLocale;
                // The PO catalog takes its source text from here when resolved is kLocale.
                translated.defaultText = record.text;
            }
        }
        if (!next_.write(translated)) return false;
    }
    return true;
}

}  // namespace unitnames
