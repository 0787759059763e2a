#pragma once
// The image operations' one pass through libvips: the store's pixels go in
// through the save bridge (read as the pipeline asks for them), the result
// comes out through the load bridge into a new picture of the same kind, so
// an operation makes no copy of the picture of its own.
#include <functional>
#include <vector>

#include "codec/VipsEngine.h"
#include "session/SessionState.h"
#include "store/PixelStore.h"

namespace plat::img::ops {

// The operation: from the picture as an image (colour bands, then the mask as
// a last band when the picture has one; 8- or 16-bit samples as stored) to
// the result image, which holds the next reference; false on failure (the
// engine takes libvips' error text).
using Build = std::function<bool(VipsImage* in, codec::ImageRef& out)>;

// The record values and metadata beside the pixels, from one picture to another.
void CopyRecord(const store::Picture& from, store::Picture& to);

// Runs the operation into `result`: the result's samples are cast back to the
// picture's format, its last band becomes the mask when it has one band more
// than colour, and the picture's record values and metadata come along.
// Progress goes to the processing phase; an abort stops the pass. False with
// the session's error text set.
bool RunInto(session::State& state, const store::Picture& picture, const Build& build, store::Picture& result);
// The same, replacing the picture; 1 or 0 as the SDK calls answer.
int Replace(session::State& state, store::Picture& picture, const Build& build);

// The operation rectangle clipped to the picture as left, top, width, height;
// the whole picture without a rectangle. False when nothing is left.
bool OperationArea(const session::State& state, const store::Picture& picture, VipsRect& area);

// Applies `colour` to the colour bands only, inside the operation rectangle:
// the mask band and the pixels outside the rectangle stay as they are.
bool OnColourInArea(const session::State& state, const store::Picture& picture, VipsImage* in, codec::ImageRef& out,
                    const std::function<bool(VipsImage* colour, codec::ImageRef& out)>& colour);

// The samples' full value: 255, or 65535 for 16-bit samples.
inline double FullValue(const store::Picture& picture) { return picture.HasSixteenBitSamples() ? 65535.0 : 255.0; }

// One curve per colour band (one for grey pictures, three otherwise), each
// with FullValue + 1 entries, applied through a look-up table.
using Curves = std::vector<std::vector<double>>;
bool ApplyCurves(const store::Picture& picture, VipsImage* colour, const Curves& curves, codec::ImageRef& out);

// Takes a libvips result: true and `out` holds it, or false for a failed call.
// The image by reference: read after the call has set it.
inline bool Took(int result, VipsImage*& image, codec::ImageRef& out) {
  if (result) return false;
  out.reset(image);
  return true;
}

}  // namespace plat::img::ops
