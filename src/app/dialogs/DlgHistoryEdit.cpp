// CDlgHistoryEdit: the event editor and the table of the fourteen event
// kinds.
#include "src/app/dialogs/DlgHistoryEdit.h"

#include <iterator>

#include "engine/history/RKFileHistory.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/WinUser.h"

namespace {

// Edits one history event in place and maps event kinds to names and images. OnInitDialog copies
// the event's fields into the controls, and OnOK writes back only the parts the constructor's
// flags made editable. The event is the caller's and must outlive the dialog's run. GetEventName
// needs no dialog and works from the table alone, where a row's position is also its image index.
struct SDlgHistoryEditKind {
  int kind;
  const char16_t* nameID;
};

// In the order of the image strip: a kind's image is its row.
constexpr SDlgHistoryEditKind kDlgHistoryEditKinds[] = {
    {1, u"VXR_FILEHISTORY_EVENTNAME_ADDED"},
    {2, u"VXR_FILEHISTORY_EVENTNAME_UPDATED"},
    {20, u"VXR_FILEHISTORY_EVENTNAME_MOVED"},
    {21, u"VXR_FILEHISTORY_EVENTNAME_COPIED"},
    {22, u"VXR_FILEHISTORY_EVENTNAME_RENAMED"},
    {50, u"VXR_FILEHISTORY_EVENTNAME_CATEGORIES"},
    {60, u"VXR_FILEHISTORY_EVENTNAME_METADATA"},
    {70, u"VXR_FILEHISTORY_EVENTNAME_ANNOTATIONS"},
    {100, u"VXR_FILEHISTORY_EVENTNAME_VIEWED"},
    {101, u"VXR_FILEHISTORY_EVENTNAME_PRINTED"},
    {102, u"VXR_FILEHISTORY_EVENTNAME_EMAILED"},
    {103, u"VXR_FILEHISTORY_EVENTNAME_EDITED"},
    {1000, u"VXR_FILEHISTORY_EVENTNAME_USER"},
    {0, u"VXR_FILEHISTORY_EVENTNAME_UNKNOWN"},
};

}  // namespace

CDlgHistoryEdit::CDlgHistoryEdit(CRKFileHistoryEvent* pEvent, bool bDateEditable, bool bOfferAllFiles,
                                 bool bTextEditable, CWnd* pParent)
    : CRKDialogBase(kTemplateID, u"VXRMDLG_FILEHISTORY_EDIT", pParent),
      m_pEvent(pEvent),
      m_bDateEditable(bDateEditable),
      m_bOfferAllFiles(bOfferAllFiles),
      m_bTextEditable(bTextEditable) {}

CDlgHistoryEdit::~CDlgHistoryEdit() {
  if (m_wndDate.GetSafeHwnd()) m_wndDate.DestroyWindow();
  if (m_wndTime.GetSafeHwnd()) m_wndTime.DestroyWindow();
}

BOOL CDlgHistoryEdit::OnInitDialog() {
  CRKDialogBase::OnInitDialog();
  // Both pickers must be attached to their controls before the SetTime and EnableWindow calls
  // below can reach them.
  m_wndDate.SubclassDlgItem(kIDDate, this);
  m_wndTime.SubclassDlgItem(kIDTime, this);
  if (m_pEvent) {
    m_wndDate.SetTime(m_pEvent->Data().ts);
    m_wndTime.SetTime(m_pEvent->Data().ts);
    SetDlgItemTextW(kIDTitle, m_pEvent->Data().title);
    SetDlgItemTextW(kIDText, m_pEvent->Data().tdata);
  }
  m_wndDate.EnableWindow(m_bDateEditable);
  m_wndTime.EnableWindow(m_bDateEditable);
  for (int id : {kIDTitle, kIDText})
    if (CWnd* edit = GetDlgItem(id)) edit->EnableWindow(m_bTextEditable);
  if (CWnd* all = GetDlgItem(kIDAllFiles)) all->ShowWindow(m_bOfferAllFiles ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void CDlgHistoryEdit::OnOK() {
  // Without the offer the box is hidden, and its state is ignored.
  m_bAllFiles = m_bOfferAllFiles && IsDlgButtonChecked(kIDAllFiles) == BST_CHECKED;
  if (m_pEvent) {
    COleDateTime day, time, stamp;
    // The day comes from one picker and the clock time from the other, 14:30:10 for example,
    // joined into one stamp. If either read or the joining fails, the old stamp stays, while the
    // title and text below are still stored.
    if (m_bDateEditable && m_wndDate.GetTime(day) && m_wndTime.GetTime(time) &&
        stamp.SetDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), time.GetHour(), time.GetMinute(),
                          time.GetSecond()) == COleDateTime::valid)
      m_pEvent->Data().ts = stamp;
    if (m_bTextEditable) {
      GetDlgItemTextW(kIDTitle, m_pEvent->Data().title);
      GetDlgItemTextW(kIDText, m_pEvent->Data().tdata);
    }
  }
  CRKDialogBase::OnOK();
}

bool CDlgHistoryEdit::GetEventName(int nKind, CString& strName, int& nImage) {
  // Kind 20 is in the third row and gets image 2; kind 0 is in the last and gets 13. A kind such
  // as 5 matches no row and returns false: the unknown row is no fallback, so a caller wanting its
  // name must ask for kind 0.
  for (size_t i = 0; i < std::size(kDlgHistoryEditKinds); ++i) {
    if (kDlgHistoryEditKinds[i].kind != nKind) continue;
    CRKResManager* resources = CRKResManager::Instance();
    // Without a resource manager the text id itself serves as the name.
    strName = resources ? resources->GetString(kDlgHistoryEditKinds[i].nameID) : CString(kDlgHistoryEditKinds[i].nameID);
    nImage = static_cast<int>(i);
    return true;
  }
  return false;
}
