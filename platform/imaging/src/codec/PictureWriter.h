#pragma once
// The one copy of a load: pixels go from the loader's pipeline straight into
// the store's rows, turned upright on the way.
#include "codec/VipsEngine.h"
#include "session/SessionState.h"
#include "store/PixelStore.h"

namespace plat::img::codec {

// Writes the image into a new picture: CMYK becomes RGB (embedded profile,
// else the SDK's CMYK profile path, else libvips' built-in CMYK profile),
// 16-bit samples stay when keep16 (48 or 16 bits), otherwise 8 bits; grey
// stays grey; alpha becomes the mask. orientation (EXIF values 1 to 8) is the
// turn that makes the pixels upright. Progress goes to the session's load
// callback; an abort stops the pipeline. False with the reason.
bool WritePicture(VipsImage* image, int orientation, bool keep16, session::State& state, store::Picture& picture,
                  CString& error);

}  // namespace plat::img::codec
