// The resource manager's dialog operations: records handed out by copy,
// windows translated with them, combo and list boxes filled from their
// lists, and the scans of a record's bound controls. The map is filled by
// the loader (VXRMLoaderDialogs.cpp).
#include <bit>
#include <cstdint>
#include <cstring>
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

// A record's controls by their keys for one translation: a table of open
// addressing over the map's entries, so that each child's text costs one
// hash and one comparison rather than a walk down the ordered map. A record
// of a few controls is searched in its map.
class ResManagerDialogsKeyIndex {
 public:
  typedef VXRMDialogData::ControlMap::value_type Control;

  explicit ResManagerDialogsKeyIndex(VXRMDialogData::ControlMap& controls)
      : m_controls(controls), m_slots(t_resManagerDialogsSlots) {
    m_slots.clear();
    if (controls.size() < kIndexedFrom) return;
    m_slots.assign(std::bit_ceil(controls.size() * 2), nullptr);
    const size_t mask = m_slots.size() - 1;
    for (Control& control : controls) {
      size_t slot = Hash(control.first.view()) & mask;
      while (m_slots[slot]) slot = (slot + 1) & mask;
      m_slots[slot] = &control;
    }
  }

  Control* Find(std::u16string_view key) const {
    if (m_slots.empty()) {
      const auto found = m_controls.find(key);
      return found == m_controls.end() ? nullptr : &*found;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = Hash(key) & mask; m_slots[slot]; slot = (slot + 1) & mask)
      if (VXRMDialogData::KeyLess::Same(m_slots[slot]->first.view(), key)) return m_slots[slot];
    return nullptr;
  }

 private:
  static constexpr size_t kIndexedFrom = 8;

  // Four code units a step, each step multiplied and its high bits folded
  // into the low ones the mask keeps.
  static size_t Hash(std::u16string_view key) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64_t hash = key.size();
    size_t i = 0;
    for (; i + 4 <= key.size(); i += 4) {
      uint64_t word = 0;
      std::memcpy(&word, key.data() + i, sizeof word);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 29;
    }
    // The last units as a word, the first in the lowest bits, built in
    // registers: a copy of a few bytes into a word read back whole stalls.
    uint64_t tail = 0;
    for (unsigned shift = 0; i < key.size(); ++i, shift += 16) tail |= static_cast<uint64_t>(key[i]) << shift;
    hash = (hash ^ tail) * kMultiplier;
    return static_cast<size_t>(hash ^ (hash >> 32));
  }

  VXRMDialogData::ControlMap& m_controls;
  // The thread's table, kept between translations so that none allocates
  // it again; a translation runs to its end before the next on its thread.
  static thread_local std::vector<Control*> t_resManagerDialogsSlots;
  std::vector<Control*>& m_slots;
};
thread_local std::vector<ResManagerDialogsKeyIndex::Control*> ResManagerDialogsKeyIndex::t_resManagerDialogsSlots;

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
  const ResManagerDialogsKeyIndex controls(data.ControlData());
  // The children in z-order with their ids, taken at once; each text is asked
  // of its control, which may keep it itself.
  std::vector<plat::ui::ChildWindowId> children;
  plat::ui::GetChildWindowIds(hWnd, &children);
  for (const plat::ui::ChildWindowId& child : children) {
    // Most texts fit the buffer; a longer one is read whole.
    char16_t buffer[kResManagerDialogsTextBuffer];
    const auto length = static_cast<int>(
        SendMessageW(child.hwnd, WM_GETTEXT, kResManagerDialogsTextBuffer, reinterpret_cast<LPARAM>(buffer)));
    if (length <= 0) continue;
    std::u16string longText;
    std::u16string_view text(buffer, static_cast<size_t>(length));
    if (length >= kResManagerDialogsTextBuffer - 1) {
      longText = ResManagerDialogsText(child.hwnd).str();
      text = longText;
    }
    size_t first = 0, last = text.size();
    while (first < last && ResManagerDialogsBlank(text[first])) ++first;
    while (last > first && ResManagerDialogsBlank(text[last - 1])) --last;
    ResManagerDialogsKeyIndex::Control* const control = controls.Find(text.substr(first, last - first));
    if (!control) continue;
    control->second.nCtrlID = static_cast<LONG>(child.id);
    control->second.hWnd = child.hwnd;
    // The text is the key with blanks around it: the blanks stay around the translation.
    if (first == 0 && last == text.size()) {
      SetWindowTextW(child.hwnd, control->second.strText.GetString());
      continue;
    }
    const std::u16string translated = std::u16string(text.substr(0, first)) + control->second.strText.str() +
                                      std::u16string(text.substr(last));
    SetWindowTextW(child.hwnd, translated.c_str());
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
