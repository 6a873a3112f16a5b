/*
 * Installs LibTomMath as the system LibTomCrypt's process-wide arithmetic.
 */
#include "archive/library_signing.h"

#ifndef UNITNAMES_BUNDLED_STORMLIB
#define LTM_DESC
#include <tomcrypt.h>
#endif

namespace unitnames {

void completeLibrarySigning() {
#ifndef UNITNAMES_BUNDLED_STORMLIB
    // Copies the whole struct, so entries already set are replaced too.
    ltc_mp = ltm_desc;
#endif
}

}  // namespace unitnames
