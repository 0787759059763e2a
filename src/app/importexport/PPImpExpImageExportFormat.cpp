// The format page of the image export sheet (see PPImpExpImageExportFormat.h).
#include "src/app/importexport/PPImpExpImageExportFormat.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/VXNLSLocale.h"
#include "src/app/printing/PrintSystem.h"
#include "win32/FolderFiles.h"
#include "src/app/importexport/PPImpExpImageExportPSheet.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {

// Moves the output options of an export preset between its SData and the page's controls, and
// keeps those controls in step with each other. LoadFromPreset fills the controls and SaveToPreset
// reads them back, also when the page loses activation. Sizes are tied to the unit they were shown
// in: if the preset's unit has changed by the time the page is activated again, the fields are
// loaded anew. The pixel size text is refreshed through a one-shot timer, so a run of changes ends
// in one update. Enabling and hiding is mostly left to the update handlers, which look at the
// current list selections.
constexpr int kFormatProfileNamed = 100;

// The field's number, or the fallback when its text does not convert.
double FormatFieldOr(CWnd* field, double fallback) {
  double value = 0;
  return CPPImpExpImageExportBase::GetWindowDouble(field, value) ? value : fallback;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPPImpExpImageExportFormat, CPPImpExpImageExportBase)
ON_CBN_SELENDOK(CPPImpExpImageExportFormat::kIDResizeMode, OnResizeModeChanged)
// A closed list changed with the arrow keys confirms nothing; its fields follow all the same.
ON_CBN_SELCHANGE(CPPImpExpImageExportFormat::kIDResizeMode, OnResizeModeChanged)
ON_CBN_SELENDOK(CPPImpExpImageExportFormat::kIDSharpen, OnSharpenChanged)
ON_EN_CHANGE(CPPImpExpImageExportFormat::kIDWidth, OnSizeTyped)
ON_EN_CHANGE(CPPImpExpImageExportFormat::kIDHeight, OnSizeTyped)
ON_WM_TIMER()
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDQuality, OnUpdateQuality)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDQualitySpin, OnUpdateQuality)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDAllowGrow, OnUpdateAllowGrow)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDWidth, OnUpdateWidth)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDHeight, OnUpdateHeight)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDConvertProfile, OnUpdateConvertProfile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDProfile, OnUpdateProfile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDEmbedProfile, OnUpdateProfile)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDRadius, OnUpdateSharpenValues)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDAmount, OnUpdateSharpenValues)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDThreshold, OnUpdateSharpenValues)
ON_UPDATE_COMMAND_UI(CPPImpExpImageExportFormat::kIDLightness, OnUpdateSharpenValues)
END_MESSAGE_MAP()

CPPImpExpImageExportFormat::CPPImpExpImageExportFormat(CPPImpExpImageExportPSheet* pSheet)
    : CPPImpExpImageExportBase(1302, CRKResManager::Instance(), u"VXRMDLG_IMPEXP_BATCH_PPFORMAT", pSheet) {}

CPPImpExpImageExportFormat::~CPPImpExpImageExportFormat() = default;

// The lists must be filled before LoadFromPreset, which selects entries by their value, text or
// position and finds nothing in an empty list. The spin buttons are attached before it as well,
// because it skips a spin that has no window.
BOOL CPPImpExpImageExportFormat::OnInitDialog() {
  CPPImpExpImageExportBase::OnInitDialog();
  FillCombo(this, kIDFormat, u"IDC_COMBO_FORMAT");
  FillCombo(this, kIDResizeMode, u"IDC_COMBO_RESIZEMODE");
  FillCombo(this, kIDProfile, u"ICC");
  // Runs after the built-in entries are in, so the installed profiles follow them, and before the
  // load, which looks a named profile up by its text.
  AddNamedProfiles();
  FillCombo(this, kIDSharpen, u"IDC_COMBO_USM");
  if (const HWND quality = ::GetDlgItem(m_hWnd, kIDQuality)) SetControl(u"#l_quality", quality, kIDQuality);
  if (::GetDlgItem(m_hWnd, kIDQualitySpin)) m_wndQualitySpin.SubclassDlgItem(kIDQualitySpin, this);
  if (::GetDlgItem(m_hWnd, kIDRotationSpin) && m_wndRotationSpin.SubclassDlgItem(kIDRotationSpin, this)) {
    m_wndRotationSpin.SetRange32(0, 359);
    // Each pair is seconds held and step: the rotation moves by 5 degrees at first and by 45 once
    // the arrow has been held for a second.
    UDACCEL steps[] = {{0, 5}, {1, 45}};
    m_wndRotationSpin.SetAccel(2, steps);
  }
  LoadFromPreset();
  return TRUE;
}

// The profiles installed in the system's colour folder, by file name, after
// the built-in ones of the list.
void CPPImpExpImageExportFormat::AddNamedProfiles() {
  const HWND combo = ::GetDlgItem(m_hWnd, kIDProfile);
  const CString folder = RKGetColorProfileFolder();
  plat::FolderFileNames files;
  // Without the list, the folder or its file names, the list simply keeps its built-in entries.
  if (!combo || folder.IsEmpty() || !plat::ListFolderFileNames(folder.view(), files)) return;
  std::vector<std::u16string> names;
  for (size_t i = 0; i < files.names.size(); ++i) {
    const std::u16string name(files.Name(i));
    // The last dot counts: "Press.v2.ICC" gives ".ICC" and is taken, since case is ignored below.
    // A name without a dot is skipped.
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos) continue;
    CString extension(name.substr(dot).c_str());
    if (extension.CompareNoCase(u".icc") == 0 || extension.CompareNoCase(u".icm") == 0) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  for (const std::u16string& name : names) {
    const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // Every installed profile gets the same item data, which marks it as a named one; its text is
    // what tells it from the others. A negative index means that the list refused the string, and
    // then there is no item to mark.
    if (index >= 0) ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), kFormatProfileNamed);
  }
}

BOOL CPPImpExpImageExportFormat::OnSetActive() {
  const BOOL active = CPPImpExpImageExportBase::OnSetActive();
  // The unit may have been changed while another page was active. The fields would then show
  // numbers of the old unit, so they are loaded again from the preset.
  if (const SMyPreset* preset = GetCurrentPreset(); preset && !ShowsUnitOf(*preset)) LoadFromPreset();
  SetItemText(kIDUnitName, GetUnitName(GetCurrentUnit(), false));
  StartPixelInfoTimer(0);
  return active;
}

// Saving comes before the base handler, so the preset already holds this page's values when the
// base runs. SaveToPreset returns true on every path here, so whether the page may be left is up
// to the base.
BOOL CPPImpExpImageExportFormat::OnKillActive() {
  // Into the current preset itself: a change of unit converts the sizes too.
  if (SMyPreset* current = GetCurrentPreset()) SaveToPreset(current);
  return CPPImpExpImageExportBase::OnKillActive();
}

// Setting a timer with an id already in use replaces it and starts its delay afresh. At most one
// refresh is therefore pending, and the latest call decides when it comes.
void CPPImpExpImageExportFormat::StartPixelInfoTimer(UINT nDelay) {
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerPixelInfo, nDelay, nullptr);
}

void CPPImpExpImageExportFormat::LoadFromPreset() {
  const SMyPreset* preset = GetCurrentPreset();
  if (!preset || !m_hWnd) return;
  // Notes the unit in which the sizes are about to be shown. OnSetActive and SaveToPreset later
  // ask ShowsUnitOf whether the fields still fit the preset.
  RememberShownUnit(*preset);
  const CRKBatchProcessor::SData& o = preset->options;
  SelectValue(kIDFormat, static_cast<DWORD>(o.Format));
  SelectValue(kIDResizeMode, static_cast<DWORD>(o.ResizeMode));
  if (m_wndQualitySpin.m_hWnd) {
    // The range has to be set before the position, because the spin limits a position to the range
    // it has at that moment.
    m_wndQualitySpin.SetRange32(25, 100);
    m_wndQualitySpin.SetPos32(o.Quality);
  }
  SetChecked(kIDUseCache, (o.Flags & CRKBatchProcessor::SData::UseCacheImage) != 0);
  // The two boxes exclude each other. If a preset carries both bits, matching the orientation wins
  // and the other box is left unchecked.
  const bool match = (o.ResizeFlags & CRKBatchProcessor::SData::MatchOrientation) != 0;
  SetChecked(kIDAllowGrow, !match && (o.ResizeFlags & CRKBatchProcessor::SData::AllowGrow) != 0);
  SetChecked(kIDMatchOrientation, match);
  // A percentage or a megapixel count is a plain number, so it is shown without regard to the
  // unit, and the height field is left alone.
  if (o.ResizeMode == eResizePercent || o.ResizeMode == eResizeMegapixels) {
    SetWindowDouble(Item(kIDWidth), o.Width);
  } else {
    ShowLength(kIDWidth, o.Width, o.Unit);
    ShowLength(kIDHeight, o.Height, o.Unit);
  }
  // Has to follow the size fields: it sets their labels for the mode and may rewrite their text,
  // for instance cutting 800.7 pixels to 800.
  OnResizeModeChanged();
  // The list position is worked out from the stored numbers, as the preset keeps no choice of its
  // own. Position 0 is no sharpening, 1 to 4 are the presets and 5 is custom. Radius 4.0, amount
  // 65 and threshold 3 equal the third entry and give 3; with amount 66 nothing matches and 5
  // stays. All three must be exactly equal.
  int choice = 0;
  if (o.ResizeFlags & CRKBatchProcessor::SData::Sharpen) {
    choice = kSharpenCustom;
    for (int i = 0; i < 4; ++i) {
      const SSharpenPreset& p = kSharpenPresets[i];
      if (p.radius == o.SharpenRadius && p.amount == o.SharpenAmount && p.threshold == o.SharpenThreshold) {
        choice = i + 1;
        break;
      }
    }
  }
  if (const HWND sharpen = ::GetDlgItem(m_hWnd, kIDSharpen))
    ::SendMessageW(sharpen, CB_SETCURSEL, static_cast<WPARAM>(choice), 0);
  SetWindowDouble(Item(kIDRadius), o.SharpenRadius);
  SetWindowInt(Item(kIDAmount), o.SharpenAmount);
  SetWindowInt(Item(kIDThreshold), o.SharpenThreshold);
  SetChecked(kIDLightness, (o.ResizeFlags & CRKBatchProcessor::SData::SharpenLightness) != 0);
  if (const HWND profile = ::GetDlgItem(m_hWnd, kIDProfile)) {
    // Named profiles share one item data value, so the entry has to be searched by its text; the
    // built-in ones are selected by their value.
    if (o.Profile >= kFormatProfileNamed) {
      const LRESULT found =
          ::SendMessageW(profile, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(o.ProfileName.GetString()));
      ::SendMessageW(profile, CB_SETCURSEL, static_cast<WPARAM>(found == CB_ERR ? 0 : found), 0);
    } else {
      SelectValue(kIDProfile, static_cast<DWORD>(o.Profile));
    }
  }
  SetChecked(kIDConvertProfile, (o.Flags & CRKBatchProcessor::SData::ConvertProfile) != 0);
  SetChecked(kIDEmbedProfile, (o.Flags & CRKBatchProcessor::SData::EmbedProfile) != 0);
  if (m_wndRotationSpin.m_hWnd) m_wndRotationSpin.SetPos32(static_cast<int>(o.Rotation));
  // Writing the size fields can raise change notifications, which set the timer to the typing
  // delay. This last call brings it forward again, so a load shows its pixel size without that
  // wait.
  StartPixelInfoTimer(0);
}

bool CPPImpExpImageExportFormat::SaveToPreset(SMyPreset* pPreset) {
  // A page whose window was not created has nothing to save; the preset stays as it is and the
  // caller is not held up.
  if (!pPreset || !m_hWnd) return true;
  CRKBatchProcessor::SData& o = pPreset->options;
  // A negative value means that nothing is selected, and the stored option is kept.
  if (const int format = SelectedValue(kIDFormat); format >= 0) o.Format = format;
  if (const int mode = SelectedValue(kIDResizeMode); mode >= 0) o.ResizeMode = mode;
  if (m_wndQualitySpin.m_hWnd) o.Quality = m_wndQualitySpin.GetPos32();
  // Just this one bit is replaced; the other bits of Flags belong to other options and must
  // survive.
  o.Flags = (o.Flags & ~static_cast<DWORD>(CRKBatchProcessor::SData::UseCacheImage)) |
            (IsChecked(kIDUseCache) ? DWORD(CRKBatchProcessor::SData::UseCacheImage) : DWORD(0));
  // Uses the mode stored a few lines above, so it must come after that assignment. It decides
  // which of the two boxes counts, whatever check mark the hidden one still has.
  const bool fill = IsFillMode(o.ResizeMode);
  // Unlike Flags, the resize flags are collected from zero, so a bit that no control on this page
  // sets does not remain.
  DWORD flags = 0;
  if (IsChecked(kIDAllowGrow) && !fill) flags |= CRKBatchProcessor::SData::AllowGrow;
  if (IsChecked(kIDMatchOrientation) && fill) flags |= CRKBatchProcessor::SData::MatchOrientation;
  // The size fields are read just when they show the preset's own unit. Otherwise a 10 shown as
  // centimetres would be stored as 10 inches; the stored sizes are kept instead.
  const bool pixels = o.Unit == eUnitPixels, shown = ShowsUnitOf(*pPreset);
  if (shown && ReadLength(kIDWidth, o.Width, o.Unit, false) && pixels)
    o.Width = std::clamp(o.Width, 1.0f, static_cast<float>(kMaxPixels));
  // The modes of one size field have no height.
  if (o.ResizeMode != eResizeFit && o.ResizeMode != eResizeEdges && !fill)
    o.Height = 0;
  else if (shown && ReadLength(kIDHeight, o.Height, o.Unit, false) && pixels)
    o.Height = std::clamp(o.Height, 1.0f, static_cast<float>(kMaxPixels));
  if (SelectedIndex(kIDSharpen) > 0) flags |= CRKBatchProcessor::SData::Sharpen;
  // A radius that converts is raised to at least 0.1; text that does not convert leaves the stored
  // radius.
  if (ReadDouble(kIDRadius, o.SharpenRadius, false)) o.SharpenRadius = std::max(0.1, o.SharpenRadius);
  for (const auto& [id, field] : {std::pair<int, BYTE*>{kIDAmount, &o.SharpenAmount}, {kIDThreshold, &o.SharpenThreshold}}) {
    double value = *field;
    if (ReadDouble(id, value, true)) *field = static_cast<BYTE>(std::clamp(value, 1.0, 255.0));
  }
  if (IsChecked(kIDLightness)) flags |= CRKBatchProcessor::SData::SharpenLightness;
  o.ResizeFlags = flags;
  // Emptied first so that a built-in profile does not keep the name of a named one chosen earlier.
  o.ProfileName.Empty();
  if (const HWND profile = ::GetDlgItem(m_hWnd, kIDProfile)) {
    const int value = SelectedValue(kIDProfile), index = SelectedIndex(kIDProfile);
    // Values 1 and 2 are the built-in profiles and are stored as numbers. Any other selected entry
    // is stored as a named profile together with its list text.
    if (value == 1 || value == 2) {
      o.Profile = value;
    } else if (index >= 0) {
      o.Profile = kFormatProfileNamed;
      const auto length = ::SendMessageW(profile, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
      // The length excludes the terminator, which the list writes into the place the string
      // already reserves for it. An error result of -1 is raised to 0 so that it does not turn
      // into a huge size.
      std::u16string text(static_cast<size_t>(std::max<LRESULT>(length, 0)), u'\0');
      ::SendMessageW(profile, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
      o.ProfileName = CString(text.c_str());
    }
  }
  // Both profile bits are cleared together and then set from their boxes, again leaving the rest
  // of Flags alone.
  o.Flags = (o.Flags & ~static_cast<DWORD>(CRKBatchProcessor::SData::ConvertProfile |
                                            CRKBatchProcessor::SData::EmbedProfile)) |
            (IsChecked(kIDConvertProfile) ? DWORD(CRKBatchProcessor::SData::ConvertProfile) : DWORD(0)) |
            (IsChecked(kIDEmbedProfile) ? DWORD(CRKBatchProcessor::SData::EmbedProfile) : DWORD(0));
  if (m_wndRotationSpin.m_hWnd) o.Rotation = m_wndRotationSpin.GetPos32();
  return true;
}

// One pick in the open list can arrive both as a confirmation and as a selection change, so
// running this twice must give the same result. It does: text already cut or limited stays the
// same the second time.
void CPPImpExpImageExportFormat::OnResizeModeChanged() {
  if (!m_hWnd) return;
  // Both labels are cleared first, so a mode with one size field does not keep the second label of
  // the mode before it.
  SetItemText(kIDLabelX, CString());
  SetItemText(kIDLabelY, CString());
  CWnd* width = Item(kIDWidth);
  CWnd* height = Item(kIDHeight);
  const int mode = SelectedValue(kIDResizeMode);
  // Whole numbers for pixels only: cutting 12.50 cm to 12 would change the
  // stored size behind the user's back.
  const int unit = GetCurrentUnit();
  const auto whole = [unit](CWnd* field, double fallback) {
    const double value = FormatFieldOr(field, fallback);
    if (unit == eUnitPixels)
      SetWindowInt(field, static_cast<int>(value));
    else
      SetWindowDouble(field, value);
  };
  switch (mode) {
    case eResizePercent:
      SetItemText(kIDLabelX, PageText(u"perc"));
      // Percentages are held between 1 and 100: a 250 left over from a pixel mode becomes 100, and
      // text that does not convert becomes 100 too.
      SetWindowDouble(width, std::clamp(FormatFieldOr(width, 100), 1.0, 100.0));
      break;
    case eResizeFit:
    case eResizeEdges:
      SetItemText(kIDLabelX, PageText(mode == eResizeFit ? u"whw" : u"dimlong"));
      SetItemText(kIDLabelY, PageText(mode == eResizeFit ? u"whh" : u"dimshort"));
      whole(width, 800);
      whole(height, 600);
      break;
    case eResizeLong:
      SetItemText(kIDLabelX, PageText(u"dimlong"));
      whole(width, 800);
      break;
    case eResizeShort:
      SetItemText(kIDLabelX, PageText(u"dimshort"));
      whole(width, 600);
      break;
    case eResizeMegapixels:
      SetItemText(kIDLabelX, PageText(u"mp"));
      SetWindowDouble(width, std::clamp(FormatFieldOr(width, 1), 0.1, 999.0));
      break;
    default:
      break;
  }
  const bool fill = IsFillMode(mode);
  // The boxes swap places with the mode: one is shown and enabled while the other is hidden and
  // disabled. The hidden box keeps its check mark, which SaveToPreset ignores.
  for (const auto& [id, on] : {std::pair<int, bool>{kIDAllowGrow, !fill}, {kIDMatchOrientation, fill}}) {
    if (CWnd* box = Item(id)) {
      box->EnableWindow(on);
      box->ShowWindow(on ? SW_SHOW : SW_HIDE);
    }
  }
  StartPixelInfoTimer(0);
}

void CPPImpExpImageExportFormat::OnSharpenChanged() {
  const int choice = SelectedValue(kIDSharpen);
  // No sharpening and custom leave the three numbers as they are. Choice 2 writes radius 1.0,
  // amount 85 and threshold 4. Selecting by message, as LoadFromPreset does, sends no notification
  // and so does not overwrite custom numbers.
  if (choice < 1 || choice > 4) return;
  const SSharpenPreset& preset = kSharpenPresets[choice - 1];
  SetWindowDouble(Item(kIDRadius), preset.radius);
  SetWindowInt(Item(kIDAmount), preset.amount);
  SetWindowInt(Item(kIDThreshold), preset.threshold);
}

// Each keystroke restarts the delay, so the pixel size is worked out half a second after the last
// one.
void CPPImpExpImageExportFormat::OnSizeTyped() { StartPixelInfoTimer(kPixelInfoTypingDelay); }

// A window timer repeats until it is killed, so it is stopped before the update to make it fire
// once per request. Other timer ids go to the base class.
void CPPImpExpImageExportFormat::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerPixelInfo) {
    CPPImpExpImageExportBase::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kTimerPixelInfo);
  UpdatePixelInfo();
}

void CPPImpExpImageExportFormat::UpdatePixelInfo() {
  if (!m_hWnd) return;
  const int mode = SelectedValue(kIDResizeMode);
  const SMyPreset* preset = GetCurrentPreset();
  const int unit = GetCurrentUnit();
  // The text is cleared rather than left standing, or the size from an earlier mode or unit would
  // stay on the page.
  if ((mode != eResizeFit && mode != eResizeEdges) || unit == eUnitPixels || !preset) {
    SetItemText(kIDPixelInfo, CString());
    return;
  }
  // A resolution stored per centimetre is brought to dots per inch first: 118 per centimetre
  // becomes 299.72.
  const double dpi = preset->options.Resolution * (preset->options.ResolutionPerCm == 1 ? 2.54 : 1.0);
  // At 300 dpi, 4 inches give 1200 pixels and 50 mm give 50 * 300 / 25.4 = 590.55, shown as 590. A
  // field that does not convert counts as 0, and a negative size is shown as 0.
  const auto toPixels = [&](int id) {
    const double value = FormatFieldOr(Item(id), 0);
    switch (unit) {
      case eUnitCentimeters: return value * dpi / 2.54;
      case eUnitInches: return value * dpi;
      case eUnitMillimeters: return value * dpi / 25.4;
      default: return value;
    }
  };
  static const VXNLSLocale locale;
  const auto shown = [&](double pixels) {
    // Cut, not rounded: 1181.1 and 1771.65 are 1181 and 1771 pixels.
    return locale.Number(static_cast<unsigned int>(std::max(0.0, std::trunc(pixels))));
  };
  CString text = PageText(u"dimfrm");
  text.Replace(u"{0}", shown(toPixels(kIDWidth)));
  text.Replace(u"{1}", shown(toPixels(kIDHeight)));
  SetItemText(kIDPixelInfo, text);
}

void CPPImpExpImageExportFormat::OnUpdateQuality(CCmdUI* pCmdUI) {
  const int format = SelectedValue(kIDFormat);
  pCmdUI->Enable(format == eFormatJPEG || format == eFormatJPEG2000);
}

// Enlarging has no meaning without a resize, nor for a percentage, which ends at 100; in the fill
// modes the orientation box takes its place.
void CPPImpExpImageExportFormat::OnUpdateAllowGrow(CCmdUI* pCmdUI) {
  const int mode = SelectedValue(kIDResizeMode);
  pCmdUI->Enable(mode != eResizeNone && mode != eResizePercent && !IsFillMode(mode));
}

void CPPImpExpImageExportFormat::OnUpdateWidth(CCmdUI* pCmdUI) {
  const bool on = SelectedValue(kIDResizeMode) != eResizeNone;
  pCmdUI->Enable(on);
  // m_pOther is the control's window and is null when the update is not for a control, so it is
  // tested before the field is hidden.
  if (pCmdUI->m_pOther) pCmdUI->m_pOther->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CPPImpExpImageExportFormat::OnUpdateHeight(CCmdUI* pCmdUI) {
  const int mode = SelectedValue(kIDResizeMode);
  // These are the same modes for which SaveToPreset keeps a height; in the others it stores 0.
  const bool on = mode == eResizeFit || mode == eResizeEdges || IsFillMode(mode);
  pCmdUI->Enable(on);
  if (pCmdUI->m_pOther) pCmdUI->m_pOther->ShowWindow(on ? SW_SHOW : SW_HIDE);
}

void CPPImpExpImageExportFormat::OnUpdateConvertProfile(CCmdUI* pCmdUI) {
  pCmdUI->Enable(SelectedValue(kIDFormat) != eFormatGIF);
}

void CPPImpExpImageExportFormat::OnUpdateProfile(CCmdUI* pCmdUI) {
  // The format is tested again because the convert box keeps its check mark while it is disabled
  // for GIF.
  pCmdUI->Enable(IsChecked(kIDConvertProfile) && SelectedValue(kIDFormat) != eFormatGIF);
}

// Position 0 is no sharpening, the same test by which SaveToPreset sets the Sharpen bit.
void CPPImpExpImageExportFormat::OnUpdateSharpenValues(CCmdUI* pCmdUI) { pCmdUI->Enable(SelectedIndex(kIDSharpen) > 0); }
