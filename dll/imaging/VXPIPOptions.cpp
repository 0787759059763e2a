// The load and save options of a picture's session, and the RAW decoding
// parameters set before the first RAW load.
#include <algorithm>

#include "base/VXFileSystem.h"
#include "imgsdk/ImagingSdk.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIFModule.h"

namespace img = plat::img;

// The first byte of this library's image, which the linker names; its address
// is the library's module handle.
extern "C" const char __ehdr_start[] __attribute__((visibility("hidden")));

// The const_cast only fits the linker's const symbol to the handle type; the address is what
// counts, and nothing here writes through it.
HMODULE VXPIFModuleHandle() { return reinterpret_cast<HMODULE>(const_cast<char*>(__ehdr_start)); }

namespace {

CString VXPIPOptionsColorFolder() {
  // No separator is put between the two parts, so the folder has to end with one. An empty folder
  // is handed back as it is, because appending to it would give the relative path color\, which
  // depends on the current directory.
  CString folder = VXFileSystem::GetModuleFileFolder(VXPIFModuleHandle());
  if (folder.IsEmpty()) return folder;
  return folder + u"color\\";
}

}  // namespace

// Set during the library's static initialization; InitRAWParameters later passes it on as the
// Kodak profile folder.
CString VXPIP::m_KodakProfilePath = VXPIPOptionsColorFolder();

// The shared read, change and write-back behind most setters here. The whole settings block is
// read first, so fields that the callback leaves alone keep their values. The callback runs before
// this returns, which is why the setters may capture their arguments by reference. Without a
// session the result is false and nothing is logged; a failed read or write is logged. The void
// setters drop the result.
bool VXPIP::ChangeSettings(const char16_t* failureFormat,
                           const std::function<void(img::SessionSettings&)>& change) {
  if (!m_nSession) return false;
  img::SessionSettings settings;
  if (img::GetSettings(m_nSession, settings) != 1) {
    LogWarning(failureFormat, __LINE__);
    return false;
  }
  change(settings);
  if (img::SetSettings(m_nSession, settings) != 1) {
    LogWarning(failureFormat, __LINE__);
    return false;
  }
  return true;
}

void VXPIP::EnableAutoDetectFormat(bool enable) {
  ChangeSettings(u"VXPIP::EnableAutoDetectFormat failed with %s",
                 [&](img::SessionSettings& s) { s.autoDetectFormat = enable; });
}

void VXPIP::EnableAutoRotate(bool enable) {
  ChangeSettings(u"VXPIP::EnableAutoRotate failed with %s", [&](img::SessionSettings& s) { s.autoRotate = enable; });
}

void VXPIP::EnableICCProfileSave(bool enable) {
  ChangeSettings(u"VXPIP::EnableICCProfileSave failed with %s",
                 [&](img::SessionSettings& s) { s.embedICCOnSave = enable; });
}

void VXPIP::EnablePSDCompositeImage(bool enable) {
  ChangeSettings(u"VXPIP::EnablePSDCompositeImage failed with %s",
                 [&](img::SessionSettings& s) { s.psdComposite = enable; });
}

void VXPIP::EnableNikonThumbnails(bool enable) {
  ChangeSettings(u"VXPIP::EnableNikonThumbnails failed with %s",
                 [&](img::SessionSettings& s) { s.nikonThumbnails = enable; });
}

void VXPIP::EnableUseNikonSDK(bool enable) {
  // This SDK call takes no session, so the switch is not part of the session settings and cannot
  // go through ChangeSettings; the session only decides whether the call is made.
  if (m_nSession) img::SetUseNikonSDK(enable);
}

void VXPIP::SetFastScaleThumbnails(bool enable) {
  ChangeSettings(u"VXPIP::SetFastScaleThumbnails failed with %s",
                 [&](img::SessionSettings& s) { s.fastScaleThumbnails = enable; });
}

void VXPIP::Set16BitPrecision(bool keep, bool flag) {
  ChangeSettings(u"VXPIP::Set16BitPrecision failed with %s", [&](img::SessionSettings& s) {
    s.precision16 = keep;
    s.precision16Flag = flag;
  });
}

void VXPIP::SetGeneralRAWParams(bool a, bool b) {
  ChangeSettings(u"VXPIP::SetGeneralRAWParams failed with %s", [&](img::SessionSettings& s) {
    s.rawGeneral[0] = a;
    s.rawGeneral[1] = b;
  });
}

void VXPIP::SetCanonCRWParams(bool a, bool b, bool c, short v1, short v2, short v3, short v4, bool d) {
  ChangeSettings(u"VXPIP::SetCanonCRWParams failed with %s", [&](img::SessionSettings& s) {
    s.canonFlags[0] = a;
    s.canonFlags[1] = b;
    s.canonFlags[2] = c;
    s.canonValues[0] = v1;
    s.canonValues[1] = v2;
    s.canonValues[2] = v3;
    s.canonValues[3] = v4;
    s.canonLast = d;
  });
}

void VXPIP::SetKodakPDCParams(const char16_t* profileFolder, short v, int i1, int i2, int i3, double d) {
  ChangeSettings(u"VXPIP::SetKodakPDCParams failed with %s", [&](img::SessionSettings& s) {
    // A null folder is stored as an empty string, so null never reaches the string assignment.
    s.kodakProfileFolder = profileFolder ? profileFolder : u"";
    s.kodakShort = v;
    s.kodakInts[0] = i1;
    s.kodakInts[1] = i2;
    s.kodakInts[2] = i3;
    s.kodakDouble = d;
  });
}

void VXPIP::SetRawColorTemperature(int temperature) {
  ChangeSettings(u"VXPIP::SetRawColorTemperature failed with %s",
                 [&](img::SessionSettings& s) { s.rawColorTemperature = temperature; });
}

void VXPIP::SetJPEGParams(short quality, double value, bool flag, bool secondFlag) {
  // Kept before the session test: re-saving for others uses them.
  m_nJPEGQuality = std::clamp<short>(quality, 5, 100);
  m_bJPEGSecondFlag = secondFlag;
  ChangeSettings(u"VXPIP::SetJPEGParams failed with %s", [&](img::SessionSettings& s) {
    s.jpegQuality = m_nJPEGQuality;
    s.jpegValue = value;
    s.jpegFlag = flag;
    s.jpegSecondFlag = secondFlag;
  });
}

void VXPIP::SetJPEGChromaSubsampling(BYTE yh, BYTE yv, BYTE cbh, BYTE cbv, BYTE crh, BYTE crv) {
  ChangeSettings(u"VXPIP::SetJPEGChromaSubsampling failed with %s", [&](img::SessionSettings& s) {
    // The order is horizontal then vertical factor, for Y, Cb and Cr in turn; 2, 2, 1, 1, 1, 1 is
    // the usual 4:2:0. The copy writes six elements, so the chroma array must hold at least that
    // many.
    const BYTE factors[6] = {yh, yv, cbh, cbv, crh, crv};
    std::copy(factors, factors + 6, s.chroma);
  });
}

void VXPIP::SetBackgroundColor(COLORREF color) {
  // Kept even without a session: PrintImageFile sets the colour on a new picture before loading
  // it, and Print reads this member.
  m_crBackground = color;
  ChangeSettings(u"VXPIP::SetBackgroundColor failed with %s",
                 [&](img::SessionSettings& s) { s.backgroundColor = color; });
}

void VXPIP::SetGamma(double gamma) {
  if (!m_nSession) return;
  // The cached gamma follows only when the SDK accepted the value, so the image info does not
  // report a gamma that was refused.
  if (img::SetGamma(m_nSession, gamma) == 1)
    m_ImageInfo.m_dGamma = gamma;
  else
    LogWarning(u"VXPIP::SetGamma failed with %s", __LINE__);
}

bool VXPIP::SetTransparentColorIndex(short index) {
  if (!NeedImage()) return false;
  // The index is not range-checked here; a refusal by the SDK is reported as an argument error.
  if (img::SetTransparentIndex(m_nSession, index) == 1) return true;
  SetLastError(eErrorArgument, nullptr);
  LogWarning(u"VXPIP::SetTransparentColorIndex failed with %s", __LINE__);
  return false;
}

bool VXPIP::SetTransparentColorInfo(const COLORREF& color, short index) {
  if (!NeedImage()) return false;
  if (img::SetTransparentColor(m_nSession, color, index) == 1) return true;
  SetLastError(eErrorArgument, nullptr);
  LogWarning(u"VXPIP::SetTransparentColorInfo failed with %s", __LINE__);
  return false;
}

bool VXPIP::GetTransparentColorIndex(short& index) const {
  COLORREF color = COLORREF(0);
  // The colour is fetched only because the SDK call returns both; it is dropped here.
  return GetTransparentColorInfo(color, index);
}

bool VXPIP::GetTransparentColorInfo(COLORREF& color, short& index) const {
  if (!NeedImage()) return false;
  // The SDK fills an int, so a local takes it and is narrowed afterwards. On failure the caller's
  // index stays as it was.
  int kept = -1;
  if (img::GetTransparentColor(m_nSession, color, kept) != 1) return false;
  index = short(kept);
  return true;
}

void VXPIP::InitRAWParameters() {
  // Once the flag is set, further calls do nothing, so RAW settings changed later through the
  // setters are not put back to these defaults.
  if (m_bRAWParametersSet) return;
  SetGeneralRAWParams(true, true);
  // Gives canonFlags true, false, true, all four canonValues -10 and canonLast false.
  SetCanonCRWParams(true, false, true, -10, -10, -10, -10, false);
  EnableNikonThumbnails(false);
  EnableUseNikonSDK(false);
  SetKodakPDCParams(m_KodakProfilePath.GetString(), 0, 0, 1, 1, 0.0);
  m_bRAWParametersSet = true;
}
