// CFPFVFileSize and CFCPFileSize: the file size filter form and its panel
// (see FPFVFileSize.h).
#include "src/app/filterpanel/FPFVFileSize.h"

#include "base/VXNLS.h"
#include "engine/query/RKQueryFile.h"
#include "src/app/filterpanel/FilterContainerPanel.h"
#include "src/app/filterpanel/FilterFormFilter.h"
#include "ui/AfxDialog.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "ui/XTPResize.h"

namespace {

constexpr const char16_t* kFileSizeDialogId = u"VXRMDLG_FILTERPANEL_FILESIZE";

// Plain decimal digits without grouping: 1048576 gives "1048576", and a bound of 0 shows as "0"
// rather than as an empty edit.
CString FileSizeText(ULONGLONG bound) {
  CString text;
  text.Format(u"%I64u", bound);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFPFVFileSize, CFilterContainerFormView)
ON_EN_CHANGE(CFPFVFileSize::eFrom, OnEditChange)
ON_EN_CHANGE(CFPFVFileSize::eTo, OnEditChange)
END_MESSAGE_MAP()

CFPFVFileSize::CFPFVFileSize(CFilterContainerPanel* panel)
    : CFilterContainerFormView(kTemplateId, kFileSizeDialogId, panel) {}

CFPFVFileSize::~CFPFVFileSize() = default;

// Binds the members to the dialog's edits. LoadFromQuery and ReadBound work through them, so
// OnInitDialog has this run before its first load.
void CFPFVFileSize::DoDataExchange(CDataExchange* pDX) {
  CFilterContainerFormView::DoDataExchange(pDX);
  DDX_Control(pDX, eFrom, m_from);
  DDX_Control(pDX, eTo, m_to);
}

BOOL CFPFVFileSize::OnInitDialog() {
  const BOOL done = VXRMFormView::OnInitDialog();
  UpdateData(FALSE);
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetCaption(GetResData().Caption());
  for (int id : {eFrom, eTo}) SetResize(id, 0, 0, 1, 0);
  LoadFromQuery();
  // Turned off only after the first load; from here on a changed edit counts as the user's.
  m_loading = false;
  return done;
}

void CFPFVFileSize::LoadFromQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryFileSize>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // SetWindowText raises EN_CHANGE, which ends in OnEditChange. With m_loading on, showing the
  // stored bounds does not mark the panel as modified.
  const CFilterFormLoading loading(m_loading);
  m_from.SetWindowText(FileSizeText(filter->Params().MinSize));
  m_to.SetWindowText(FileSizeText(filter->Params().MaxSize));
}

// The edit's number in the user's locale; one that does not parse beeps
// and shows the bound used instead. Writing it is no change of the user's:
// the run that reads the bounds would cancel itself.
ULONGLONG CFPFVFileSize::ReadBound(CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  unsigned __int64 value = 0;
  // The value counts only when the parse succeeds; a failed one must not return the initial 0,
  // which would mean no bound.
  if (VXNLS::Instance().ParseNumber(text, value)) return value;
  ::MessageBeep(MB_OK);
  const CFilterFormLoading writing(m_loading);
  edit.SetWindowText(FileSizeText(kUnparsedBound));
  return kUnparsedBound;
}

void CFPFVFileSize::ApplyToQuery() {
  auto* filter = FilterFormFilterOf<CRKQueryFileSize>(GetHostingPanel());
  if (!filter || !GetSafeHwnd()) return;
  // Starts from the stored parameters, so a field the form does not show is handed back as it was.
  CRKQueryFileSize::SParams params = filter->Params();
  params.Mode = 1;
  // Each bound falls back by itself: "abc" and "5000" give 999 to 5000, and the first edit then
  // shows 999.
  params.MinSize = ReadBound(m_from);
  params.MaxSize = ReadBound(m_to);
  filter->SetParams(params);
}

void CFPFVFileSize::OnEditChange() {
  if (m_loading) return;
  if (CFilterContainerPanel* panel = GetHostingPanel()) panel->SetModified(true);
}

CFCPFileSize::CFCPFileSize(CFilterContainerBase* container)
    : CFilterContainerFormPanel(kPanelId, kFilterId, container, u"FS") {}

// Null while there is no form or when the form is of another class.
CFPFVFileSize* CFCPFileSize::GetFileSizeForm() const { return dynamic_cast<CFPFVFileSize*>(GetForm()); }

CFilterContainerFormView* CFCPFileSize::NewForm() { return new CFPFVFileSize(this); }
