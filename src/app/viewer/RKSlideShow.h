#pragma once
// CRKSlideShow: every option of the slide show and the list of its slides.
// The slide-show window owns one (loaded when it is made, stored when it
// goes); the slide-show preference page owns another. The options live in
// the per-user settings value "slideshow.settings" as one stream (below);
// the slide list is never stored.
//
// Error rule: Load and Store answer false after a logged exception and
// never throw; LoadSettings and SaveSettings log and go on. A stream cut
// short keeps what was read and the defaults for the rest.
//
// Not thread-safe: the window copies the options for its loader under the
// cache lock (CRKSlideShowWnd::CopyOptions).
#include <utility>
#include <vector>

#include "engine/caches/RKCacheManager.h"
#include "win32/Gdi.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class CRKSlideShow : public CObject {
 public:
  // The option bits of SOptions::m_dwFlags; other bits are kept as they are.
  enum : DWORD {
    eFlagFullScreen = 0x1,
    eFlagWrap = 0x2,
    eFlagSmallControls = 0x4,
    eFlagNoDirect2D = 0x8,
    eFlagStartPlaying = 0x10,
    eFlagStayOnTop = 0x20,
    eFlagRandomOrder = 0x40,
    eFlagHideMainWindow = 0x80,
    eFlagKeepAwake = 0x100,
    eFlagAnnotations = 0x200,
    eFlagsDefault = eFlagFullScreen | eFlagWrap | eFlagStartPlaying | eFlagKeepAwake,
  };
  // Where the caption band goes; any other value covers the whole height.
  enum : LONG { eCaptionNone = 0, eCaptionTop = 1, eCaptionBottom = 2 };
  // The transitions (the slide handlers say what each draws).
  enum : LONG { eTransitionCut = 0, eTransitionCrossFade = 10, eTransitionFade = 20 };
  // The Direct2D handler's moves (the GDI handler cross-fades them): the
  // next slide slides in over the current one from an edge, or pushes the
  // current one out towards the opposite edge.
  enum : LONG {
    eTransitionSlideFromLeft = 1000,
    eTransitionSlideFromRight = 1010,
    eTransitionSlideFromTop = 1020,
    eTransitionSlideFromBottom = 1030,
    eTransitionPushRight = 1100,
    eTransitionPushLeft = 1110,
    eTransitionPushDown = 1120,
    eTransitionPushUp = 1130,
  };

  struct STextOverlay {
    // The font's height comes from the main window's DC (the screen's
    // without one): 24 points at its vertical resolution.
    STextOverlay() { Reset(); }
    void Reset();

    LOGFONTW m_font{};
    LONG m_nPosition = eCaptionTop;
    LONG m_nHeight = 80;
    // Per cent of the screen width, 1 to 100.
    LONG m_nWidth = 80;
    CString m_strTemplate;
    COLORREF m_crText{};
    COLORREF m_crBackground{};
    BYTE m_nAlpha = 32;
  };

  struct SOptions {
    SOptions() { Reset(); }
    void Reset();
    bool Has(DWORD flag) const { return (m_dwFlags & flag) != 0; }
    // The cache manager's sharpening for m_nSharpenPreset.
    CRKCacheManager::SSharpenParams SharpenParams() const;

    DWORD m_dwFlags = eFlagsDefault;
    // 0 at most the screen; 1 covering but never beyond the picture's size;
    // 2 covering.
    LONG m_nScaleMode = 0;
    // 0 to 8.
    DWORD m_nSharpenPreset = 3;
    COLORREF m_crBackground{};
    LONG m_nTransition = eTransitionCrossFade;
    // Milliseconds.
    DWORD m_dwSlideTime = 5000;
    DWORD m_dwTransitionTime = 1000;
    STextOverlay m_textOverlay;
  };

  // A slide: the file's id and its full Windows path.
  using SSlide = std::pair<UINT, CString>;

  // The key of the stored options.
  static constexpr const char16_t* kSettingsKey = u"slideshow.settings";
  static constexpr WORD kOptionsVersion = 2;
  static constexpr WORD kTextOverlayVersion = 1;

  CRKSlideShow() = default;
  ~CRKSlideShow() override;

  bool Load(CRKFile& file);
  bool Store(CRKFile& file) const;
  // A missing value leaves the options as they are.
  void LoadSettings();
  void SaveSettings() const;

  SOptions m_options;
  std::vector<SSlide> m_slides;

 private:
  static void ReadFont(CRKFile& file, LOGFONTW& font);
};
