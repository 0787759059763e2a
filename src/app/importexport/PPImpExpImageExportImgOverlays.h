#pragma once
// CPPImpExpImageExportImgOverlays: the image export page of the pictures
// and QR codes drawn onto each copy. It edits five overlay slots; the
// combo 1314 chooses the slot shown, and switching copies the controls
// into the slot shown before, so what was typed survives a look at
// another slot. Saving writes the five slots into the preset in order and
// remembers the slot shown (the options' Reserved5).
//
// A slot is a picture file (a name with variables, browsed or completed
// from the file system) or a QR code of a text with variables (its largest
// size and its module size); it is placed relative to the picture or to
// the whole output image, aligned or at a position, with margins, a size
// and an opacity. Only an overlay relative to the whole image may be drawn
// under the picture: with bit 0 of relative-to set, draw-under is cleared.
//
// The slots' lengths are in the unit they were loaded in. Leaving the page
// writes the slots into the current preset itself, so that a change of unit
// on the dimensions page converts them with the preset's other lengths (or
// keeps their numbers, as the user answers); coming back with another unit
// or resolution shows them again from the preset, and a preset of another
// unit than the slots' is saved with the overlays it holds.
//
// Bounds on saving: opacity 1 to 255, width and height at least -1 (a
// negative one takes the reference's), x and y and the QR size at least 0.
// A slot shown from a preset index outside 0 to 4 is slot 0. Overlays
// beyond the fifth, which no slot shows, are kept as they are.
//
// GUI thread only. Error rule: nothing throws; a number that does not
// convert leaves its field as it was (the page base beeps).
#include <array>

#include "src/app/controls/RKSpellEdit.h"
#include "src/app/importexport/PPImpExpImageExportBase.h"
#include "ui/AfxCmn.h"

class CPPImpExpImageExportImgOverlays : public CPPImpExpImageExportBase {
 public:
  using SImageOverlay = CRKBatchProcessor::SImageOverlay;
  static constexpr int kSlotCount = 5;
  enum : UINT {
    kIDSlot = 1314,
    kIDType = 1017,
    kIDFileLabel = 1008,
    kIDFile = 1105,
    kIDQrLabel = 1346,
    kIDQrText = 1263,
    kIDQrVariable = 1345,
    kIDQrMaxSizeLabel = 1317,
    kIDQrMaxSize = 1316,
    kIDQrBlockSizeLabel = 1318,
    kIDQrBlockSize = 1112,
    kIDRelativeTo = 1111,
    kIDAlignH = 1083,
    kIDAlignV = 1086,
    kIDSizeLabel = 1313,
    kIDX = 1311,
    kIDY = 1312,
    kIDWidth = 1309,
    kIDHeight = 1310,
    kIDMarginLeft = 1290,
    kIDMarginTop = 1291,
    kIDMarginRight = 1292,
    kIDMarginBottom = 1293,
    kIDOpacity = 1303,
    kIDOpacitySpin = 1036,
    kIDDrawUnder = 1103,
  };
  // The relative-to value under which draw-under is offered.
  static constexpr int kRelativeToWholeImage = 2;
  static constexpr DWORD kRelativeToMask = 0x3;
  static constexpr int kMinOpacity = 1, kMaxOpacity = 255;
  static constexpr const char16_t* kFolderKey = u"dlg.impexp.batch.overlayfolder";

  explicit CPPImpExpImageExportImgOverlays(CPPImpExpImageExportPSheet* pSheet);
  ~CPPImpExpImageExportImgOverlays() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void LoadFromPreset() override;
  bool SaveToPreset(SMyPreset* pPreset) override;

  // The controls into the slot shown (nothing until a slot was shown).
  void SaveSlot();
  int GetShownSlot() const { return m_nSlot; }
  const SImageOverlay& GetSlot(int nSlot) const { return m_slots[static_cast<size_t>(nSlot)]; }

 protected:
  // 1314's choice confirmed: the slot shown before saved, the new one shown.
  void OnSlotChange();
  void OnInsertQrVariable();
  void OnUpdateFile(CCmdUI* pCmdUI);
  void OnUpdateQrCode(CCmdUI* pCmdUI);
  void OnUpdateDrawUnder(CCmdUI* pCmdUI);
  void OnUpdateX(CCmdUI* pCmdUI);
  void OnUpdateY(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowSlot();
  int m_nSlot = 0;
  std::array<SImageOverlay, kSlotCount> m_slots{};
  bool m_bShown = false;
  CRKSpellEdit m_wndQrText;
  CXTPButton m_btnQrVariable;
  CSpinButtonCtrl m_wndOpacitySpin;
};
