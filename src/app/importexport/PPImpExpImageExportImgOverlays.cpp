// The image overlays page of the image export sheet (see
// PPImpExpImageExportImgOverlays.h).
#include "src/app/importexport/PPImpExpImageExportImgOverlays.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

// Edits a preset's image overlays through one set of controls that shows one slot at a time. The
// page works on its own copy, m_slots: LoadFromPreset fills it, SaveSlot reads the controls into
// the slot m_nSlot, ShowSlot does the reverse, and SaveToPreset copies the slots back. Changing
// the slot must save the old one before m_nSlot moves on. m_bShown tells whether the controls hold
// a slot's values at all and keeps SaveSlot from reading them when they do not.
BEGIN_MESSAGE_MAP(CPPImpExpImageExportImgOverlays, CPPImpExpImageExportBase)
ON_CBN_SELENDOK(CPPImpExpImageExportImgOverlays::kIDSlot, OnSlotChange)
ON_BN_CLICKED(CPPImpExpImageExportImgOverlays::kIDQrVariable, OnInsertQrVariable)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDFile, OnUpdateFile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDBrowse, OnUpdateFile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDFileLabel, OnUpdateFile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDQrText, OnUpdateQrCode)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDQrMaxSize, OnUpdateQrCode)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDQrBlockSize, OnUpdateQrCode)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDQrVariable, OnUpdateQrCode)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDQrLabel, OnUpdateQrCode)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDDrawUnder, OnUpdateDrawUnder)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDX, OnUpdateX)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportImgOverlays::kIDY, OnUpdateY)
END_MESSAGE_MAP()

CPPImpExpImageExportImgOverlays::CPPImpExpImageExportImgOverlays(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1301, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPIMGOVERLAYS", pSheet) {}

CPPImpExpImageExportImgOverlays::~CPPImpExpImageExportImgOverlays() = default;

// The lists are filled before LoadFromPreset because showing a slot selects entries in them by
// value.
BOOL CPPImpExpImageExportImgOverlays::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  FillCombo(this, kIDSlot, u"IDC_COMBO_IMAGE");
  FillCombo(this, kIDAlignH, u"IDC_COMBO_IMAGE_ALIGNH");
  FillCombo(this, kIDAlignV, u"IDC_COMBO_IMAGE_ALIGNV");
  FillCombo(this, kIDRelativeTo, u"IDC_COMBO_RELTO");
  FillCombo(this, kIDQrBlockSize, u"IDC_COMBO_QR_BLOCKSIZE");
  FillCombo(this, kIDType, u"IDC_COMBO_TYPE");
  SetUpBrowseButton(kIDFile, kFolderKey);
  if (::GetDlgItem(m_hWnd, kIDQrVariable) && m_btnQrVariable.SubclassDlgItem(kIDQrVariable, this) && GetBrowseIcon())
    m_btnQrVariable.SetIcon(GetBrowseIcon());
  if (::GetDlgItem(m_hWnd, kIDOpacitySpin) && m_wndOpacitySpin.SubclassDlgItem(kIDOpacitySpin, this)) {
    m_wndOpacitySpin.SetRange32(kMinOpacity, kMaxOpacity);
    // The opacity moves by 5 at first and by 25 once the arrow has been held for a second.
    UDACCEL steps[] = {{0, 5}, {1, 25}};
    m_wndOpacitySpin.SetAccel(2, steps);
  }
  if (const HWND edit = ::GetDlgItem(m_hWnd, kIDFile)) EnableAutoComplete(edit);
  if (::GetDlgItem(m_hWnd, kIDQrText)) m_wndQrText.SubclassDlgItem(kIDQrText, this);
  LoadFromPreset();
  // The QR text holds variables: the speller's mode for such texts.
  m_wndQrText.SetCheckMode(true);
  return TRUE;
}

BOOL CPPImpExpImageExportImgOverlays::OnSetActive() {
  const BOOL active = CPPImpExpImageExportBase::OnSetActive();
  // Lengths on the page are in the unit they were shown in. If the preset's unit has changed
  // since, the slots are taken from the preset again rather than read in the wrong unit.
  if (const SMyPreset* preset = GetCurrentPreset(); preset && !ShowsUnitOf(*preset)) LoadFromPreset();
  return active;
}

BOOL CPPImpExpImageExportImgOverlays::OnKillActive() {
  SaveSlot();
  // Into the current preset itself: a change of unit converts the slots too.
  if (SMyPreset* current = GetCurrentPreset()) SaveToPreset(current);
  return CPPImpExpImageExportBase::OnKillActive();
}

void CPPImpExpImageExportImgOverlays::LoadFromPreset() {
  SMyPreset* preset = GetCurrentPreset();
  if (!preset || !m_hWnd) return;
  std::vector<SImageOverlay>& overlays = preset->options.ImageOverlays;
  // The preset itself is extended with default overlays when it has too few, so that the copy
  // below finds an element for each slot.
  if (overlays.size() < kSlotCount) overlays.resize(kSlotCount);
  std::copy_n(overlays.begin(), kSlotCount, m_slots.begin());
  RememberShownUnit(*preset);
  // The controls still show a slot from before the load. Without this reset, the SaveSlot at the
  // start of OnSlotChange would write those old values over the slot just copied.
  m_bShown = false;
  // A stored index the page never writes would select nothing: slot 0.
  const DWORD stored = preset->options.Reserved5;
  const int index = stored < static_cast<DWORD>(kSlotCount) ? static_cast<int>(stored) : 0;
  if (const HWND combo = ::GetDlgItem(m_hWnd, kIDSlot))
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  OnSlotChange();
}

bool CPPImpExpImageExportImgOverlays::SaveToPreset(SMyPreset* pPreset) {
  if (!pPreset || !m_hWnd) return true;
  // The slot on screen may hold edits that are not yet in m_slots, so it is read before anything
  // is copied.
  SaveSlot();
  // The selected slot is stored with the preset, and LoadFromPreset opens the page on it again.
  pPreset->options.Reserved5 = static_cast<DWORD>(m_nSlot);
  // Its overlays are the slots as this page left them, in the preset's
  // unit already: the slots' numbers would be read in the wrong one.
  if (!ShowsUnitOf(*pPreset)) return true;
  std::vector<SImageOverlay>& overlays = pPreset->options.ImageOverlays;
  // Overlays past the fifth are no slot's: they stay as they were.
  if (overlays.size() < kSlotCount) overlays.resize(kSlotCount);
  std::copy(m_slots.begin(), m_slots.end(), overlays.begin());
  return true;
}

void CPPImpExpImageExportImgOverlays::OnSlotChange() {
  // The list already shows the new slot, but m_nSlot is still the old one, so the controls are
  // saved where they belong. Moving this below the assignment would copy one slot over another.
  SaveSlot();
  int slot = SelectedValue(kIDSlot);
  // No selection gives a negative value; that and a value past the last slot fall back to the
  // first, in the list as well, so that m_nSlot remains a valid index.
  if (slot < 0 || slot >= kSlotCount) {
    slot = 0;
    SelectValue(kIDSlot, 0);
  }
  m_nSlot = slot;
  ShowSlot();
}

void CPPImpExpImageExportImgOverlays::ShowSlot() {
  const SImageOverlay& o = m_slots[static_cast<size_t>(m_nSlot)];
  // A value no item has shows no item, so that saving keeps the field
  // rather than taking the slot shown before's.
  const auto choose = [this](int id, DWORD value) {
    if (const HWND combo = ::GetDlgItem(m_hWnd, id)) ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SelectValue(id, value);
  };
  choose(kIDType, static_cast<DWORD>(o.Kind));
  ShowFileName(kIDFile, o.File);
  SetItemText(kIDQrText, o.QrText);
  SetWindowDouble(Item(kIDQrMaxSize), o.QrSize);
  choose(kIDQrBlockSize, o.QrBlock);
  choose(kIDRelativeTo, o.Flags & kRelativeToMask);
  // Align holds both directions in one value; each list gets the part under its own mask.
  choose(kIDAlignH, o.Align & CRKBatchProcessor::eAlignHorizontalMask);
  choose(kIDAlignV, o.Align & CRKBatchProcessor::eAlignVerticalMask);
  SetWindowInt(Item(kIDOpacity), o.Alpha);
  const int unit = GetCurrentUnit();
  // The order left, top, right, bottom of Margin must be the same here and in SaveSlot, or a
  // margin would change sides on each save.
  const std::pair<int, float> lengths[] = {
      {kIDMarginLeft, o.Margin[0]},  {kIDMarginTop, o.Margin[1]}, {kIDMarginRight, o.Margin[2]},
      {kIDMarginBottom, o.Margin[3]}, {kIDWidth, o.Width},        {kIDHeight, o.Height},
      {kIDX, o.Left},                 {kIDY, o.Top}};
  for (const auto& [id, value] : lengths) ShowLength(id, value, unit);
  SetChecked(kIDDrawUnder, (o.Flags & SImageOverlay::DrawUnder) != 0);
  // Set last: from here on the controls hold this slot completely and SaveSlot may read them.
  m_bShown = true;
}

void CPPImpExpImageExportImgOverlays::SaveSlot() {
  // Before the first slot is shown, or right after a load, the controls say nothing about m_slots
  // and must not be read.
  if (!m_bShown || !m_hWnd) return;
  SImageOverlay& o = m_slots[static_cast<size_t>(m_nSlot)];
  // A list without a selection gives a negative value, and the field keeps what it had. ShowSlot
  // relies on this for stored values that the list does not offer.
  if (const int type = SelectedValue(kIDType); type >= 0) o.Kind = type;
  o.File = ReadFileName(kIDFile);
  o.QrText = ItemText(kIDQrText);
  // 0 is no limit; below it means nothing more.
  if (ReadFloat(kIDQrMaxSize, o.QrSize, false)) o.QrSize = std::max(0.0f, o.QrSize);
  if (const int block = SelectedValue(kIDQrBlockSize); block >= 0) o.QrBlock = static_cast<DWORD>(block);
  // Only the bits under the mask are replaced, so DrawUnder and other flags stay.
  if (const int relative = SelectedValue(kIDRelativeTo); relative >= 0)
    o.Flags = (o.Flags & ~kRelativeToMask) | (static_cast<DWORD>(relative) & kRelativeToMask);
  o.Align = ReadAlignment(kIDAlignH, kIDAlignV, o.Align);
  const int unit = GetCurrentUnit();
  const int margins[] = {kIDMarginLeft, kIDMarginTop, kIDMarginRight, kIDMarginBottom};
  // Margins get no lower limit here, unlike the sizes and positions that follow, so a negative
  // margin is not raised to 0.
  for (size_t i = 0; i < 4; ++i) ReadLength(margins[i], o.Margin[i], unit, false);
  // Below -1 a size means nothing the renderer knows; -1 takes the reference's.
  if (ReadLength(kIDWidth, o.Width, unit, false)) o.Width = std::max(-1.0f, o.Width);
  // A typed -3 becomes -1, while -0.5 stays as it is.
  if (ReadLength(kIDHeight, o.Height, unit, false)) o.Height = std::max(-1.0f, o.Height);
  if (ReadLength(kIDX, o.Left, unit, false)) o.Left = std::max(0.0f, o.Left);
  if (ReadLength(kIDY, o.Top, unit, false)) o.Top = std::max(0.0f, o.Top);
  // Read into an int and limited before the cast: a typed 300 put straight into a BYTE would wrap
  // to 44.
  int alpha = o.Alpha;
  if (ReadInt(kIDOpacity, alpha)) o.Alpha = static_cast<BYTE>(std::clamp(alpha, kMinOpacity, kMaxOpacity));
  o.Flags = IsChecked(kIDDrawUnder) ? o.Flags | SImageOverlay::DrawUnder : o.Flags & ~DWORD(SImageOverlay::DrawUnder);
  // Under the picture only relative to the whole image: the picture would hide it.
  if ((o.Flags & 0x1) != 0 && (o.Flags & SImageOverlay::DrawUnder) != 0) {
    // Disabling the box in OnUpdateDrawUnder does not uncheck it. A check mark set before the
    // reference was changed is therefore dropped here, in the slot and on the page alike.
    o.Flags &= ~DWORD(SImageOverlay::DrawUnder);
    SetChecked(kIDDrawUnder, false);
  }
}

void CPPImpExpImageExportImgOverlays::OnInsertQrVariable() { InsertVariableInto(kIDQrText); }

// Controls of the kind not chosen are disabled but still saved with the slot, so switching the
// type back finds the file name or QR text again.
void CPPImpExpImageExportImgOverlays::OnUpdateFile(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDType) == SImageOverlay::eKindPicture);
}

void CPPImpExpImageExportImgOverlays::OnUpdateQrCode(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDType) == SImageOverlay::eKindQRCode);
}

// The box follows the reference list, as drawing under the picture is limited to overlays placed
// relative to the whole image.
void CPPImpExpImageExportImgOverlays::OnUpdateDrawUnder(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDRelativeTo) == kRelativeToWholeImage);
}

// A position counts just for absolute alignment. With another alignment the field is disabled, yet
// SaveSlot still reads it, so the number is there when absolute is chosen again.
void CPPImpExpImageExportImgOverlays::OnUpdateX(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDAlignH) == static_cast<int>(CRKBatchProcessor::eAlignAbsoluteX));
}

void CPPImpExpImageExportImgOverlays::OnUpdateY(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDAlignV) == static_cast<int>(CRKBatchProcessor::eAlignAbsoluteY));
}
