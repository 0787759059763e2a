#pragma once
// CRKControlComboBox: a writable tag with a list of values, shown as the
// name of its current value and edited in place through a drop-down list
// of the value names in the display language. CRKControlKeyMapper maps the
// list's item indexes to the stored keys. The section builders fill the
// item list and the key map together: the container's builder starts with
// an empty item of index -1 (choosing it deletes the tag's values), the All
// section with an empty item of index 1 (whose empty key matches no value).
//
// A choice commits at once; Tab and Shift+Tab in the open list move the
// focus on through the container. A selection outside the item list (the
// list closed without one) stores nothing and keeps the edit state.
//
// User-interface thread only; the combo window exists only while editing.
#include <map>
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKMBControl.h"
#include "ui/ToolkitControls.h"

class CRKControlKeyMapper {
 public:
  // The stored key of the item index; empty when the index is not mapped.
  CString GetKey(int nItemIndex) const;
  void SetKey(int nItemIndex, const CString& strKey) { m_keys[nItemIndex] = strKey; }
  void ClearKeys() { m_keys.clear(); }

 protected:
  std::map<int, CString> m_keys;
};

class CRKControlComboBox : public CRKMBControl, public CRKControlKeyMapper {
 public:
  struct SItem {
    CString strText;
    int nIndex = 0;
  };
  // The in-place combo window; it reports to its control.
  class CCB : public CXTPComboBox {
   public:
    explicit CCB(CRKControlComboBox* pControl) : m_pControl(pControl) {}

   protected:
    void OnSelChange();
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    void OnKillFocus(CWnd* pNewWnd);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    UINT OnGetDlgCode();

   private:
    CRKControlComboBox* m_pControl;
    DECLARE_MESSAGE_MAP()
  };
  static constexpr int kValueFont = 17;
  static constexpr DWORD kComboStyle = 0x50010243;  // child, visible, tab stop, drop-down list, scrolls, strings

  CRKControlComboBox(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef, DWORD nUnused = 0);
  ~CRKControlComboBox() override;

  bool OnRButtonDown(UINT nFlags, CPoint point) override;
  void Layout() override;
  CSize GetLineSize() override;
  bool HasEditState() override { return true; }
  void LoadValue() override;
  bool StoreValue() override;
  bool GetValueText(CString& strText) override;
  void DrawBackground(CDC* pDC) override;
  bool BeginEdit() override;
  void EndEdit(bool bCancel) override;

  // The builders' item list, in list order.
  void AddItem(const CString& strText, int nIndex) { m_items.push_back({strText, nIndex}); }
  const std::vector<SItem>& GetItems() const { return m_items; }
  int GetSelectedIndex() const { return m_nSelected; }
  const CString& GetShownText() const { return m_strShown; }
  CCB* GetComboWindow() const { return m_pCombo.get(); }
  CRect GetValueRectangle() const { return m_rcValue; }

 private:
  std::unique_ptr<CCB> m_pCombo;
  DWORD m_nExtraStyles = 0;
  int m_nSelected = 0;
  CString m_strShown;
  int m_nItemHeight = 0;
  CRect m_rcValue;
  std::vector<SItem> m_items;
};
