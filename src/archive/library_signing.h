// The archive library signs an archive that carries a weak signature (a
// "(signature)" member) again whenever it writes it. The system's build of
// the library (Debian's) calls the system's cryptography library for it, but
// sets up that library's table of arithmetic functions with the size of the
// older table of its own sources: the last entries, among them the random
// numbers that the system's version takes for an RSA signature, stay null,
// and signing calls a null function. This completes the table.
#pragma once

namespace unitnames {

// Call after the library opened or created an archive (it sets the table up
// then, once per process), before it writes one. Does nothing where the
// library is built from its own sources, whose table is whole.
void completeLibrarySigning();

}  // namespace unitnames
