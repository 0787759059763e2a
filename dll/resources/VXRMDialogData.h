#pragma once
// The localised data of one dialog: its string id and help number, the
// caption, the translated controls by their placeholder texts, the items of
// its combo and list boxes, the help texts of controls and its free texts.
// The loader fills one record per dialog; the manager hands out copies, and
// the control bindings (nCtrlID, hWnd) live only in such a copy.
#include <map>
#include <string_view>
#include <vector>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMDialogData : public CObject {
 public:
  struct VXRESMGR_API SControlItem {
    SControlItem() = default;
    SControlItem(const CString& text, const CString& helpText, const CString& style, LONG helpID)
        : strText(text), strHelpText(helpText), nHelpID(helpID), strStyle(style) {}
    CString strText;
    // The tool tip; a title and a body may be split by a line break or "<br>".
    CString strHelpText;
    LONG nCtrlID = -1;
    HWND hWnd = nullptr;
    LONG nHelpID = 0;
    CString strStyle;
    bool bBold = false;
    bool bColor = false;
    COLORREF crText = COLORREF(0);
  };

  struct VXRESMGR_API SListDataItem {
    // Bits of dwFlags.
    static constexpr DWORD kSelected = 1;
    static constexpr DWORD kTextColor = 2;
    static constexpr DWORD kBackColor = 4;
    DWORD dwFlags = 0;
    CString strKey;
    // The number the box stores as the entry's item data.
    LONG nListID = -1;
    CString strText;
    COLORREF crText = COLORREF(0);
    COLORREF crBack = COLORREF(0xFFFFFF);
  };

  // Keys in plain code-unit order, as CString::Compare orders them; a
  // control key is also found by a view of a window's text, without a copy.
  struct KeyLess {
    typedef void is_transparent;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return KeyView(a) < KeyView(b);
    }
    static std::u16string_view KeyView(const CString& s) { return s.view(); }
    static std::u16string_view KeyView(std::u16string_view s) { return s; }
    static std::u16string_view KeyView(const char16_t* s) { return s; }
  };
  typedef std::map<CString, SControlItem, KeyLess> ControlMap;
  typedef std::map<CString, std::vector<SListDataItem>> ListMap;
  typedef std::map<CString, CString> TextMap;

  VXRMDialogData() = default;
  VXRMDialogData(const VXRMDialogData&) = default;
  VXRMDialogData& operator=(const VXRMDialogData&) = default;
  ~VXRMDialogData() override = default;

  // Each lookup leaves its out argument as it was on a miss, except
  // GetListDataItem, which empties it first.
  bool GetControlData(const CString& strKey, SControlItem& item) const;
  bool GetControlHelpData(const CString& strKey, CString& strText) const;
  // Replaces the text of a key already there; adds nothing.
  bool SetControlHelpData(const CString& strKey, const CString& strText);
  bool GetListData(const CString& strKey, std::vector<SListDataItem>& items) const;
  // The text of the list's first item with that number.
  virtual bool GetListDataItem(const CString& strKey, LONG nItem, CString& strText) const;
  bool GetTextData(const CString& strID, CString& strText) const;

  CString& ResID() { return m_strResID; }
  const CString& ResID() const { return m_strResID; }
  LONG& HelpID() { return m_nHelpID; }
  LONG HelpID() const { return m_nHelpID; }
  CString& Caption() { return m_strCaption; }
  const CString& Caption() const { return m_strCaption; }
  ControlMap& ControlData() { return m_ControlData; }
  const ControlMap& ControlData() const { return m_ControlData; }
  ListMap& ListData() { return m_ListData; }
  const ListMap& ListData() const { return m_ListData; }
  TextMap& ControlHelpData() { return m_ControlHelpData; }
  const TextMap& ControlHelpData() const { return m_ControlHelpData; }
  TextMap& TextData() { return m_TextData; }
  const TextMap& TextData() const { return m_TextData; }

 private:
  LONG m_nHelpID = 0;
  CString m_strResID;
  CString m_strCaption;
  ControlMap m_ControlData;
  ListMap m_ListData;
  TextMap m_ControlHelpData;
  TextMap m_TextData;
};
