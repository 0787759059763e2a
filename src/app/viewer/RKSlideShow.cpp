// CRKSlideShow: the slide show's options, their defaults and their stream.
#include "src/app/viewer/RKSlideShow.h"

#include <algorithm>
#include <cstring>

#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/AfxWin.h"
#include "win32/MulDiv.h"

namespace {

// Gives the slide show's options their defaults and moves them to and from a versioned binary
// stream. LoadSettings and SaveSettings put a memory file between that stream and the settings
// store, and call Load and Store for the contents. The stream carries no field names, so Load must
// read in exactly the order in which Store writes.
constexpr const char16_t* kSlideShowSource = u"RKSlideShow";
constexpr UINT kSlideShowStreamGrowth = 4096;
// The stream holds the font as it lies in memory: 92 bytes.
constexpr DWORD kSlideShowFontBytes = sizeof(LOGFONTW);
// Five LONGs, eight single bytes and 32 two-byte characters make 20 + 8 + 64 = 92; another layout
// would no longer match stored streams.
static_assert(kSlideShowFontBytes == 92);

void SlideShowLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kSlideShowSource);
}

int SlideShowScreenDpiY() {
  CWindowDC dc(AfxGetMainWnd());
  const int dpi = dc.GetDeviceCaps(LOGPIXELSY);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

void CRKSlideShow::STextOverlay::Reset() {
  m_font = LOGFONTW{};
  constexpr char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), m_font.lfFaceName);
  // A negative height asks for the character height without internal leading; at 96 dpi it is -(24
  // * 96 / 72) = -32.
  m_font.lfHeight = -MulDiv(24, SlideShowScreenDpiY(), 72);
  m_nPosition = eCaptionTop;
  m_nHeight = 80;
  m_nWidth = 80;
  m_strTemplate = u"{File.FullName} ({SlideShow.CurrentSlide}/{SlideShow.TotalSlides})";
  m_crText = RGB(255, 255, 255);
  m_crBackground = RGB(50, 50, 50);
  m_nAlpha = 32;
}

void CRKSlideShow::SOptions::Reset() {
  m_dwFlags = eFlagsDefault;
  m_nScaleMode = 0;
  m_nSharpenPreset = 3;
  m_crBackground = RGB(0, 0, 0);
  m_nTransition = eTransitionCrossFade;
  m_dwSlideTime = 5000;
  m_dwTransitionTime = 1000;
  m_textOverlay.Reset();
}

CRKCacheManager::SSharpenParams CRKSlideShow::SOptions::SharpenParams() const {
  CRKCacheManager::SSharpenParams params;
  CRKCacheManager::GetSharpenPreset(m_nSharpenPreset, params);
  return params;
}

CRKSlideShow::~CRKSlideShow() = default;

bool CRKSlideShow::Store(CRKFile& file) const {
  try {
    const SOptions& o = m_options;
    const STextOverlay& t = o.m_textOverlay;
    file << kOptionsVersion << o.m_dwFlags << o.m_nScaleMode << static_cast<DWORD>(o.m_crBackground) << o.m_nTransition
         << o.m_dwSlideTime << o.m_dwTransitionTime << o.m_nSharpenPreset;
    // The flags go out a second time here and Load reads both copies into the same field, so
    // dropping one would shift everything behind it.
    file << kTextOverlayVersion << o.m_dwFlags << t.m_nPosition << t.m_nHeight << t.m_nWidth << t.m_strTemplate
         << kSlideShowFontBytes;
    file.Write(&t.m_font, kSlideShowFontBytes);
    file << static_cast<DWORD>(t.m_crText) << static_cast<DWORD>(t.m_crBackground) << static_cast<LONG>(t.m_nAlpha);
    return true;
  } catch (...) {
    SlideShowLogException(__LINE__);
    return false;
  }
}

bool CRKSlideShow::Load(CRKFile& file) {
  try {
    SOptions& o = m_options;
    STextOverlay& t = o.m_textOverlay;
    WORD version = 0;
    file >> version;
    o.Reset();
    DWORD color = 0;
    file >> o.m_dwFlags >> o.m_nScaleMode >> color >> o.m_nTransition >> o.m_dwSlideTime >> o.m_dwTransitionTime;
    o.m_crBackground = COLORREF(color);
    // A version 1 stream has no preset at this place; reading one would swallow the start of the
    // overlay, so the default from Reset stays.
    if (version >= 2) file >> o.m_nSharpenPreset;
    WORD overlayVersion = 0;
    file >> overlayVersion >> o.m_dwFlags >> t.m_nPosition >> t.m_nHeight >> t.m_nWidth;
    // A stored 0 becomes 1 and 250 becomes 100.
    t.m_nWidth = std::clamp<LONG>(t.m_nWidth, 1, 100);
    file >> t.m_strTemplate;
    ReadFont(file, t.m_font);
    LONG alpha = 0;
    file >> color;
    t.m_crText = COLORREF(color);
    file >> color >> alpha;
    t.m_crBackground = COLORREF(color);
    t.m_nAlpha = static_cast<BYTE>(alpha & 0xFF);
    return true;
  } catch (...) {
    SlideShowLogException(__LINE__);
    return false;
  }
}

// The font holds exactly 92 bytes: of a longer record only those are kept
// (the rest is passed over), a shorter one fills the start of it.
void CRKSlideShow::ReadFont(CRKFile& file, LOGFONTW& font) {
  DWORD size = 0;
  file >> size;
  file.RequireBytes(size);
  BYTE bytes[kSlideShowFontBytes] = {};
  const DWORD kept = std::min(size, kSlideShowFontBytes);
  file.ReadExact(bytes, kept);
  // The colours follow the font, so the surplus must be consumed: a size of 692 leaves 600 bytes,
  // passed over in steps of 256, 256 and 88.
  for (DWORD rest = size - kept; rest > 0;) {
    BYTE skip[256];
    const UINT step = std::min<DWORD>(rest, sizeof(skip));
    file.ReadExact(skip, step);
    rest -= step;
  }
  // Starting from the present font keeps its values where a short record ends: with 28 bytes the
  // numbers are replaced and the face name stays.
  LOGFONTW read = font;
  std::memcpy(&read, bytes, kept);
  // The stream's face name may fill all 32 characters, so the last one is forced to zero.
  read.lfFaceName[LF_FACESIZE - 1] = 0;
  font = read;
}

void CRKSlideShow::LoadSettings() {
  try {
    CRKMemFile file(false, kSlideShowStreamGrowth, kSlideShowStreamGrowth);
    VXSettingsStore* store = VXSettingsStore::Instance();
    if (!store->GetFileU(kSettingsKey, &file)) return;
    file.Rewind();
    Load(file);
  } catch (...) {
    SlideShowLogException(__LINE__);
    // Load catches its own exceptions, so this runs for one thrown around it, for instance by the
    // store.
    m_options.Reset();
  }
}

void CRKSlideShow::SaveSettings() const {
  try {
    CRKMemFile file(false, kSlideShowStreamGrowth, kSlideShowStreamGrowth);
    // A failed Store must not replace the saved value with half a stream.
    if (!Store(file)) return;
    // Writing left the position behind the last byte.
    file.Rewind();
    VXSettingsStore::Instance()->SetFileU(kSettingsKey, &file);
  } catch (...) {
    SlideShowLogException(__LINE__);
  }
}
