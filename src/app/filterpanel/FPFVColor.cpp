// CFPFVColor and CFCPColor: the dominant colour filter form and its panel
// (see FPFVColor.h).
#include "src/app/filterpanel/FPFVColor.h"

#include <algorithm>

#include "base/VXNLSLocale.h"
#include "engine/query/RKQueryVisual.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "ui/AfxDialog.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"
#include "vision/VXVision.h"

namespace {

// Shows the colour filter's parameters as swatches, a check box and a slider, and writes them back
// to the filter. LoadFromQuery copies the parameters into the controls; ApplyToQuery builds a new
// parameter set from them, so in between the controls alone hold the user's choice. A click or a
// slider move does not touch the filter: it restarts one shared timer, and when that fires the
// panel is marked as modified. Both transfer methods do nothing without a filter or a window.
constexpr const char16_t* kColorDialogId = u"VXRMDLG_FILTERPANEL_COLOR";
constexpr const char16_t* kColorLimitText = u"#l_result_cnt";
constexpr const char16_t* kColorAllText = u"#l_result_all";

// The swatches, the filter's Colors and the extractor's bins are all addressed with one index, so
// the three counts must stay equal.
static_assert(CFPFVColor::kColors == CRKQueryColor::kColors && CFPFVColor::kColors == VXDominantColorExtractor::kBins,
              "one swatch per colour bin of the descriptors");

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVColor, CFilterContainerFormView)
ON_BN_CLICKED(CFPFVColor::eWeight, OnBoxClicked)
ON_WM_HSCROLL()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_UPDATE_COMMAND_UI(CFPFVColor::eWeight, OnUpdateWeight)
END_MESSAGE_MAP()

CFPFVColor::CFPFVColor(CFilterContainerPanel* panel) : CFilterContainerFormView(kTemplateId, kColorDialogId, panel) {
  m_bUpdateDialogControls = true;
}

CFPFVColor::~CFPFVColor() = default;

void CFPFVColor::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  for (int i = 0; i < kColors; ++i) DDX_Control(pDX, eFirstColor + i, m_colors[i]);
  DDX_Control(pDX, eWeight, m_weight);
  DDX_Control(pDX, eLimit, m_limit);
}

BOOL CFPFVColor::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  // Runs DoDataExchange, which attaches the control members; the swatch colours and the slider
  // range below need them attached.
  UpdateData(FALSE);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  for (int i = 0; i < kColors; ++i) m_colors[i].SetColor(VXDominantColorExtractor::GetBinColor(i));
  // Positions are indexes into kLimits, 0 to 5. The range has to be set before LoadFromQuery,
  // which takes its maximum as the "no limit" position.
  m_limit.SetRange(0, static_cast<int>(kLimits.size()) - 1, TRUE);
  SetResize(eLimit, 0, 0, 1, 0);
  SetResize(eLimitText, 0, 0, 1, 0);
  LoadFromQuery();
  return done;
}

int CFPFVColor::CheckedColors() const {
  int checked = 0;
  for (int i = 0; i < kColors; ++i) checked += IsDlgButtonChecked(eFirstColor + i) == BST_CHECKED;
  return checked;
}

// The last position shows the "all" text. Any other position puts its limit into the {0} of the
// limit text: position 2 shows 300 in the user's number format. A text the dialog data lacks
// leaves the label empty.
void CFPFVColor::UpdateLimitText() {
  if (!GetSafeHwnd()) return;
  const int position = m_limit.GetPos();
  CString text;
  if (position >= m_limit.GetRangeMax()) {
    VXRMDialogData::SControlItem item;
    if (GetResData().GetControlData(kColorAllText, item)) text = item.strText;
  } else {
    VXRMDialogData::SControlItem item;
    if (GetResData().GetControlData(kColorLimitText, item)) text = item.strText;
    const UINT limit = kLimits[static_cast<size_t>(std::max(0, position))];
    static const VXNLSLocale locale;
    text.Replace(u"{0}", locale.Number(limit));
  }
  SetDlgItemTextW(eLimitText, text);
}

// Setting the boxes and the slider from code sends no click or scroll message, so loading does not
// start the change timer.
void CFPFVColor::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryColor>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  const CRKQueryColor::SParams& params = filter->Params();
  CheckDlgButton(eWeight, (params.Flags & CRKQueryColor::eFlagEvenWeights) ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < kColors; ++i) CheckDlgButton(eFirstColor + i, params.Colors[i] ? BST_CHECKED : BST_UNCHECKED);
  // A stored 0 means no limit and goes to the last position; 500 goes to position 3.
  if (params.MaxResults != 0) {
    // A limit the table lacks shows as the first position.
    m_limit.SetPos(0);
    for (size_t i = 0; i < kLimits.size(); ++i)
      if (kLimits[i] == params.MaxResults) m_limit.SetPos(static_cast<int>(i));
  } else {
    m_limit.SetPos(m_limit.GetRangeMax());
  }
  UpdateLimitText();
  // Runs OnUpdateWeight, so the "weigh evenly" box is enabled or disabled to suit the swatches
  // just loaded.
  UpdateDialogControls(this, FALSE);
}

void CFPFVColor::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryColor>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Starts from default parameters, not from the filter's current ones: nothing of the earlier
  // setting is carried over.
  CRKQueryColor::SParams params;
  params.Flags = IsDlgButtonChecked(eWeight) == BST_CHECKED ? UINT{CRKQueryColor::eFlagEvenWeights} : 0u;
  params.MinWeight = 0.0f;
  const int position = std::clamp(m_limit.GetPos(), 0, static_cast<int>(kLimits.size()) - 1);
  params.MaxResults = kLimits[static_cast<size_t>(position)];
  for (int i = 0; i < kColors; ++i) params.Colors[i] = IsDlgButtonChecked(eFirstColor + i) == BST_CHECKED ? 1 : 0;
  filter->SetParams(params);
  UpdateLimitText();
}

// Setting a timer under an id already in use restarts it, so clicks less than 200 ms apart end in
// a single change.
void CFPFVColor::OnBoxClicked() {
  UpdateDialogControls(this, FALSE);
  ::SetTimer(m_hWnd, kChangeTimer, kClickDelayMs, nullptr);
}

BOOL CFPFVColor::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Takes the ids 1016 to 1037, one for each of the 22 swatches; the other commands go on to the
  // base class and the message map.
  if (HIWORD(wParam) == BN_CLICKED && id >= eFirstColor && id < eFirstColor + kColors) {
    OnBoxClicked();
    return TRUE;
  }
  return CFilterContainerFormView::OnCommand(wParam, lParam);
}

// The text follows the thumb at once; the change waits until the drag ends.
void CFPFVColor::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  CFilterContainerFormView::OnHScroll(nSBCode, nPos, pScrollBar);
  UpdateLimitText();
  ::KillTimer(m_hWnd, kChangeTimer);
  // While the thumb is dragged no timer runs, since the one pending was just stopped. Any other
  // scroll code starts the full second again, so quick key presses also count as one change.
  if (nSBCode != SB_THUMBTRACK) ::SetTimer(m_hWnd, kChangeTimer, kSlideDelayMs, nullptr);
}

void CFPFVColor::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kChangeTimer) {
    CFilterContainerFormView::OnTimer(nIDEvent);
    return;
  }
  ::KillTimer(m_hWnd, kChangeTimer);
  // A window timer repeats until it is killed, so it is stopped first and each wait marks the
  // panel once.
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

void CFPFVColor::OnDestroy() {
  ::KillTimer(m_hWnd, kChangeTimer);
  CFilterContainerFormView::OnDestroy();
}

// One checked swatch leaves the box disabled, two enable it. Disabling does not clear its check
// mark, and ApplyToQuery stores the mark either way.
void CFPFVColor::OnUpdateWeight(CCmdUI* pCmdUI) { pCmdUI->Enable(CheckedColors() >= 2); }

CFCPColor::CFCPColor(CFilterContainerBase* container) : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"COLOR") {}

CFPFVColor* CFCPColor::GetColorForm() const { return dynamic_cast<CFPFVColor*>(GetForm()); }

CFilterContainerFormView* CFCPColor::NewForm() { return new CFPFVColor(this); }
