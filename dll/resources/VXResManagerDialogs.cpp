// The resource manager's dialog operations: records handed out by copy,
// windows translated with them, combo and list boxes filled from their
// lists, and the scans of a record's bound controls. The map is filled by
// the loader (VXRMLoaderDialogs.cpp).
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "base/TZLLogfile.h"
#include "resources/VXResManager.h"
#include "ui/AfxWin.h"
#include "ui/ChildWindows.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"

namespace {
constexpr char16_t kResManagerDialogsLogSource[] = u"VXResManager";
// The characters a child's text is first read into.
constexpr int kResManagerDialogsTextBuffer = 256;

// What CString::Trim takes off: blanks, tabs and line breaks. The printable
// ASCII units that begin and end most texts are answered without the table.
bool ResManagerDialogsBlank(char16_t c) {
  if (c > u' ' && c < 0x7F) return false;
  return std::iswspace(static_cast<wint_t>(c)) != 0;
}

CString ResManagerDialogsText(HWND hWnd) {
  const auto length = static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0) return CString();
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const auto copied = static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                                    reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(copied < 0 ? 0 : copied));
  return CString(text.c_str());
}

// The list of a window's children, its buffer lent by the thread for the
// length of one translation: a translation runs at every window's start. A
// translation started by a child's procedure during another takes a buffer
// of its own.
class ResManagerDialogsChildren {
 public:
  ResManagerDialogsChildren() { hwnds.swap(Spare()); }
  ~ResManagerDialogsChildren() {
    if (hwnds.capacity() <= kResManagerDialogsChildrenKept) hwnds.swap(Spare());
  }
  ResManagerDialogsChildren(const ResManagerDialogsChildren&) = delete;
  ResManagerDialogsChildren& operator=(const ResManagerDialogsChildren&) = delete;

  std::vector<HWND> hwnds;

 private:
  static constexpr size_t kResManagerDialogsChildrenKept = 1024;
  static std::vector<HWND>& Spare() {
    thread_local std::vector<HWND> spare;
    return spare;
  }
};

// The messages of one kind of box: combo or list.
struct ResManagerDialogsBox {
  UINT reset, add, setData, setSel, setTop;
  int error;
};
constexpr ResManagerDialogsBox kResManagerDialogsCombo{CB_RESETCONTENT, CB_ADDSTRING, CB_SETITEMDATA, CB_SETCURSEL,
                                                       CB_SETTOPINDEX, CB_ERR};
constexpr ResManagerDialogsBox kResManagerDialogsList{LB_RESETCONTENT, LB_ADDSTRING, LB_SETITEMDATA, LB_SETCURSEL,
                                                      LB_SETTOPINDEX, LB_ERR};

// Fills the box; in a box of several selections every marked item is
// selected and the first scrolled to the top, else the last marked one.
bool ResManagerDialogsFill(CWnd* pParent, int nCtrlID, const VXRMDialogData& data, const CString& strListKey,
                           const ResManagerDialogsBox& box, bool bListBox) {
  if (!pParent) return true;
  const HWND hBox = GetDlgItem(pParent->GetSafeHwnd(), nCtrlID);
  if (!hBox) return true;
  SendMessageW(hBox, box.reset, 0, 0);
  const auto list = data.ListData().find(strListKey);
  if (list == data.ListData().end()) return false;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(hBox, GWL_STYLE));
  const bool several = bListBox && (style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
  LRESULT selected = -1;
  for (const VXRMDialogData::SListDataItem& item : list->second) {
    const LRESULT index = SendMessageW(hBox, box.add, 0, reinterpret_cast<LPARAM>(item.strText.GetString()));
    if (index == box.error || index < 0) continue;
    // The 32-bit number as a pointer-sized value: a negative id sign-extended.
    SendMessageW(hBox, box.setData, static_cast<WPARAM>(index), static_cast<LPARAM>(item.nListID));
    if (!(item.dwFlags & VXRMDialogData::SListDataItem::kSelected)) continue;
    if (several) {
      SendMessageW(hBox, LB_SETSEL, TRUE, index);
      if (selected < 0) selected = index;
    } else {
      selected = index;
    }
  }
  if (selected < 0) return true;
  if (!several) SendMessageW(hBox, box.setSel, static_cast<WPARAM>(selected), 0);
  SendMessageW(hBox, box.setTop, static_cast<WPARAM>(selected), 0);
  return true;
}

// The first control in key order bound to the id.
const VXRMDialogData::SControlItem* ResManagerDialogsBound(const VXRMDialogData& data, LONG nCtrlID) {
  for (const auto& [key, control] : data.ControlData())
    if (control.nCtrlID == nCtrlID) return &control;
  return nullptr;
}
}  // namespace

bool VXResManager::DialogLoad(const CString& strID, VXRMDialogData& data) const {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::DialogLoad", __LINE__, kResManagerDialogsLogSource);
  AddHist(SHistItem::eDialog, 0, strID.GetString());
  const auto found = m_mapDialogs.find(strID);
  if (found == m_mapDialogs.end()) return false;
  data = found->second;
  return true;
}

bool VXResManager::DialogTranslate(CWnd* pWnd, const CString& strID) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::DialogTranslate", __LINE__, kResManagerDialogsLogSource);
  VXRMDialogData data;
  return DialogTranslate(pWnd, strID, data);
}

bool VXResManager::DialogTranslate(CWnd* pWnd, const CString& strID, VXRMDialogData& data) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::DialogTranslate", __LINE__, kResManagerDialogsLogSource);
  if (!DialogLoad(strID, data)) return strID.IsEmpty();
  const HWND hWnd = pWnd ? pWnd->GetSafeHwnd() : nullptr;
  if (!hWnd) return true;
  if (m_bTranslatorMode) {
    CString caption;
    caption.Format(u"%s [%s]", data.Caption().GetString(), strID.GetString());
    SetWindowTextW(hWnd, caption.GetString());
  } else if (!data.Caption().IsEmpty()) {
    SetWindowTextW(hWnd, data.Caption().GetString());
  }
  // The children in z-order, taken at once; each child's id and text are
  // read at its turn. The record loaded shares its controls: the bindings
  // are kept beside them (see VXRMDialogData.h).
  ResManagerDialogsChildren children;
  plat::ui::GetChildWindows(hWnd, &children.hwnds);
  for (const HWND hChild : children.hwnds) {
    // A child of the standard procedure is read in place; any other is
    // asked. Most texts fit the buffer; a longer one is read whole.
    std::u16string_view text;
    LONG_PTR id = 0;
    char16_t buffer[kResManagerDialogsTextBuffer];
    std::u16string longText;
    if (!plat::ui::PeekOwnWindowText(hChild, &text, &id)) {
      id = GetWindowLongPtrW(hChild, GWLP_ID);
      const auto length = static_cast<int>(
          SendMessageW(hChild, WM_GETTEXT, kResManagerDialogsTextBuffer, reinterpret_cast<LPARAM>(buffer)));
      text = std::u16string_view(buffer, static_cast<size_t>(length < 0 ? 0 : length));
      if (length >= kResManagerDialogsTextBuffer - 1) {
        longText = ResManagerDialogsText(hChild).str();
        text = longText;
      }
    }
    if (text.empty()) continue;
    size_t first = 0, last = text.size();
    while (first < last && ResManagerDialogsBlank(text[first])) ++first;
    while (last > first && ResManagerDialogsBlank(text[last - 1])) --last;
    const VXRMDialogData::SControlItem* const control =
        data.BindControl(text.substr(first, last - first), static_cast<LONG>(id), hChild);
    if (!control) continue;
    // The text is the key with blanks around it: the blanks stay around the translation.
    if (first == 0 && last == text.size()) {
      SetWindowTextW(hChild, control->strText.GetString());
      continue;
    }
    const std::u16string translated =
        std::u16string(text.substr(0, first)) + control->strText.str() + std::u16string(text.substr(last));
    SetWindowTextW(hChild, translated.c_str());
  }
  return true;
}

bool VXResManager::DialogFillCombo(CWnd* pParent, int nCtrlID, const VXRMDialogData& data, const CString& strListKey) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::DialogFillCombo", __LINE__, kResManagerDialogsLogSource);
  return ResManagerDialogsFill(pParent, nCtrlID, data, strListKey, kResManagerDialogsCombo, false);
}

bool VXResManager::DialogFillListBox(CWnd* pParent, int nCtrlID, const VXRMDialogData& data,
                                     const CString& strListKey) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"VXResManager::DialogFillListBox", __LINE__, kResManagerDialogsLogSource);
  return ResManagerDialogsFill(pParent, nCtrlID, data, strListKey, kResManagerDialogsList, true);
}

bool VXResManager::DialogGetCtrlText(const VXRMDialogData& data, LONG nCtrlID, CString& strText) const {
  strText.Empty();
  const VXRMDialogData::SControlItem* control = ResManagerDialogsBound(data, nCtrlID);
  if (!control) return false;
  strText = control->strText;
  return true;
}

bool VXResManager::DialogGetHelp(const VXRMDialogData& data, LONG nCtrlID, CString& strText) const {
  strText.Empty();
  if (const VXRMDialogData::SControlItem* control = ResManagerDialogsBound(data, nCtrlID))
    strText = control->strHelpText;
  return !strText.IsEmpty();
}

bool VXResManager::DialogGetText(const VXRMDialogData& data, const CString& strKey, CString& strText) const {
  strText.Empty();
  const auto control = data.ControlData().find(strKey);
  if (control == data.ControlData().end()) return false;
  strText = control->second.strText;
  return true;
}
