#pragma once
// The image export pages of the geometry around the picture:
//
// CPPImpExpImageExportDims: the unit and the resolution every length of
// the preset is measured in. A change of either asks whether the lengths
// are to be converted: Yes converts every length of the options; No keeps
// the numbers, now read in the new unit. Leaving the page writes into the
// current preset itself, so the other pages show the new unit at once.
//
// CPPImpExpImageExportCanvas: the canvas under the picture (a fixed size
// or margins, which may be negative), filled with a colour or a bitmap,
// and the picture's place on it (positions at least 0).
//
// CPPImpExpImageExportBorders: a line or a frame bitmap around the picture
// or the canvas (a line is never of no fill: such a colour turns black),
// and the drop shadow (opacity 1 to 255).
//
// GUI thread only. Error rule: nothing throws; a number that does not
// convert leaves its option as it was.
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "src/app/markup/MarkupStatic.h"
#include "src/app/panes/RKColorPicker.h"
#include "ui/AfxCmn.h"

class CPPImpExpImageExportDims : public CPPImpExpImageExportBase {
 public:
  enum : UINT { kIDUnit = 1071, kIDResolution = 1107, kIDResolutionUnit = 1082, kIDNote = 1316 };
  static constexpr int kMinResolution = 72, kMaxResolution = 999;
  static constexpr LONG kNoteImage = 154;

  explicit CPPImpExpImageExportDims(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportDims() override;

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;

 private:
  CMarkupStatic m_wndNote;
};

class CPPImpExpImageExportCanvas : public CPPImpExpImageExportBase {
 public:
  enum : UINT {
    kIDEnable = 1018,
    kIDSizeFixed = 1289,
    kIDSizeMargins = 1290,
    kIDWidth = 1283,
    kIDHeight = 1106,
    kIDUnitName = 1294,
    kIDMarginLeft = 1284,
    kIDMarginTop = 1285,
    kIDMarginRight = 1286,
    kIDMarginBottom = 1287,
    kIDAlignH = 1083,
    kIDAlignV = 1086,
    kIDImageX = 1311,
    kIDImageY = 1312,
    kIDShortUnitX = 1347,
    kIDShortUnitY = 1348,
    kIDFillColor = 1291,
    kIDFillBitmap = 1292,
    kIDColor = 1210,
    kIDBitmapAlign = 1085,
    kIDBitmap = 1105,
    kIDRotate = 1111,
  };
  static constexpr const char16_t* kFolderKey = u"dlg.impexp.batch.canvasbitmapfolder";

  explicit CPPImpExpImageExportCanvas(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportCanvas() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;

 protected:
  void OnUpdateFixedSize(CCmdUI* pCmdUI);
  void OnUpdateMargins(CCmdUI* pCmdUI);
  void OnUpdateImageX(CCmdUI* pCmdUI);
  void OnUpdateImageY(CCmdUI* pCmdUI);
  void OnUpdateBitmap(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  CRKColorPicker m_wndColor;
};

class CPPImpExpImageExportBorders : public CPPImpExpImageExportBase {
 public:
  enum : UINT {
    kIDType = 1110,
    kIDWidth = 1218,
    kIDUnitName = 1294,
    kIDColor = 1210,
    kIDBitmap = 1105,
    kIDRotate = 1111,
    kIDAroundCanvas = 1103,
    kIDShadow = 1295,
    kIDShadowAlignH = 1083,
    kIDShadowAlignV = 1086,
    kIDShadowSize = 1106,
    kIDShadowSizeUnit = 1296,
    kIDShadowSoftness = 1107,
    kIDShadowSoftnessUnit = 1298,
    kIDShadowOpacity = 1108,
    kIDShadowOpacitySpin = 1036,
    kIDShadowColor = 1289,
  };
  static constexpr const char16_t* kFolderKey = u"dlg.impexp.batch.borderfolder";
  static constexpr int kMinOpacity = 1, kMaxOpacity = 255;

  explicit CPPImpExpImageExportBorders(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportBorders() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;
  // The border colour offers no fill only for a frame bitmap.
  void OnBorderTypeChanged();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CRKColorPicker m_wndColor;
  CRKColorPicker m_wndShadowColor;
  CSpinButtonCtrl m_wndOpacitySpin;
};
