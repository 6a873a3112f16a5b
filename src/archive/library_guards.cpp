// Two functions of the archive library that damaged data makes misbehave
// beyond what a caller can see coming, wrapped so that they fail instead:
//
// - The bzip2 decompressor. The library decompresses a bzip2 sector by calling
//   it until it reports the end of the stream or an error. A damaged stream
//   that does neither (it runs out of input, or has output left to give and
//   no room for it) makes every further call return "no error" without
//   consuming or producing a byte, and the library loops forever. A call that
//   makes no progress is reported as damaged data here.
// - The library's sector decompression, which asserts that a sector's
//   compression byte is not the one value it cannot handle there, and the
//   packaged library keeps its assertions: a sector naming it would abort the
//   process. Such a sector is reported as damaged here.
//
// With the system's shared library (Linux), the library calls both through
// the dynamic linker, which finds these definitions in the executable first
// (they are exported) and the real ones with RTLD_NEXT. With the library built
// from its sources and linked statically (Windows), the linker's --wrap
// redirects its calls here (UNITNAMES_WRAP_LIBRARY).
#include <StormLib.h>

#ifdef UNITNAMES_WRAP_LIBRARY
#define BZ_EXPORT
#include "bzip2/bzlib.h"  // the library's own copy, linked in with it
extern "C" int __real_BZ2_bzDecompress(bz_stream* stream);
extern "C" int __real_SCompDecompress(void* out, int* outSize, void* in, int inSize);
#define GUARD(name) __wrap_##name
#else
#include <bzlib.h>
#include <dlfcn.h>
#define GUARD(name) name
#endif

namespace {

template <typename Function>
Function realFunction([[maybe_unused]] Function wrapped, [[maybe_unused]] const char* name) {
#ifdef UNITNAMES_WRAP_LIBRARY
    return wrapped;
#else
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
#endif
}

#ifdef UNITNAMES_WRAP_LIBRARY
#define REAL(name) realFunction(&__real_##name, #name)
#else
#define REAL(name) realFunction(static_cast<decltype(&name)>(nullptr), #name)
#endif

}  // namespace

extern "C" __attribute__((visibility("default"))) int GUARD(BZ2_bzDecompress)(bz_stream* stream) {
    static const auto real = REAL(BZ2_bzDecompress);
    if (real == nullptr) return BZ_CONFIG_ERROR;
    const unsigned int inBefore = stream->total_in_lo32;
    const unsigned int outBefore = stream->total_out_lo32;
    const int result = real(stream);
    if (result == BZ_OK && stream->total_in_lo32 == inBefore && stream->total_out_lo32 == outBefore) {
        return BZ_DATA_ERROR;
    }
    return result;
}

extern "C" __attribute__((visibility("default"))) int WINAPI GUARD(SCompDecompress)(void* out, int* outSize, void* in,
                                                                                    int inSize) {
    static const auto real = REAL(SCompDecompress);
    // A sector that is really compressed starts with its compression byte.
    const bool compressed = outSize != nullptr && inSize >= 1 && *outSize > inSize;
    if (real == nullptr || (compressed && *static_cast<const unsigned char*>(in) == MPQ_COMPRESSION_LZMA)) {
        SetLastError(ERROR_FILE_CORRUPT);
        return 0;
    }
    return real(out, outSize, in, inSize);
}
