/*
 * Opens libheif at run time and fills a table of function pointers from it. The first call of
 * get() does the loading and keeps the outcome, so all callers share either the one complete table
 * or the same null.
 */
#include "platform/linux/heif_library.h"

#include <dlfcn.h>

namespace kest {

namespace {

template<class Function>
bool resolve(void *library, const char *name, Function &out)
{
    // The pointer type comes from libheif's header and dlsym cannot check it. A name paired with
    // the wrong field in load() may still compile and then fail when called.
    out = reinterpret_cast<Function>(::dlsym(library, name));
    return out != nullptr;
}

const HeifLibrary *load()
{
    void *library = ::dlopen(KEST_LIBHEIF_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    static HeifLibrary heif;
    decltype(&heif_init) init = nullptr;
    const bool complete = resolve(library, "heif_init", init)
        && resolve(library, "heif_context_alloc", heif.contextAlloc)
        && resolve(library, "heif_context_free", heif.contextFree)
        && resolve(library, "heif_check_filetype", heif.checkFiletype)
        && resolve(library, "heif_context_read_from_file", heif.readFromFile)
        && resolve(library, "heif_context_get_primary_image_handle", heif.primaryImageHandle)
        && resolve(library, "heif_image_handle_release", heif.handleRelease)
        && resolve(library, "heif_image_handle_get_width", heif.handleWidth)
        && resolve(library, "heif_image_handle_get_height", heif.handleHeight)
        && resolve(library, "heif_decode_image", heif.decodeImage)
        && resolve(library, "heif_image_release", heif.imageRelease)
        && resolve(library, "heif_image_get_plane_readonly", heif.planeReadonly)
        && resolve(library, "heif_image_get_width", heif.imageWidth)
        && resolve(library, "heif_image_get_height", heif.imageHeight);
    // The chain stops at the first missing name, which can leave the table partly filled;
    // returning null keeps it from being used.
    if (!complete) {
        ::dlclose(library);
        return nullptr;
    }
    // Reference-counted in libheif; kept, like the library, for the life of the process.
    init(nullptr);
    return &heif;
}

} // namespace

const HeifLibrary *HeifLibrary::get()
{
    // C++ runs this initialiser once even when several threads arrive together. A failure is kept
    // as well, so a library installed later is found only by a new process.
    static const HeifLibrary *const loaded = load();
    return loaded;
}

} // namespace kest
