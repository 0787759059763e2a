/*
 * Reads and changes single properties of the picture a session holds. Apart from HasPicture, the
 * calls run through WithPicture, so an unknown handle gives 0 and a session without a picture
 * gives 0 and the text "no picture". Results travel through references the lambdas capture, which
 * stay untouched when the lambda does not run.
 */
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

int GetPictureInfo(Session session, PictureInfo& info) {
  return session::WithPicture(session, [&](State&, Picture& picture) {
    info.width = picture.Width();
    info.height = picture.Height();
    info.bitsPerPixel = picture.BitsPerPixel();
    info.originalWidth = picture.originalWidth;
    info.originalHeight = picture.originalHeight;
    info.format = picture.format;
    info.infoWord = picture.infoWord;
    info.grey = picture.IsGrey() ? 1 : 0;
    info.gamma = picture.gamma;
    return 1;
  });
}

// Looks the session up directly instead of through WithPicture, so asking does not overwrite the
// session's last error text.
bool HasPicture(Session session) {
  const std::shared_ptr<State> state = session::FindSession(session);
  return state && state->picture;
}

int GetResolution(Session session, WORD& x, WORD& y) {
  return session::WithPicture(session, [&](State&, Picture& picture) {
    x = picture.resolutionX;
    y = picture.resolutionY;
    return 1;
  });
}

int SetResolution(Session session, WORD x, WORD y) {
  return session::WithPicture(session, [&](State&, Picture& picture) {
    picture.resolutionX = x;
    picture.resolutionY = y;
    return 1;
  });
}

int SetGamma(Session session, double gamma) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero and negative values.
    if (!(gamma > 0.0)) return session::Fail(state, u"the gamma must be positive");
    picture.gamma = gamma;
    return 1;
  });
}

// A result of 0 can also mean that there is no session or no picture, since the status of
// WithPicture is dropped.
short GetColorTemperature(Session session) {
  short temperature = 0;
  session::WithPicture(session, [&](State&, Picture& picture) {
    temperature = picture.colorTemperature;
    return 1;
  });
  return temperature;
}

// 0 stands both for a picture without a profile and for no picture; only the second sets the error
// text.
int HasICCProfile(Session session) {
  return session::WithPicture(session, [](State&, Picture& picture) { return picture.icc.empty() ? 0 : 1; });
}

int HasOptionalColorSpace(Session session) {
  return session::WithPicture(session, [](State&, Picture& picture) { return picture.optionalColorSpace ? 1 : 0; });
}

int HasAssociatedAlpha(Session session) {
  return session::WithPicture(session, [](State&, Picture& picture) { return picture.associatedAlpha ? 1 : 0; });
}

unsigned long long GetPictureBytes(Session session) {
  unsigned long long bytes = 0;
  session::WithPicture(session, [&](State&, Picture& picture) {
    bytes = picture.StoreBytes();
    return 1;
  });
  return bytes;
}

}  // namespace plat::img
