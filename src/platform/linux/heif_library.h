#pragma once

#include <libheif/heif.h>

namespace kest {

// The libheif functions the picture decoder uses, from the library loaded at the first
// HEIF file. Linked at start, libheif brought its encoders and codecs into every helper
// (some 2 MB resident), though most never meet such a file.
struct HeifLibrary {
    decltype(&heif_context_alloc) contextAlloc;
    decltype(&heif_context_free) contextFree;
    decltype(&heif_check_filetype) checkFiletype;
    decltype(&heif_context_read_from_file) readFromFile;
    decltype(&heif_context_get_primary_image_handle) primaryImageHandle;
    decltype(&heif_image_handle_release) handleRelease;
    decltype(&heif_image_handle_get_width) handleWidth;
    decltype(&heif_image_handle_get_height) handleHeight;
    decltype(&heif_decode_image) decodeImage;
    decltype(&heif_image_release) imageRelease;
    decltype(&heif_image_get_plane_readonly) planeReadonly;
    decltype(&heif_image_get_width) imageWidth;
    decltype(&heif_image_get_height) imageHeight;

    // Loads and initialises the library once per process (any thread); null when it is
    // not installed or lacks a function. It stays loaded.
    static const HeifLibrary *get();
};

} // namespace kest
