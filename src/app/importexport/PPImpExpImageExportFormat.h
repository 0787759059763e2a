#pragma once
// CPPImpExpImageExportFormat: the image export page of the output file:
// the format and its quality, the image cache as the source, the resize
// mode with its target size (at most 10000 pixels a side), a rotation,
// unsharp-mask sharpening (four presets or custom values) and the colour
// profile (sRGB, Adobe RGB or a named one of the list). In the two modes
// of a width and a height measured in a unit other than pixels, the page
// shows the size in pixels at the preset's resolution (cut, not rounded).
//
// GUI thread only. Error rule: nothing throws; a number that does not
// convert leaves its option as it was.
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "ui/AfxCmn.h"

class CPPImpExpImageExportFormat : public CPPImpExpImageExportBase {
 public:
  enum : UINT {
    kIDFormat = 1079,
    kIDQuality = 1104,
    kIDQualitySpin = 1036,
    kIDUseCache = 1111,
    kIDResizeMode = 1080,
    kIDAllowGrow = 1103,
    kIDMatchOrientation = 1112,
    kIDLabelX = 1280,
    kIDWidth = 1105,
    kIDLabelY = 1279,
    kIDHeight = 1106,
    kIDUnitName = 1294,
    kIDPixelInfo = 1281,
    kIDRotation = 1285,
    kIDRotationSpin = 1041,
    kIDSharpen = 1083,
    kIDRadius = 1282,
    kIDAmount = 1283,
    kIDThreshold = 1284,
    kIDLightness = 1110,
    kIDConvertProfile = 1109,
    kIDProfile = 1084,
    kIDEmbedProfile = 1108,
  };
  enum EFormat : int { eFormatJPEG = 1, eFormatTIFF = 113, eFormatTIFFLZW = 117, eFormatTIFFZIP = 119,
                       eFormatGIF = 200, eFormatPNG = 301, eFormatJPEG2000 = 700 };
  enum EResize : int { eResizeNone = 0, eResizePercent = 10, eResizeFit = 20, eResizeEdges = 30, eResizeLong = 40,
                       eResizeShort = 50, eResizeFill = 60, eResizeFillFirst = 70, eResizeFillLast = 77,
                       eResizeMegapixels = 200 };
  static constexpr int kMaxPixels = 10000;
  static constexpr int kSharpenCustom = 5;
  static constexpr UINT_PTR kTimerPixelInfo = 1;
  static constexpr UINT kPixelInfoTypingDelay = 500;

  struct SSharpenPreset {
    double radius;
    int amount;
    int threshold;
  };
  // Choices 1 to 4 of the sharpening list.
  static constexpr SSharpenPreset kSharpenPresets[4] = {{1.0, 150, 10}, {1.0, 85, 4}, {4.0, 65, 3}, {0.3, 255, 0}};

  explicit CPPImpExpImageExportFormat(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportFormat() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;
  void OnResizeModeChanged();
  void OnSharpenChanged();
  // The pixel size of the two size fields into 1281 (see the header).
  void UpdatePixelInfo();

 protected:
  void OnSizeTyped();
  void OnTimer(UINT_PTR nIDEvent);
  void OnUpdateQuality(CCmdUI* pCmdUI);
  void OnUpdateAllowGrow(CCmdUI* pCmdUI);
  void OnUpdateWidth(CCmdUI* pCmdUI);
  void OnUpdateHeight(CCmdUI* pCmdUI);
  void OnUpdateConvertProfile(CCmdUI* pCmdUI);
  void OnUpdateProfile(CCmdUI* pCmdUI);
  void OnUpdateSharpenValues(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  static bool IsFillMode(int nMode) { return nMode == eResizeFill || (nMode >= eResizeFillFirst && nMode <= eResizeFillLast); }
  void StartPixelInfoTimer(UINT nDelay);
  void AddNamedProfiles();

  CSpinButtonCtrl m_wndQualitySpin;
  CSpinButtonCtrl m_wndRotationSpin;
};
