#pragma once
// CRKMBControl: the tag row bound to one metadata tag, the interface every
// tag control (editor, check box, combo box, icons, keywords) implements.
// It keeps its own copy of its layout entry (SControlDef) and adds to the
// row base the colours that entry chooses (own, highlighted, focus tint),
// the focus mark, the display conditions, the in-place edit protocol
// (BeginEdit, EndEdit, SetValueText, all doing nothing here), the read-only
// context menu, and the formatting of a picked date or time for the tag's
// data type. CRKControlHeader is the row without value that shows the
// caption of a tag group.
//
// Values come from the container's display values (VXMetabase::CTagValues)
// and go back into them; the controls post "CRKControlBase_Msg" to their
// panel (wParam 0 changed, 1 commit, 3 cancel; lParam the control id).
// User-interface thread only.
#include "engine/metabase/VXMetabase.h"
#include "src/app/mdpanel/RKControlBase.h"
#include "src/app/mdpanel/RKControlDef.h"
#include "win32/OleDateTime.h"

class CRKMBControl : public CRKControlBase {
 public:
  enum : WPARAM { eMsgChanged = 0, eMsgCommit = 1, eMsgCancel = 3 };
  // The control flag of a row its panel skips.
  static constexpr DWORD kFlagHidden = eFlagNotLaidOut;
  // The read-only context menu and the commands it carries.
  static constexpr LONG kReadOnlyMenu = 40132;
  static constexpr UINT kCmdQuery = 45773, kCmdCopyValue = 45811, kCmdCopyTagName = 45812, kCmdCopyAsVariable = 45813;

  // The entry is copied; without one the record's defaults stand.
  CRKMBControl(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef);
  ~CRKMBControl() override;

  // The registered "CRKControlBase_Msg".
  static UINT ControlMessage();

  // ---- overrides of the row base
  COLORREF GetTextColor() override;
  COLORREF GetBackColor() override;
  CBrush* GetBackBrush() override;
  // The row, then the focus rectangle while the focus mark is on.
  void DrawBackground(CDC* pDC) override;

  // ---- added, in slot order
  virtual void SetFocusMark(bool bOn);
  // Whether the entry's display conditions hide the row now.
  virtual bool IsHiddenByConditions();
  virtual bool BeginEdit();
  virtual void EndEdit(bool bCancel);
  virtual bool SetValueText(const CString& strText);
  // The picked date or time as the tag's value text: part 0 the date, 1 the
  // time, 2 both; EXIF forms, the time with hundredths and the zone of
  // that date's local time. Empty when the tag cannot be read.
  virtual void FormatDateTime(CString& strOut, const COleDateTime& picked, int nPart);
  // ----
  // The mouse moved over the panel: the point in panel client coordinates
  // when it lies on this control's row, null when it left the row or the
  // panel. Rows that track a hot part repaint when it changes.
  virtual void TrackHot(const CPoint* /*pPoint*/) {}

  const SControlDef& GetDef() const { return m_def; }
  UINT GetTagID() const { return m_def.nTagID; }
  bool IsHighlighted() const { return m_bHighlighted; }
  bool HasFocusMark() const { return m_bFocusMark; }
  void DrawFocusRect(CDC* pDC);
  VXMetabase* GetMetabase() const;

 protected:
  // The read-only context menu at the point (panel client), its commands
  // aimed at this control; true.
  bool TrackReadOnlyMenu(CPoint point);
  // The read-only flag from the tag's flags, the container and the write
  // permission of the chosen files.
  void UpdateReadOnly(UINT nTagFlags);
  // The text of a value the entry reads: raw with flag 0x2000, else displayed.
  CString ValueTextOf(const VXMetabase::STagValue& value) const;
  // Whether any display condition names a tag.
  bool HasConditions() const;
  // Posts "CRKControlBase_Msg" with the code to the panel.
  void NotifyPanel(WPARAM nCode, bool bSend = false);

  SControlDef m_def;
  CBrush m_brBack;
  CBrush m_brHighlight;
  bool m_bHighlighted = false;
  bool m_bFocusMark = false;

  // The commands of the read-only context menu, acting on this control.
  void OnCopyValue();
  void OnCopyTagName();
  void OnCopyAsVariable();
  void OnQuery();
  DECLARE_MESSAGE_MAP()
};

// The caption row of a tag group in the All section: no value, no edit.
class CRKControlHeader : public CRKMBControl {
 public:
  CRKControlHeader(CRKControlPanel* pPanel, int nControlID) : CRKMBControl(pPanel, nControlID, nullptr) {}
  // Height: the label font's text height + 8.
  CSize GetLineSize() override;
  // The row, a vertical gradient of the caption colour, the label.
  void DrawBackground(CDC* pDC) override;
};
