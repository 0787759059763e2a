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
    if (!converted) return session::Fail(state, error);
    picture = std::move(*converted);
    picture.DropMask();
    return 1;
  });
}

bool HasAlphaMask(Session session) {
  return session::WithPicture(session, [](State&, Picture& picture) { return picture.HasMask() ? 1 : 0; }) == 1;
}

}  // namespace plat::img
