/*
 * Creates plain 24-bit pictures and converts the session's picture between depths. The conversions
 * decide on a target depth, count a picture that needs no change as success, and share one helper
 * that swaps in the converted picture only once it is complete.
 */
#include <cstring>

#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

int NewPicture(Session session, int width, int height, COLORREF color) {
  return session::WithSession(session, [&](State& state) {
    // Built apart and moved into the session last, so a failed allocation keeps the picture that
    // was there.
    Picture picture;
    CString error;
    if (!picture.Allocate(width, height, 24, error)) return session::Fail(state, error);
    if (width > 0 && height > 0) {
      // Only the first row is filled pixel by pixel, in blue, green, red order; the others are
      // copies of it.
      BYTE* first = picture.Row(0);
      for (int x = 0; x < width; ++x) {
        first[size_t(x) * 3] = GetBValue(color);
        first[size_t(x) * 3 + 1] = GetGValue(color);
        first[size_t(x) * 3 + 2] = GetRValue(color);
      }
      for (int y = 1; y < height; ++y) std::memcpy(picture.Row(y), first, picture.Stride());
    }
    picture.originalWidth = ULONG(width);
    picture.originalHeight = ULONG(height);
    state.picture = std::move(picture);
    return 1;
  });
}

// Replaces the picture by its conversion to the depth, reporting progress.
static int DepthReplaceBy(State& state, Picture& picture, int bitsPerPixel) {
  session::OperationScope operation(state);
  CString error;
  std::optional<Picture> converted =
      picture.Converted(bitsPerPixel, error, session::RowProgress(state, picture.Height()));
  if (!converted) return session::Fail(state, error);
  picture = std::move(*converted);
  // The answer is ignored here because the picture has already been replaced.
  session::ReportProgress(state, Phase::Process, 100);
  return 1;
}

int IncreaseDepth(Session session, int bitsPerPixel) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 48)
      return session::Fail(state, u"the depth is not supported");
    // A depth at or below the present one succeeds without change: asking 24 of a 48-bit picture
    // returns 1.
    if (bitsPerPixel <= picture.BitsPerPixel()) return 1;
    if (bitsPerPixel == 16 && !picture.IsGrey()) return session::Fail(state, u"only a grey picture takes 16 bits");
    return DepthReplaceBy(state, picture, bitsPerPixel);
  });
}

int ConvertToGrey(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const int bits = picture.HasSixteenBitSamples() ? 16 : 8;
    if (picture.BitsPerPixel() == bits && picture.IsGrey()) return 1;
    return DepthReplaceBy(state, picture, bits);
  });
}

int Remove16BitPrecision(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!picture.HasSixteenBitSamples()) return 1;
    // 48 bits become 24; the other 16-bit kind, grey, becomes 8.
    return DepthReplaceBy(state, picture, picture.BitsPerPixel() == 48 ? 24 : 8);
  });
}

}  // namespace plat::img
