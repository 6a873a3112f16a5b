// The archive library decompresses bzip2 sectors by calling the decompressor
// until it reports the end of the stream or an error. A damaged sector whose
// stream neither ends nor fails (it runs out of input, or has output left to
// give and no room for it) makes every further call return "no error" without
// consuming or producing a byte: the library would loop forever. Every call
// the library makes goes through this wrapper, which reports such a call as
// damaged data instead, so the member is reported as damaged.
//
// With the system's shared library (Linux), the library resolves the
// decompressor through the dynamic linker, which finds this definition in the
// executable first (it is exported) and the real one with RTLD_NEXT. With the
// library built from its sources and linked statically (Windows), the
// linker's --wrap redirects its calls here (UNITNAMES_WRAP_BZIP2).
#ifdef UNITNAMES_WRAP_BZIP2
#define BZ_EXPORT
#include "bzip2/bzlib.h"  // the library's own copy, linked in with it
extern "C" int __real_BZ2_bzDecompress(bz_stream* stream);
#else
#include <bzlib.h>
#include <dlfcn.h>
#endif

namespace {

using Decompress = int (*)(bz_stream*);

Decompress realDecompress() {
#ifdef UNITNAMES_WRAP_BZIP2
    return &__real_BZ2_bzDecompress;
#else
    static const Decompress real = reinterpret_cast<Decompress>(dlsym(RTLD_NEXT, "BZ2_bzDecompress"));
    return real;
#endif
}

}  // namespace

#ifdef UNITNAMES_WRAP_BZIP2
extern "C" int __wrap_BZ2_bzDecompress(bz_stream* stream) {
#else
extern "C" __attribute__((visibility("default"))) int BZ2_bzDecompress(bz_stream* stream) {
#endif
    const Decompress real = realDecompress();
    if (real == nullptr) return BZ_CONFIG_ERROR;
    const unsigned int inBefore = stream->total_in_lo32;
    const unsigned int outBefore = stream->total_out_lo32;
    const int result = real(stream);
    if (result == BZ_OK && stream->total_in_lo32 == inBefore && stream->total_out_lo32 == outBefore) {
        return BZ_DATA_ERROR;
    }
    return result;
}
