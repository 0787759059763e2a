// The description of the picture's embedded ICC profile, read by LittleCMS.
#include "colour/ColourProfile.h"
#include "imgsdk/ImagingCodec.h"
#include "session/SessionState.h"

namespace plat::img {

int GetICCProfileDescription(Session session, CString& description) {
  return session::WithPicture(session, [&](session::State& state, store::Picture& picture) {
    // Emptied first, so that a failure does not leave the caller with the text of an earlier call.
    description = CString();
    if (picture.icc.empty()) return session::Fail(state, u"the picture has no ICC profile");
    const colour::ProfileRef profile = colour::OpenProfile(picture.icc.data(), picture.icc.size());
    if (!profile) return session::Fail(state, u"the ICC profile cannot be read");
    description = colour::Description(profile.get());
    // A profile that opens but yields no text counts as a failure too, so a result of 1 comes with
    // a non-empty description.
    if (description.IsEmpty()) return session::Fail(state, u"the ICC profile has no description");
    return 1;
  });
}

}  // namespace plat::img
