#pragma once
// The codec engine (libvips), started once per process for loaders and savers.
#include <memory>
#include <string>

#include <vips/vips.h>

#include "win32/WinString.h"

namespace plat::img::codec {

// Starts libvips once: untrusted loaders blocked, except the JPEG 2000 and
// ImageMagick loaders, which the SDK calls by name only for headers it has
// recognised itself. False when the engine cannot start.
bool EnsureVips();

// libvips' error buffer as a text (cleared), or the fallback when it is empty.
CString TakeVipsError(const char16_t* fallback);

// An owned reference to a libvips object.
struct VipsUnref {
  void operator()(void* object) const {
    if (object) g_object_unref(object);
  }
};
using ImageRef = std::unique_ptr<VipsImage, VipsUnref>;

}  // namespace plat::img::codec
