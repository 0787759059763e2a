#pragma once
// The rows of the effect control window (VXPIPEffectControlWnd.h): plain
// objects, not windows, that own child controls made on the effect window
// and paint themselves into the window's paint DC. A header row switches
// its effect on and off; a parameter row edits one parameter of the effect
// with the editor its schema type asks for (check box 3, colour 50, choice
// list 200, slider for anything else).
//
// Ids: each row takes a block of ids of its own from the window's counter
// (GetControlID is the block's first); its children are that id plus 0
// (slider), 1 (choice list), 2 (colour text) and 3 (button or check box).
// A row hears the notifications of its own children only, matched by their
// window handles, so no id a group or a row shares with another can turn
// one effect's slider into another's.
//
// Every change is written into the parameter at once (Commit), the effect
// is told (OnPropertyChanged) and the window posts its change message.
//
// GUI thread only. Error rule: nothing throws; a colour text that does not
// parse beeps and leaves the colour as it was.
#include <memory>
#include <vector>

#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CDC;
class CVXPIPEffectControlWnd;
class VXProperty;

class CVXPIPEffectControlBase {
 public:
  CVXPIPEffectControlBase(int nControlID, CVXPIPEffectControlWnd* pOwner, VXPIPEffectPtr pEffect);
  virtual ~CVXPIPEffectControlBase();
  CVXPIPEffectControlBase(const CVXPIPEffectControlBase&) = delete;
  CVXPIPEffectControlBase& operator=(const CVXPIPEffectControlBase&) = delete;

  virtual void Create() {}
  virtual void Destroy() {}
  virtual void Show(bool bShow) { m_bShown = bShow; }
  virtual void Enable(bool bEnable) { m_bEnabled = bEnable; }
  virtual void Layout() {}
  virtual void Paint(CDC* pDC) { (void)pDC; }
  virtual CSize GetMinSize() const { return CSize(m_nMinWidth, m_nMinHeight); }
  virtual CPoint GetPos() const { return CPoint(m_nX, m_nY); }
  // An equal position does nothing; another one lays the row out again.
  virtual void SetPos(const CPoint& point);
  virtual CSize GetSize() const { return CSize(m_nWidth, m_nHeight); }
  virtual void SetSize(const CSize& size);
  virtual void SetLabelWidth(int nWidth);
  // True ends the window's handling with *pResult.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  int GetControlID() const { return m_nControlID; }
  bool IsShown() const { return m_bShown; }
  bool IsEnabled() const { return m_bEnabled; }
  int GetLabelWidth() const { return m_nLabelWidth; }
  const CString& GetLabel() const { return m_strLabel; }
  const VXPIPEffectPtr& GetEffect() const { return m_pEffect; }
  CVXPIPEffectControlWnd* GetOwner() const { return m_pOwner; }

 protected:
  int m_nControlID;
  CVXPIPEffectControlWnd* m_pOwner;
  VXPIPEffectPtr m_pEffect;
  bool m_bShown;
  bool m_bEnabled;
  int m_nX = 0, m_nY = 0;
  int m_nMinWidth = 0, m_nMinHeight = 0;
  int m_nWidth = 0, m_nHeight = 0;
  int m_nLabelWidth = 0;
  CString m_strLabel;
};

class CVXPIPEffectControl : public CVXPIPEffectControlBase {
 public:
  // The children's offsets from the row's id.
  enum EChild : int { eChildSlider = 0, eChildChoice = 1, eChildText = 2, eChildButton = 3, eChildCount = 4 };
  static constexpr int kSwatch = 3;

  // The trackbar of a slider row: a double click sets the default.
  class CSC : public CSliderCtrl {
   public:
    explicit CSC(CVXPIPEffectControl* pRow) : m_pRow(pRow) {}

   protected:
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

   private:
    CVXPIPEffectControl* m_pRow;
  };

  CVXPIPEffectControl(int nControlID, CVXPIPEffectControlWnd* pOwner, VXPIPEffectPtr pEffect, VXProperty* pParameter);
  ~CVXPIPEffectControl() override;

  void Create() override { CreateControls(); }
  void Destroy() override { DestroyControls(); }
  void Show(bool bShow) override;
  void Enable(bool bEnable) override;
  void Layout() override;
  void Paint(CDC* pDC) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  virtual void CreateControls();
  virtual void CreateSlider();
  virtual void CreateChoiceList();
  virtual void CreateColorEdit();
  virtual void CreateCheckBox();
  virtual void DestroyControls();
  virtual void Commit() { StoreValue(); }
  virtual void StoreValue();
  virtual void UpdateControls();

  VXProperty* GetParameter() const { return m_pParameter; }
  CSC* GetSlider() const { return m_pSlider; }
  CComboBox* GetChoiceList() const { return m_pChoiceList; }
  CEdit* GetTextBox() const { return m_pTextBox; }
  CButton* GetButton() const { return m_pButton; }
  const CRect& GetSwatchRect() const { return m_rcSwatch; }
  // The default value of the parameter's schema; false without one.
  bool GetDefaultInt(__int64& value) const;
  // The slider's value as the row shows it (a percentage or a number).
  CString FormatValue(int nValue) const;

 protected:
  // The colour dialog over the parameter's colour; the result is stored.
  void ChooseColor();
  int ChildID(EChild child) const { return m_nControlID + child; }
  bool IsPercent() const;
  int SchemaType() const;
  void PlaceChild(CWnd* pChild, int x, int width, int height);

  int m_nSwatch = 0;
  VXProperty* m_pParameter;
  CRect m_rcSwatch;
  CSC* m_pSlider = nullptr;
  int m_nValueTextWidth = 0;
  CComboBox* m_pChoiceList = nullptr;
  CEdit* m_pTextBox = nullptr;
  CButton* m_pButton = nullptr;
  std::vector<CWnd*> m_children;
  // While the controls take the parameter's value, their notifications are no user change.
  bool m_bUpdating = false;
};

class CVXPIPEffectControlHeader : public CVXPIPEffectControlBase {
 public:
  CVXPIPEffectControlHeader(int nControlID, CVXPIPEffectControlWnd* pOwner, VXPIPEffectPtr pEffect);
  ~CVXPIPEffectControlHeader() override;

  void Layout() override;
  void Paint(CDC* pDC) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  const CString& GetTitle() const { return m_strTitle; }
  CButton& GetCheckBox() { return m_checkBox; }

 private:
  CButton m_checkBox;
  CString m_strTitle;
  CRect m_rcTitle;
};
