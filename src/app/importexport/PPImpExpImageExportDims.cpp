// The dimensions, canvas and borders pages of the image export sheet (see
// PPImpExpImageExportDims.h).
#include "src/app/importexport/PPImpExpImageExportDims.h"

#include <algorithm>

#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "ui/XTPColorPicker.h"

namespace {

// All 32 bits set. An ordinary colour made by RGB() has a zero top byte, so white (0x00FFFFFF)
// never compares equal to this marker.
constexpr COLORREF kDimsNoFill = COLORREF(0xFFFFFFFF);

// Without a resource manager the result is an empty string, so callers need no null check of their
// own.
CString DimsString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The resolution in dots per inch.
float DimsDotsPerInch(float resolution, int perCm) { return perCm == 1 ? resolution * 2.54f : resolution; }

// Does nothing when the page has no such control or subclassing fails. The picker then has no
// window, which is why the load and save code tests m_hWnd before touching a colour. ModifyCPStyle
// takes the styles to remove first, then those to add.
void DimsSetUpPicker(CRKColorPicker& picker, CWnd* page, int id, bool noFill) {
  if (!::GetDlgItem(page->m_hWnd, id) || !picker.SubclassDlgItem(id, page)) return;
  picker.ModifyCPStyle(noFill ? 0 : CPS_XTP_NOFILL, noFill ? CPS_XTP_NOFILL : 0);
  picker.SetWindowText(DimsString(u"VXR_COLORPICKER_CAPTION"));
}

}  // namespace

// ---- dimensions

CPPImpExpImageExportDims::CPPImpExpImageExportDims(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1303, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPDIMENSIONS", pSheet) {}

CPPImpExpImageExportDims::~CPPImpExpImageExportDims() = default;

// The combo boxes are filled before LoadFromPreset, because SelectValue can only select an entry
// that is already in the list.
BOOL CPPImpExpImageExportDims::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  FillCombo(this, kIDResolutionUnit, u"IDC_COMBO_RESUNIT");
  FillCombo(this, kIDUnit, u"IDC_COMBO_UNIT");
  LoadFromPreset();
  // The note is optional. Its plain text is read from the control and set again as markup with the
  // icon beside it, so the wording stays in the dialog resource.
  if (::GetDlgItem(m_hWnd, kIDNote) && m_wndNote.SubclassDlgItem(kIDNote, this)) {
    CString note;
    m_wndNote.GetWindowText(note);
    m_wndNote.SetMarkup(CMarkupHelper::BuildIconTextMarkup(note, kNoteImage));
    m_wndNote.SetBackgroundColor(COLORREF(0xFFFFFF));
    m_wndNote.Invalidate();
  }
  return TRUE;
}

// Does nothing before the window exists. The resolution is shown as a whole number: the cast cuts
// off decimals, so 299.7 appears as 299.
void CPPImpExpImageExportDims::LoadFromPreset() {
  const SMyPreset* preset = GetCurrentPreset();
  if (!preset || !m_hWnd) return;
  SelectValue(kIDResolutionUnit, static_cast<DWORD>(preset->options.ResolutionPerCm));
  SelectValue(kIDUnit, static_cast<DWORD>(preset->options.Unit));
  SetWindowInt(Item(kIDResolution), static_cast<int>(preset->options.Resolution));
}

// Stores the fields first, then compares them with the values held before. Only a real change of
// unit or resolution asks the user whether the lengths should be converted.
bool CPPImpExpImageExportDims::SaveToPreset(SMyPreset* pPreset) {
  if (!pPreset || !m_hWnd) return true;
  CRKBatchProcessor::SData& options = pPreset->options;
  // The old values have to be taken before the fields overwrite the options: the comparison, the
  // conversion and the sheet's notification below all need them.
  const int oldUnit = options.Unit, oldPerCm = options.ResolutionPerCm;
  const float oldResolution = options.Resolution;
  // A negative selected value means that nothing is selected, and the stored option then stays.
  // The same test guards the unit on the next line.
  if (const int perCm = SelectedValue(kIDResolutionUnit); perCm >= 0) options.ResolutionPerCm = perCm;
  if (const int unit = SelectedValue(kIDUnit); unit >= 0) options.Unit = unit;
  double resolution = options.Resolution;
  // The limits apply to the number as typed, whether it counts dots per inch or per centimetre: 50
  // becomes 72 and 1200 becomes 999. Text that is not a number leaves the old resolution in place.
  if (ReadDouble(kIDResolution, resolution, true))
    options.Resolution = static_cast<float>(std::clamp<double>(resolution, kMinResolution, kMaxResolution));
  // Shows the stored number again, so that a clamped entry does not stay on screen as it was
  // typed.
  SetWindowInt(Item(kIDResolution), static_cast<int>(options.Resolution));
  if (options.Unit == oldUnit && options.ResolutionPerCm == oldPerCm && options.Resolution == oldResolution)
    return true;
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the question cannot be shown and counts as answered with No, so the
  // numbers of the lengths are kept.
  const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_BATCH_EXPORT_UNITRESCHANGE", this,
                                                           CRKResManager::kButtonYes | CRKResManager::kButtonNo)
                               : IDNO;
  if (answer == IDYES) {
    // Both resolutions go in as dots per inch, so that they can be compared whatever they were
    // entered in: 118 per centimetre becomes 118 * 2.54 = 299.72. The options already hold the new
    // unit here, so the old one must come from the saved copy.
    options.ConvertUnits(DimsDotsPerInch(oldResolution, oldPerCm), oldUnit, options.Unit,
                         DimsDotsPerInch(options.Resolution, options.ResolutionPerCm));
  } else if (CPPImpExpImageExportPSheet* sheet = GetSheet()) {
    // Reached on every answer other than Yes. The lengths in the options are untouched; the sheet
    // is handed the three old values and then the three new ones.
    sheet->NotifyUnitChange(oldResolution, oldUnit, oldPerCm, options.Unit, options.ResolutionPerCm,
                            options.Resolution);
  }
  return true;
}

// Saving comes before the base class call, so the question about converting can appear while the
// user is leaving the page.
BOOL CPPImpExpImageExportDims::OnKillActive() {
  // Into the current preset itself: the pages shown next read its unit.
  if (SMyPreset* current = GetCurrentPreset()) SaveToPreset(current);
  return CPPImpExpImageExportBase::OnKillActive();
}

// ---- canvas

BEGIN_MESSAGE_MAP(CPPImpExpImageExportCanvas, CPPImpExpImageExportBase)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDWidth, OnUpdateFixedSize)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDHeight, OnUpdateFixedSize)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDAlignH, OnUpdateFixedSize)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDAlignV, OnUpdateFixedSize)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDMarginLeft, OnUpdateMargins)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDMarginTop, OnUpdateMargins)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDMarginRight, OnUpdateMargins)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDMarginBottom, OnUpdateMargins)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDImageX, OnUpdateImageX)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDImageY, OnUpdateImageY)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDBitmap, OnUpdateBitmap)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportCanvas::kIDBitmapAlign, OnUpdateBitmap)
END_MESSAGE_MAP()

CPPImpExpImageExportCanvas::CPPImpExpImageExportCanvas(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1304, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPCANVAS", pSheet) {}

CPPImpExpImageExportCanvas::~CPPImpExpImageExportCanvas() = default;

// Lists, picker and browse button are set up first, since LoadFromPreset writes into all of them.
BOOL CPPImpExpImageExportCanvas::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  SetUpBrowseButton(kIDBitmap, kFolderKey);
  FillCombo(this, kIDAlignH, u"IDC_COMBO_IMAGE_ALIGNH");
  FillCombo(this, kIDAlignV, u"IDC_COMBO_IMAGE_ALIGNV");
  FillCombo(this, kIDBitmapAlign, u"IDC_COMBO_BITMAP_ALIGN");
  FillCombo(this, kIDRotate, u"IDC_COMBO_ROTATE");
  DimsSetUpPicker(m_wndColor, this, kIDColor, true);
  if (const HWND edit = ::GetDlgItem(m_hWnd, kIDBitmap)) EnableAutoComplete(edit);
  LoadFromPreset();
  return TRUE;
}

// The unit may have changed on the dimensions page since these fields were filled. In that case
// they are loaded again. Nothing typed here is lost by that, as OnKillActive has already stored it
// in the preset.
BOOL CPPImpExpImageExportCanvas::OnSetActive() {
  const BOOL active = CPPImpExpImageExportBase::OnSetActive();
  if (const SMyPreset* preset = GetCurrentPreset(); preset && !ShowsUnitOf(*preset)) LoadFromPreset();
  const int unit = GetCurrentUnit();
  // The labels are renewed on every activation, not only after a reload, so they always name the
  // current unit.
  SetItemText(kIDUnitName, GetUnitName(unit, false));
  SetItemText(kIDShortUnitX, GetUnitName(unit, true));
  SetItemText(kIDShortUnitY, GetUnitName(unit, true));
  return active;
}

BOOL CPPImpExpImageExportCanvas::OnKillActive() {
  // Into the current preset itself: a change of unit converts these lengths too.
  if (SMyPreset* current = GetCurrentPreset()) SaveToPreset(current);
  return CPPImpExpImageExportBase::OnKillActive();
}

void CPPImpExpImageExportCanvas::LoadFromPreset() {
  const SMyPreset* preset = GetCurrentPreset();
  if (!preset || !m_hWnd) return;
  // Records which unit the numbers below are written in. SaveToPreset asks ShowsUnitOf about it
  // before it reads the lengths back.
  RememberShownUnit(*preset);
  const CRKBatchProcessor::SData& o = preset->options;
  SetChecked(kIDEnable, (o.CanvasFlags & CRKBatchProcessor::SData::CanvasOn) != 0);
  SelectAlignment(kIDAlignH, kIDAlignV, o.CanvasAlign);
  // Mode 1 is the fixed size; any other value counts as margins. SaveToPreset writes 2 for
  // margins.
  SetChecked(kIDSizeFixed, o.CanvasMode == 1);
  SetChecked(kIDSizeMargins, o.CanvasMode != 1);
  const std::pair<int, float> lengths[] = {
      {kIDWidth, o.CanvasWidth},           {kIDHeight, o.CanvasHeight},       {kIDMarginLeft, o.CanvasMargins[0]},
      {kIDMarginTop, o.CanvasMargins[1]},  {kIDMarginRight, o.CanvasMargins[2]}, {kIDMarginBottom, o.CanvasMargins[3]},
      {kIDImageX, o.ImageLeft},            {kIDImageY, o.ImageTop}};
  for (const auto& [id, value] : lengths) ShowLength(id, value, o.Unit);
  const bool bitmap = (o.CanvasFlags & CRKBatchProcessor::SData::CanvasBitmap) != 0;
  SetChecked(kIDFillBitmap, bitmap);
  SetChecked(kIDFillColor, !bitmap);
  if (m_wndColor.m_hWnd) m_wndColor.SetColor(o.CanvasColor);
  SelectValue(kIDBitmapAlign, static_cast<DWORD>(o.CanvasBitmapMode));
  ShowFileName(kIDBitmap, o.CanvasBitmapFile);
  // The rotation sits in bits 2 and 3, and the list values are those bits in place, not shifted
  // down: flags of 0xD select the value 12, not 3.
  SelectValue(kIDRotate, o.CanvasFlags & 0xC);
}

// The target need not be the current preset: the effects preview has the sheet apply its pages to
// a clone. A page whose window was never created leaves the preset as it is and still reports
// success.
bool CPPImpExpImageExportCanvas::SaveToPreset(SMyPreset* pPreset) {
  if (!pPreset || !m_hWnd) return true;
  CRKBatchProcessor::SData& o = pPreset->options;
  // Clears the one bit and sets it again from the check box, so the bitmap and rotation bits in
  // the same flags survive.
  o.CanvasFlags = (o.CanvasFlags & ~static_cast<DWORD>(CRKBatchProcessor::SData::CanvasOn)) |
                  (IsChecked(kIDEnable) ? DWORD(CRKBatchProcessor::SData::CanvasOn) : DWORD(0));
  o.CanvasAlign = ReadAlignment(kIDAlignH, kIDAlignV, o.CanvasAlign);
  o.CanvasMode = IsChecked(kIDSizeFixed) ? 1 : 2;
  // Sizes and margins as entered: a negative margin crops the picture.
  if (ShowsUnitOf(*pPreset)) {
    // The lengths are read only while the fields show the unit of this preset. Otherwise a 10
    // shown in one unit would be stored as a 10 in another.
    ReadLength(kIDWidth, o.CanvasWidth, o.Unit, false);
    ReadLength(kIDHeight, o.CanvasHeight, o.Unit, false);
    // The order must match CanvasMargins: 0 left, 1 top, 2 right, 3 bottom, the same as in
    // LoadFromPreset.
    const int margins[] = {kIDMarginLeft, kIDMarginTop, kIDMarginRight, kIDMarginBottom};
    for (size_t i = 0; i < 4; ++i) ReadLength(margins[i], o.CanvasMargins[i], o.Unit, false);
    // Only a number that was read is limited: -5 becomes 0, while unreadable text keeps the old
    // position.
    if (ReadLength(kIDImageX, o.ImageLeft, o.Unit, false)) o.ImageLeft = std::max(0.0f, o.ImageLeft);
    if (ReadLength(kIDImageY, o.ImageTop, o.Unit, false)) o.ImageTop = std::max(0.0f, o.ImageTop);
  }
  // Tests the colour button rather than the bitmap button, as OnUpdateBitmap does, so the stored
  // flag and the enabled fields follow the same condition.
  o.CanvasFlags = (o.CanvasFlags & ~static_cast<DWORD>(CRKBatchProcessor::SData::CanvasBitmap)) |
                  (IsChecked(kIDFillColor) ? DWORD(0) : DWORD(CRKBatchProcessor::SData::CanvasBitmap));
  if (const int mode = SelectedValue(kIDBitmapAlign); mode >= 0) o.CanvasBitmapMode = mode;
  if (m_wndColor.m_hWnd) o.CanvasColor = m_wndColor.GetColor();
  o.CanvasBitmapFile = ReadFileName(kIDBitmap);
  // No selection (a negative value) and the value 0 both clear the rotation bits. The mask keeps a
  // list value from reaching other flags: 8 sets bit 3 and nothing else.
  const int rotate = SelectedValue(kIDRotate);
  o.CanvasFlags = (o.CanvasFlags & ~0xCu) | (rotate > 0 ? static_cast<DWORD>(rotate) & 0xCu : 0);
  return true;
}

// The update handlers keep no state. They read the buttons each time they are called, so loading a
// preset needs no extra step to enable or disable fields.
void CPPImpExpImageExportCanvas::OnUpdateFixedSize(CCmdUI* pCmdUI) { pCmdUI->Enable(IsChecked(kIDSizeFixed)); }

// The exact opposite of OnUpdateFixedSize, so either the size fields or the margin fields are
// enabled, never both.
void CPPImpExpImageExportCanvas::OnUpdateMargins(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsChecked(kIDSizeFixed)); }

// A typed position counts only if the horizontal alignment is the absolute one. X and Y are judged
// separately, so one can be typed while the other is aligned.
void CPPImpExpImageExportCanvas::OnUpdateImageX(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsChecked(kIDSizeFixed) && SelectedValue(kIDAlignH) == CRKBatchProcessor::eAlignAbsoluteX);
}

void CPPImpExpImageExportCanvas::OnUpdateImageY(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsChecked(kIDSizeFixed) && SelectedValue(kIDAlignV) == CRKBatchProcessor::eAlignAbsoluteY);
}

void CPPImpExpImageExportCanvas::OnUpdateBitmap(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsChecked(kIDFillColor)); }

// ---- borders

BEGIN_MESSAGE_MAP(CPPImpExpImageExportBorders, CPPImpExpImageExportBase)
ON_CBN_SELENDOK(CPPImpExpImageExportBorders::kIDType, OnBorderTypeChanged)
END_MESSAGE_MAP()

CPPImpExpImageExportBorders::CPPImpExpImageExportBorders(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1305, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPBORDERS", pSheet) {}

CPPImpExpImageExportBorders::~CPPImpExpImageExportBorders() = default;

// The border picker starts out offering no fill; LoadFromPreset then adapts it to the stored
// border type. The shadow picker never offers it.
BOOL CPPImpExpImageExportBorders::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  FillCombo(this, kIDType, u"IDC_COMBO_BORDERTYPE");
  FillCombo(this, kIDRotate, u"IDC_COMBO_ROTATE");
  FillCombo(this, kIDShadowAlignH, u"IDC_COMBO_IMAGE_ALIGNH");
  FillCombo(this, kIDShadowAlignV, u"IDC_COMBO_IMAGE_ALIGNV");
  DimsSetUpPicker(m_wndColor, this, kIDColor, true);
  DimsSetUpPicker(m_wndShadowColor, this, kIDShadowColor, false);
  SetUpBrowseButton(kIDBitmap, kFolderKey);
  if (const HWND edit = ::GetDlgItem(m_hWnd, kIDBitmap)) EnableAutoComplete(edit);
  if (::GetDlgItem(m_hWnd, kIDShadowOpacitySpin) && m_wndOpacitySpin.SubclassDlgItem(kIDShadowOpacitySpin, this)) {
    m_wndOpacitySpin.SetRange32(kMinOpacity, kMaxOpacity);
    // Each pair is seconds held and step: the arrows move by 5 at first and by 25 after one
    // second, so 100 goes to 105 on a click.
    UDACCEL steps[] = {{0, 5}, {1, 25}};
    m_wndOpacitySpin.SetAccel(2, steps);
  }
  LoadFromPreset();
  return TRUE;
}

BOOL CPPImpExpImageExportBorders::OnSetActive() {
  const BOOL active = CPPImpExpImageExportBase::OnSetActive();
  // Reloads when the dimensions page has changed the unit meanwhile, before the three unit labels
  // are renewed below.
  if (const SMyPreset* preset = GetCurrentPreset(); preset && !ShowsUnitOf(*preset)) LoadFromPreset();
  const CString name = GetUnitName(GetCurrentUnit(), false);
  for (const int id : {kIDUnitName, kIDShadowSizeUnit, kIDShadowSoftnessUnit}) SetItemText(id, name);
  return active;
}

BOOL CPPImpExpImageExportBorders::OnKillActive() {
  // Into the current preset itself: a change of unit converts these lengths too.
  if (SMyPreset* current = GetCurrentPreset()) SaveToPreset(current);
  return CPPImpExpImageExportBase::OnKillActive();
}

void CPPImpExpImageExportBorders::LoadFromPreset() {
  const SMyPreset* preset = GetCurrentPreset();
  if (!preset || !m_hWnd) return;
  RememberShownUnit(*preset);
  const CRKBatchProcessor::SData& o = preset->options;
  // The type is the low two bits and the rotation bits 3 and 4, both compared in place: flags of
  // 0x19 give type 1 and rotation 0x18.
  SelectValue(kIDType, o.BorderFlags & 0x3);
  ShowLength(kIDWidth, o.BorderWidth, o.Unit);
  SelectValue(kIDRotate, o.BorderFlags & 0x18);
  ShowFileName(kIDBitmap, o.BorderBitmapFile);
  SetChecked(kIDAroundCanvas, (o.BorderFlags & CRKBatchProcessor::SData::BorderAroundCanvas) != 0);
  if (m_wndColor.m_hWnd) m_wndColor.SetColor(o.BorderColor);
  // Called by hand because selecting an entry from code sends no CBN_SELENDOK. It has to follow
  // both the type and the colour, since it reads the one and may replace the other.
  OnBorderTypeChanged();
  SetChecked(kIDShadow, o.ShadowOn == 1);
  SelectAlignment(kIDShadowAlignH, kIDShadowAlignV, o.ShadowAlign);
  if (m_wndShadowColor.m_hWnd) m_wndShadowColor.SetColor(o.ShadowColor);
  SetWindowInt(Item(kIDShadowSoftness), o.ShadowSoftness);
  SetWindowInt(Item(kIDShadowOpacity), o.ShadowAlpha);
  ShowLength(kIDShadowSize, o.ShadowSize, o.Unit);
}

bool CPPImpExpImageExportBorders::SaveToPreset(SMyPreset* pPreset) {
  if (!pPreset || !m_hWnd) return true;
  CRKBatchProcessor::SData& o = pPreset->options;
  const int type = SelectedValue(kIDType), rotate = SelectedValue(kIDRotate);
  // Replaces the two type bits only: flags 0x1A with type 1 become 0x18 | 1 = 0x19. Without a
  // selection the old type stays.
  if (type >= 0) o.BorderFlags = (o.BorderFlags & ~0x3u) | (static_cast<DWORD>(type) & 0x3u);
  // Here a missing selection keeps the stored rotation, whereas the canvas page clears it.
  if (rotate >= 0) o.BorderFlags = (o.BorderFlags & ~0x18u) | (static_cast<DWORD>(rotate) & 0x18u);
  if (ShowsUnitOf(*pPreset)) ReadLength(kIDWidth, o.BorderWidth, o.Unit, true);
  if (m_wndColor.m_hWnd) o.BorderColor = m_wndColor.GetColor();
  o.BorderBitmapFile = ReadFileName(kIDBitmap);
  o.BorderFlags = (o.BorderFlags & ~static_cast<DWORD>(CRKBatchProcessor::SData::BorderAroundCanvas)) |
                  (IsChecked(kIDAroundCanvas) ? DWORD(CRKBatchProcessor::SData::BorderAroundCanvas) : DWORD(0));
  o.ShadowOn = IsChecked(kIDShadow) ? 1 : 0;
  o.ShadowAlign = ReadAlignment(kIDShadowAlignH, kIDShadowAlignV, o.ShadowAlign);
  if (m_wndShadowColor.m_hWnd) o.ShadowColor = m_wndShadowColor.GetColor();
  ReadInt(kIDShadowSoftness, o.ShadowSoftness);
  // The spin button's range does not bind typed text, so the limit is applied here too: 0 becomes
  // 1 and 300 becomes 255.
  if (ReadInt(kIDShadowOpacity, o.ShadowAlpha)) o.ShadowAlpha = std::clamp(o.ShadowAlpha, kMinOpacity, kMaxOpacity);
  if (ShowsUnitOf(*pPreset)) ReadLength(kIDShadowSize, o.ShadowSize, o.Unit, true);
  return true;
}

void CPPImpExpImageExportBorders::OnBorderTypeChanged() {
  if (!m_wndColor.m_hWnd) return;
  const int type = SelectedValue(kIDType);
  // The test for a negative value is needed: -1, for no selection, has all bits set and would pass
  // the bit test as a line.
  if (type >= 0 && (type & CRKBatchProcessor::SData::BorderLine)) {
    // A line is drawn in its colour; no fill would draw nothing.
    m_wndColor.ModifyCPStyle(CPS_XTP_NOFILL, 0);
    // Taking the style away limits later choices only, so a no fill colour already picked is
    // replaced by black.
    if (m_wndColor.GetColor() == kDimsNoFill) m_wndColor.SetColor(COLORREF(0));
  } else {
    // Offers no fill again but leaves the colour alone: one that was turned black for a line stays
    // black.
    m_wndColor.ModifyCPStyle(0, CPS_XTP_NOFILL);
  }
}
