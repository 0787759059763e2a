// The image object: its session's life cycle, the information record, errors
// and log, progress and abort, and the operation rectangle.
#include "imaging/VXPIP.h"

#include <algorithm>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingSdk.h"

namespace img = plat::img;

void VXPIP::SImageInfo::Reset() {
  m_nWidth = m_nHeight = 0;
  m_nBPP = 0;
  m_bReduced = m_bThumbnail = false;
  m_nXResolution = m_nYResolution = 0;
  m_nOriginalWidth = m_nOriginalHeight = 0;
  m_nColorTemperature = 0;
  // A negative format means unknown; FillImageInfo then falls back to the format it saved before
  // the reset.
  m_nFormat = -1;
  m_nSDKInfo = 0;
  m_bGray = m_bHasICCProfile = m_bOptionalColorSpace = false;
  m_strICCProfileName.Empty();
  m_dGamma = 2.2;
  m_strFileName.Empty();
  m_nPage = 0;
  m_bPreMultiplyAlpha = false;
}

// ---- construction and session

VXPIP::VXPIP(CTZLLogfile* log, bool initRAW) : m_pLog(log) {
  // Exceptions end here, so construction goes on without a session; a zero m_nSession marks that
  // state, and the methods that depend on it test for it.
  try {
    m_nSession = img::NewSession();
    if (!m_nSession && m_pLog) {
      CString text;
      text.Format(u"VXPIP::NewSession failed with %s", GetLastErrorMessage().GetString());
      m_pLog->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  Init(nullptr);
  if (initRAW) InitRAWParameters();
}

// All the work is done by the assignment, so a member that copies must carry has to be handled
// there, in Copy or in Init.
VXPIP::VXPIP(const VXPIP& other) : CObject() { *this = other; }

VXPIP& VXPIP::operator=(const VXPIP& other) {
  // Destroy below would otherwise close the very session that is to be copied.
  if (this == &other) return *this;
  Destroy();
  // Cleared so that Init takes over the log of the other object; with a log still set, Init might
  // keep the old one.
  m_pLog = nullptr;
  m_pOpCallback = nullptr;
  m_nOpCallbackUser = 0;
  m_nItemWidth = 0;
  m_rcOp = other.m_rcOp;
  m_nOpRectFlag = other.m_nOpRectFlag;
  // Copy comes first because it provides the session that Init then configures. Its result is not
  // needed: a source without a picture gives a new session, and Init still takes over the other's
  // callback and colours.
  Copy(other);
  Init(&other);
  return *this;
}

VXPIP::~VXPIP() { Destroy(); }

void VXPIP::Destroy() {
  DropPIPDC();
  // The destructor runs through here, and an exception leaving a destructor would end the program.
  try {
    if (m_nSession) img::DestroySession(m_nSession);
  } catch (...) {
  }
  // Zeroing the handle makes a second Destroy skip the session, which matters because Assign, Copy
  // and the destructor all call it. The log and the callback are left as they are.
  m_nSession = 0;
  m_ImageInfo.Reset();
  m_bRAWParametersSet = false;
}

void VXPIP::Init(const VXPIP* other) {
  try {
    // The object keeps its own log if the other has none or the same one; in all other cases it
    // takes the other's, which may be null.
    if (other && !(m_pLog && (!other->m_pLog || other->m_pLog == m_pLog))) m_pLog = other->m_pLog;
    m_pOpCallback = nullptr;
    m_nOpCallbackUser = 0;
    m_nLastError = eErrorNone;
    m_nRenderBackColor = 0;
    m_nJPEGQuality = 75;
    m_bJPEGSecondFlag = true;
    m_nItemWidth = 0;
    m_bRAWParametersSet = false;
    COLORREF background = COLORREF(0);
    if (other) {
      background = other->m_crBackground;
      m_nItemWidth = other->m_nItemWidth;
      m_nRenderBackColor = other->m_nRenderBackColor;
      m_pOpCallback = other->m_pOpCallback;
      m_nOpCallbackUser = other->m_nOpCallbackUser;
    }
    m_crBackground = background;
    // These settings belong to the session, so they are needed again for each new one. Without a
    // session only the members above get their defaults.
    if (m_nSession) {
      EnableAutoDetectFormat(true);
      EnableICCProfileSave(true);
      EnableAutoRotate(true);
      EnablePSDCompositeImage(true);
      // A copy keeps the colour it was given; a new object starts from black.
      SetBackgroundColor(background);
      SetJPEGParams(80, 0.1, true, false);
      ChangeSettings(u"VXPIP::EnableUndo failed with %s", [](img::SessionSettings& s) { s.undo = false; });
      // CMYK loads use the CMYK profile colour management found, if any.
      const CString cmyk = CachedCMYKProfilePath();
      if (!cmyk.IsEmpty()) SetCMYKProfilePath(cmyk.GetString());
      Set16BitPrecision(true, true);
    }
    // Comes after the callback members are set, since it registers or clears the session's
    // callbacks according to them.
    ConnectCallbacks();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// With adopt the object takes over the handle and will close it in Destroy; without it the caller
// keeps the handle and the object works on a duplicate. The session must not be the object's own,
// as Destroy runs first. Init is not called, so its settings are not applied here.
bool VXPIP::Assign(ULONG session, bool adopt) {
  Destroy();
  try {
    m_nSession = adopt ? session : img::DuplicateSession(session);
    if (!m_nSession) return false;
    ConnectCallbacks();
    FillImageInfo(true, nullptr);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

// The other object must be a different one: Destroy runs before anything is read from it. The
// assignment operator makes that check before calling.
bool VXPIP::Copy(const VXPIP& other) {
  Destroy();
  try {
    // With nothing to copy, the object gets a new session with default settings, and false tells
    // the caller that no picture came over.
    if (!other.m_nSession || !other.HasImage()) {
      m_nSession = img::NewSession();
      Init(nullptr);
      return false;
    }
    m_nSession = img::DuplicateSession(other.m_nSession);
    if (!m_nSession) {
      LogWarning(u"VXPIP::Copy failed with %s", __LINE__);
      return false;
    }
    // The duplicate must call back this object, never the original.
    ConnectCallbacks();
    // Passes the other's file name so that the record keeps it; a new picture without a name would
    // get an empty one.
    FillImageInfo(true, other.m_ImageInfo.m_strFileName.GetString(), 0, false);
    // FillImageInfo works these values out anew from the duplicate and always clears the thumbnail
    // flag, so the source's own values must be put back after it.
    m_ImageInfo.m_bPreMultiplyAlpha = other.m_ImageInfo.m_bPreMultiplyAlpha;
    m_nItemWidth = other.m_nItemWidth;
    m_crBackground = other.m_crBackground;
    m_ImageInfo.m_nOriginalWidth = other.m_ImageInfo.m_nOriginalWidth;
    m_ImageInfo.m_nOriginalHeight = other.m_ImageInfo.m_nOriginalHeight;
    m_ImageInfo.m_bReduced = other.m_ImageInfo.m_bReduced;
    m_ImageInfo.m_bThumbnail = other.m_ImageInfo.m_bThumbnail;
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

bool VXPIP::Swap(VXPIP& other) {
  try {
    // Only this side is given a session when it has none; the other's handle is passed as it is.
    if (!m_nSession) {
      m_nSession = img::NewSession();
      if (!m_nSession) return false;
      ConnectCallbacks();
    }
    // The pictures change places but the handles stay, so each session keeps calling back the
    // object it was registered with.
    if (img::ExchangePictures(m_nSession, other.m_nSession) != 1) {
      LogWarning(u"VXPIP::Swap failed with %s", __LINE__);
      return false;
    }
    // The record describes the picture, so it must move along with it, and only once the exchange
    // has succeeded.
    std::swap(m_ImageInfo, other.m_ImageInfo);
    return true;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

void VXPIP::Unload() {
  try {
    if (m_nSession) {
      // A single pixel replaces the picture before it is unloaded. Unlike Destroy, the session is
      // meant to stay open for the next load.
      Create(1, 1, 24, COLORREF(0));
      if (img::UnloadPicture(m_nSession) != 1) LogWarning(u"VXPIP::Unload failed with %s", __LINE__);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Must come last, because Create has just filled the record with the 1 x 1 picture.
  m_ImageInfo.Reset();
}

bool VXPIP::Create(int width, int height, int bitsPerPixel, COLORREF color) {
  try {
    // A picture the SDK could not make (too big, no memory) is a failure;
    // the session and its error text stay for the caller.
    if (img::NewPicture(m_nSession, std::max(width, 0), std::max(height, 0), color) != 1) {
      SetLastError(eErrorArgument, nullptr);
      LogWarning(u"VXPIP::Create failed with %s", __LINE__);
      return false;
    }
    // Brings the record up to date before the depth is compared below.
    FillImageInfo(true);
    bool done = true;
    // Should the new picture have 24 bits, a request for 32 raises the depth, one for 8 turns it
    // to grey and one for 24 changes nothing.
    if (BPP() < bitsPerPixel) {
      done = IncreaseBPP(static_cast<BYTE>(bitsPerPixel));
    } else if (BPP() > bitsPerPixel) {
      done = img::ConvertToGrey(m_nSession) == 1;
      if (!done) LogWarning(u"VXPIP::ConvertToGrey failed with %s", __LINE__);
      FillImageInfo(false);
    }
    // Starts the mask at 255 throughout. A failure here makes the result false but keeps the
    // picture.
    if (!FillAlphaMask(BYTE(255))) done = false;
    FillImageInfo(false);
    return done;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  // Reached only after an exception; here the session is dropped, while the ordinary failures
  // above keep it.
  Destroy();
  return false;
}

// ---- information

int VXPIP::BitsPerChannel() const { return IsGray() ? BPP() : BPP() / 3; }

ULONGLONG VXPIP::GetMemoryUsed() const {
  constexpr ULONGLONG kOverhead = 65536;
  if (!m_nSession) return kOverhead;
  const ULONGLONG pixels = ULONGLONG(std::max(Width(), 0)) * ULONGLONG(std::max(Height(), 0));
  // An estimate by depth, not a measurement: 4 bytes a pixel up to 24 bits, 8 above, plus a fixed
  // share. 1000 x 1000 at 24 bits gives 4,065,536.
  return pixels * (BPP() <= 24 ? 4 : 8) + kOverhead;
}

// Rebuilds the whole record from the session. Call it after each change to the picture; newPicture
// or a file name replaces the stored name and page, otherwise both survive.
void VXPIP::FillImageInfo(bool newPicture, const char16_t* file, short page, bool keepPreMultiply) {
  // These four are saved because Reset wipes them and the session may not be able to give them
  // back.
  const CString oldFile = m_ImageInfo.m_strFileName;
  const WORD oldPage = m_ImageInfo.m_nPage;
  const bool oldPreMultiply = m_ImageInfo.m_bPreMultiplyAlpha;
  const int oldFormat = m_ImageInfo.m_nFormat;
  m_ImageInfo.Reset();
  try {
    SImageInfo& r = m_ImageInfo;
    img::PictureInfo info;
    // A failed query is only logged; the code goes on with whatever info holds.
    if (img::GetPictureInfo(m_nSession, info) != 1) LogWarning(u"VXPIP::FillImageInfo failed with %s", __LINE__);
    r.m_nWidth = info.width;
    r.m_nHeight = info.height;
    r.m_nBPP = static_cast<BYTE>(info.bitsPerPixel);
    r.m_nOriginalWidth = info.originalWidth;
    r.m_nOriginalHeight = info.originalHeight;
    r.m_nFormat = info.format;
    r.m_nSDKInfo = info.infoWord;
    r.m_dGamma = info.gamma;
    // With no original size reported, the picture counts as its own original and so not as
    // reduced.
    if (r.m_nOriginalWidth == 0 && r.m_nOriginalHeight == 0) {
      r.m_nOriginalWidth = ULONG(std::max(r.m_nWidth, 0));
      r.m_nOriginalHeight = ULONG(std::max(r.m_nHeight, 0));
    }
    WORD x = 0, y = 0;
    // On failure x and y hold the 72 fallback, but the record keeps 0, so an unknown resolution
    // can be told from a real 72.
    if (GetPhysicalPixelsPerInch(x, y)) {
      r.m_nXResolution = x;
      r.m_nYResolution = y;
    }
    r.m_bGray = info.grey == 1;
    if (r.m_nFormat < 0) r.m_nFormat = oldFormat;
    if (newPicture || file) {
      r.m_strFileName = file ? file : u"";
      r.m_nPage = static_cast<WORD>(page);
    } else {
      r.m_strFileName = oldFile;
      r.m_nPage = oldPage;
    }
    // For an original of 4000 x 3000, a picture of 3000 x 4000 is compared crosswise and is not
    // reduced, while 750 x 1000 is.
    const ULONGLONG w = ULONG(std::max(r.m_nWidth, 0)), h = ULONG(std::max(r.m_nHeight, 0));
    const ULONGLONG ow = r.m_nOriginalWidth, oh = r.m_nOriginalHeight;
    // A portrait picture of a landscape original was rotated: compare crosswise.
    if (w >= h || oh >= ow)
      r.m_bReduced = w < ow || h < oh;
    else
      r.m_bReduced = h < ow || w < oh;
    // Nothing read here tells a thumbnail, so the flag has to be set after this call, as Copy
    // does.
    r.m_bThumbnail = false;
    r.m_nColorTemperature = img::GetColorTemperature(m_nSession);
    r.m_bOptionalColorSpace = img::HasOptionalColorSpace(m_nSession) == 1;
    r.m_bHasICCProfile = img::HasICCProfile(m_nSession) == 1;
    VXBlob profile;
    CString description;
    // The name is stored only if the profile's bytes can be read too; otherwise it stays empty
    // from the reset.
    if (r.m_bHasICCProfile && GetICCProfile(profile) &&
        img::GetICCProfileDescription(m_nSession, description) == 1)
      r.m_strICCProfileName = description;
    if (keepPreMultiply) {
      r.m_bPreMultiplyAlpha = oldPreMultiply;
    } else {
      CString ext = VXFileSystem::GetExtFromFileName(r.m_strFileName);
      // The comparisons below are with upper-case extensions, so a name ending in .png must match
      // too.
      ext.MakeUpper();
      const int f = r.m_nFormat;
      // Format 76 alone does not decide; the extension does. With .TIF it counts as layered, with
      // .PNG it takes the first branch below, and with other extensions the flag ends up false.
      // Layered pictures get the flag only if their alpha is not already associated, since
      // multiplying twice would darken the edges.
      const bool layered = (f >= 16 && f <= 28) || f == 31 || f == 54 ||
                           (f == 76 && (ext == u".PSD" || ext == u".TIF" || ext == u".TIFF"));
      if (f == 11 || (f == 76 && ext == u".PNG"))
        r.m_bPreMultiplyAlpha = true;
      else if (layered)
        r.m_bPreMultiplyAlpha = img::HasAssociatedAlpha(m_nSession) != 1;
      else
        r.m_bPreMultiplyAlpha = false;
    }
  } catch (...) {
    // The record may be only partly filled at this point; the fields not reached keep their reset
    // values.
    LogCurrentException(__LINE__);
  }
}

short VXPIP::GetColorTemperature() const { return img::GetColorTemperature(m_nSession); }

bool VXPIP::GetPhysicalPixelsPerInch(WORD& x, WORD& y) const {
  if (img::GetResolution(m_nSession, x, y) == 1) return true;
  // Callers that ignore the result still get a resolution they can divide by.
  x = y = 72;
  return false;
}

bool VXPIP::SetPhysicalPixelsPerInch(WORD x, WORD y) {
  if (img::SetResolution(m_nSession, x, y) != 1) {
    LogWarning(u"VXPIP::SetPhysicalPixelsPerInch failed with %s", __LINE__);
    return false;
  }
  // The record changes only after the session has accepted the values, so the two stay in step.
  m_ImageInfo.m_nXResolution = x;
  m_ImageInfo.m_nYResolution = y;
  return true;
}

bool VXPIP::GetICCProfile(VXBlob& profile) const {
  // Cleared first, so a false result for a missing profile leaves an empty blob and not an earlier
  // one.
  profile.Clear();
  std::vector<BYTE> bytes;
  if (img::GetMetadata(m_nSession, img::Metadata::ICC, bytes) != 1 || bytes.empty()) return false;
  return ToBlob(bytes, profile);
}

// ---- errors and log

CString VXPIP::GetLastErrorMessage() const {
  if (!m_nSession) return CString();
  return img::GetLastErrorText(m_nSession);
}

void VXPIP::SetLastError(EError error, const char16_t* text) const {
  m_nLastError = error;
  // A null text means the session's own message, so it has to be fetched before a later call on
  // the session can replace it.
  m_strLastError = text ? CString(text) : GetLastErrorMessage();
}

// A guard for operations: on false the last error is already set, and the caller just returns.
bool VXPIP::NeedImage() const {
  if (HasImage()) return true;
  SetLastError(eErrorNoImage, u"no picture");
  return false;
}

void VXPIP::LogWarning(const char16_t* format, int line) const {
  if (!m_pLog) return;
  CString text;
  // The format must hold exactly one %s, which receives the session's error text. The line is
  // passed in because __LINE__ here would always name this function.
  text.Format(format, GetLastErrorMessage().GetString());
  m_pLog->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

void VXPIP::LogWarning(const char16_t* format, const CString& value, int line) const {
  if (!m_pLog) return;
  CString text;
  // Here the %s receives the given value in place of the session's error text.
  text.Format(format, value.GetString());
  m_pLog->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

void VXPIP::LogCurrentException(int line) const {
  // Meant for catch blocks, from which all callers here use it, as it logs the exception being
  // handled.
  if (m_pLog) m_pLog->AddCurrentException(line, RK_SOURCE_FILE);
}

// ---- progress and abort

void VXPIP::ConnectCallbacks() {
  if (!m_nSession) return;
  // The session keeps this raw address, so registration must be repeated for each new or
  // duplicated session; a copied registration would reach the wrong object.
  const ULONG_PTR self = reinterpret_cast<ULONG_PTR>(this);
  const bool on = m_pOpCallback != nullptr;
  // Without a user callback, null is registered for all three phases, which also clears what a
  // duplicate may have brought along.
  img::SetProgressCallback(m_nSession, img::Phase::Load, on ? &PIPCallbackInternLoad : nullptr, on ? self : 0);
  img::SetProgressCallback(m_nSession, img::Phase::Save, on ? &PIPCallbackInternSave : nullptr, on ? self : 0);
  img::SetProgressCallback(m_nSession, img::Phase::Process, on ? &PIPCallbackInternProcess : nullptr,
                           on ? self : 0);
}

void VXPIP::SetOpCallback(PIPOpCallback callback, ULONG_PTR user) {
  m_pOpCallback = callback;
  m_nOpCallbackUser = user;
  // Needed on each change, because the session's registration depends on whether a callback is
  // set.
  ConnectCallbacks();
}

bool VXPIP::GetOpCallback(PIPOpCallback& callback, ULONG_PTR& user) const {
  callback = m_pOpCallback;
  user = m_nOpCallbackUser;
  return m_pOpCallback != nullptr;
}

bool VXPIP::CallOpCallback(int phase, short percent) {
  // False from the callback asks for an abort; with no callback the work simply goes on.
  return m_pOpCallback ? m_pOpCallback(m_nOpCallbackUser, phase, percent) : true;
}

void VXPIP::AbortImageLoad() {
  if (m_nSession) img::AbortLoad(m_nSession);
}

void VXPIP::AbortOperation() {
  if (m_nSession) img::AbortOperation(m_nSession);
}

void VXPIP::PIPCallbackInternLoad(ULONG_PTR object, short percent) {
  // The number is the address that ConnectCallbacks registered; the static functions turn it back
  // into the object.
  VXPIP* self = reinterpret_cast<VXPIP*>(object);
  if (self && !self->CallOpCallback(0, percent)) self->AbortImageLoad();
}

void VXPIP::PIPCallbackInternSave(ULONG_PTR object, short percent) {
  VXPIP* self = reinterpret_cast<VXPIP*>(object);
  if (self && !self->CallOpCallback(1, percent)) self->AbortImageLoad();
}

void VXPIP::PIPCallbackInternProcess(ULONG_PTR object, short percent) {
  VXPIP* self = reinterpret_cast<VXPIP*>(object);
  // A false answer stops the running operation, where the load callback stops the load.
  if (self && !self->CallOpCallback(0, percent)) self->AbortOperation();
}

// ---- operation rectangle

bool VXPIP::SetOpRect(const CRect& rect, short flag) {
  // Without a picture an older rectangle is dropped too, so it cannot apply to a picture loaded
  // later.
  if (!HasImage()) {
    m_rcOp.SetRectEmpty();
    m_nOpRectFlag = 0;
    SetLastError(eErrorNoImage, u"no picture");
    return false;
  }
  // Kept as given, even if it reaches beyond the picture; GetOpRect does the limiting when the
  // rectangle is read.
  m_rcOp = rect;
  m_nOpRectFlag = flag;
  if (img::SetOperationRect(m_nSession, rect.left, rect.top, rect.right, rect.bottom, flag) != 1) {
    LogWarning(u"VXPIP::SetOpRect failed with %s", __LINE__);
    return false;
  }
  return true;
}

bool VXPIP::ClearOpRect() {
  // Cleared before the picture check, so the stored rectangle is gone even when the result is
  // false.
  m_rcOp.SetRectEmpty();
  m_nOpRectFlag = 0;
  if (!NeedImage()) return false;
  // A left edge of -1 with zeros for the rest is how the session is told to drop its rectangle.
  return img::SetOperationRect(m_nSession, -1, 0, 0, 0, 0) == 1;
}

bool VXPIP::GetOpRect(CRect& rect, short& flag) const {
  // An empty rectangle stands for the whole picture, so callers need no special case for it.
  if (m_rcOp.IsRectEmpty()) {
    rect = CRect(0, 0, Width(), Height());
    flag = 0;
    return true;
  }
  // Both sides are limited: a negative edge would send pixel walks before the
  // start of their rows.
  const auto limit = [](LONG v, int most) { return std::clamp<LONG>(v, 0, std::max(most, 0)); };
  // In a picture of 100 x 80, (-10, 20, 150, 60) becomes (0, 20, 100, 60). A rectangle wholly to
  // the right, from 120 to 150, collapses to 100 to 100, so callers must cope with an empty result
  // although true is returned.
  rect = CRect(limit(m_rcOp.left, Width()), limit(m_rcOp.top, Height()), limit(m_rcOp.right, Width()),
               limit(m_rcOp.bottom, Height()));
  flag = m_nOpRectFlag;
  return true;
}
