#pragma once
// A libvips image that reads its pixels from the store's rows while an
// encoder asks for them, so a save makes no copy of the picture of its own.
#include <atomic>
#include <functional>

#include "store/PixelStore.h"

typedef struct _VipsImage VipsImage;

namespace plat::img::save {

// What the encoder is handed: colour (RGB, or one grey band for grey
// pictures), 8-bit or 16-bit samples as the store holds them, and the mask
// as a last band when asked for and there is one (or a transparent colour).
struct StoreImageRequest {
  bool withAlpha = true;
  // The picture's transparent colour, when it has one, joins the mask (an
  // opaque one when it has none): its pixels are handed as transparent.
  bool withTransparentColour = false;
  // Asked for every band of rows the encoder pulls, with the number of rows
  // produced so far (from any of the engine's threads); false stops the save.
  std::function<bool(int rowsDone)> progress;
};

// A new reference (null on failure); the picture and the request must
// outlive every use of it.
VipsImage* NewStoreImage(const store::Picture& picture, const StoreImageRequest& request);

}  // namespace plat::img::save
