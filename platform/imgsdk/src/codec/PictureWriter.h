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
// The image operations write their results the same way: progress goes to
// their phase, and a picture that kept its mask apart (24 bits) keeps it apart.
struct WriteOptions {
  Phase phase = Phase::Load;
  bool maskApart = false;  // an 8-bit RGBA image gives 24 bits and the mask apart, not 32 bits
};
bool WritePicture(VipsImage* image, int orientation, bool keep16, session::State& state, store::Picture& picture,
                  CString& error, const WriteOptions& options = {});

// The colours and samples WritePicture stores, as a pipeline: RGB or grey
// (CMYK and the other spaces converted as above), at most one alpha band,
// 8 bits or, when keep16, 16 bits. False with the reason.
bool NormaliseForStore(ImageRef& image, bool keep16, CString& error);

}  // namespace plat::img::codec
