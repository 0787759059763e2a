/*
 * Reads, sets and removes the session picture's alpha mask, and keeps its transparent colour, a
 * separate record of a colour and an index. Setters check sizes and indexes before they change
 * anything, so a refused call leaves the picture as it was.
 */
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

int GetAlphaMask(Session session, std::vector<BYTE>& mask) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!picture.HasMask()) return session::Fail(state, u"the picture has no alpha mask");
    mask = picture.Mask();
    return 1;
  });
}

int SetAlphaMask(Session session, const BYTE* mask, size_t bytes) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const size_t expected = size_t(picture.Width()) * size_t(picture.Height());
    // The mask needs one byte per pixel, without row padding: 10 x 4 takes exactly 40. A null mask
    // passes only for a picture without pixels.
    if (bytes != expected || (expected && !mask))
      return session::Fail(state, u"the mask's size does not match the picture");
    picture.SetMask(mask);
    return 1;
  });
}

int RemoveAlphaMask(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (picture.BitsPerPixel() != 32) {
      picture.DropMask();
      return 1;
    }
    // At 32 bits the mask is the fourth byte: without it the picture has 24.
    CString error;
    std::optional<Picture> converted = picture.Converted(24, error);
    // A failed conversion returns here with the 32-bit picture and its mask intact.
    if (!converted) return session::Fail(state, error);
    picture = std::move(*converted);
    picture.DropMask();
    return 1;
  });
}

namespace {

// An 8-bit picture's table as its DIB shows it: 256 entries.
constexpr int kMaskTableEntries = 256;

}  // namespace

int SetTransparentIndex(Session session, int index) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (index < 0) {
      picture.transparentColour.reset();
      return 1;
    }
    if (picture.BitsPerPixel() != 8) return session::Fail(state, u"the picture has no colour table");
    if (index >= kMaskTableEntries) return session::Fail(state, u"the index is beyond the colour table");
    // The colour is looked up now and stored beside the index, so a later change to the table does
    // not reach the stored colour.
    picture.transparentColour = Picture::TransparentColour{picture.TableColour(index), index};
    return 1;
  });
}

int SetTransparentColor(Session session, COLORREF color, int index) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (picture.BitsPerPixel() == 8 && index >= kMaskTableEntries)
      return session::Fail(state, u"the index is beyond the colour table");
    // Any negative index is stored as -1. The upper limit above applies to 8-bit pictures only; at
    // other depths the index is kept as given.
    picture.transparentColour = Picture::TransparentColour{color, index < 0 ? -1 : index};
    return 1;
  });
}

int GetTransparentColor(Session session, COLORREF& color, int& index) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // On failure the caller's color and index are left untouched.
    if (!picture.transparentColour) return session::Fail(state, u"the picture has no transparent colour");
    color = picture.transparentColour->colour;
    index = picture.transparentColour->index;
    return 1;
  });
}

const BYTE* GetAlphaMaskPtr(Session session) {
  const BYTE* mask = nullptr;
  session::WithPicture(session, [&](State&, Picture& picture) {
    // Row 0 exists only when the height is above 0. A missing mask gives null without setting an
    // error text, unlike GetAlphaMask.
    mask = picture.Height() > 0 ? picture.MaskApartRow(0) : nullptr;
    return mask ? 1 : 0;
  });
  return mask;
}

bool HasAlphaMask(Session session) {
  // Comparing with 1 makes every other result, failures included, count as no mask.
  return session::WithPicture(session, [](State&, Picture& picture) { return picture.HasMask() ? 1 : 0; }) == 1;
}

}  // namespace plat::img
