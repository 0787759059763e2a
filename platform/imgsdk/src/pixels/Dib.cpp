/*
 * Hands out the session's pixels, either as a packed DIB in the caller's vector or as direct
 * pointers. The pointer functions start from null and set the result inside the session callback,
 * so every refusal comes back as null.
 */
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

int GetDIB(Session session, int flag, std::vector<BYTE>& dib) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    CString error;
    // Only a flag of exactly 1 turns the option on; other values count as off.
    if (!picture.PackedDib(flag == 1, dib, error)) return session::Fail(state, error);
    return 1;
  });
}

const tagBITMAPINFO* GetBitmapInfoPtr(Session session) {
  const BITMAPINFO* info = nullptr;
  session::WithPicture(session, [&](State&, Picture& picture) {
    info = picture.BitmapInfo();
    return 1;
  });
  return info;
}

BYTE* GetBitsPtr(Session session) {
  BYTE* bits = nullptr;
  session::WithPicture(session, [&](State& state, Picture& picture) {
    if (picture.Width() == 0 || picture.Height() == 0) return session::Fail(state, u"the picture has no pixels");
    // Derived rows of 16- and 48-bit pictures are for reading only.
    bits = picture.HasSixteenBitSamples() ? const_cast<BYTE*>(picture.ReadRows()) : picture.Rows();
    return 1;
  });
  return bits;
}

WORD* GetBits16Ptr(Session session) {
  WORD* samples = nullptr;
  session::WithPicture(session, [&](State& state, Picture& picture) {
    // The sample kind is tested before the size, so an empty 8-bit picture reports the missing
    // 16-bit samples.
    if (!picture.HasSixteenBitSamples()) return session::Fail(state, u"the picture has no 16-bit samples");
    if (picture.Width() == 0 || picture.Height() == 0) return session::Fail(state, u"the picture has no pixels");
    samples = picture.Samples();
    return 1;
  });
  return samples;
}

}  // namespace plat::img
