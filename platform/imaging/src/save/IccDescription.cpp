// The description of the picture's embedded ICC profile, read by LittleCMS.
#include <lcms2.h>

#include <vector>

#include "imaging/ImagingCodec.h"
#include "session/SessionState.h"
#include "win32/ScopeExit.h"

namespace plat::img {

// Asks LittleCMS twice, first for the size and then for the text, and re-encodes the result as
// UTF-16. The scope exit closes the profile on each return after a successful open.
int GetICCProfileDescription(Session session, CString& description) {
  return session::WithPicture(session, [&](session::State& state, store::Picture& picture) {
    // Cleared before the checks, so a failure below leaves an empty text, not the caller's old
    // one.
    description = CString();
    if (picture.icc.empty()) return session::Fail(state, u"the picture has no ICC profile");
    cmsHPROFILE profile = cmsOpenProfileFromMem(picture.icc.data(), cmsUInt32Number(picture.icc.size()));
    if (!profile) return session::Fail(state, u"the ICC profile cannot be read");
    auto close = MakeScopeExit([&] { cmsCloseProfile(profile); });
    const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
    if (bytes == 0) return session::Fail(state, u"the ICC profile has no description");
    // LittleCMS hands out wchar_t (UTF-32 here); the SDK's texts are UTF-16.
    std::vector<wchar_t> wide(bytes / sizeof(wchar_t) + 1, 0);
    cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", wide.data(), cmsUInt32Number(wide.size() * sizeof(wchar_t)));
    std::u16string text;
    for (wchar_t c : wide) {
      if (c == 0) break;
      const char32_t u = char32_t(c);
      // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
      // 0xD83D and 0xDE00. Lone surrogates and values beyond 0x10FFFF are dropped.
      if (u >= 0x10000 && u <= 0x10FFFF) {
        text += char16_t(0xD800 + ((u - 0x10000) >> 10));
        text += char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
      } else if (u < 0xD800 || (u >= 0xE000 && u < 0x10000)) {
        text += char16_t(u);
      }
    }
    description = CString(std::u16string_view(text));
    return 1;
  });
}

}  // namespace plat::img
