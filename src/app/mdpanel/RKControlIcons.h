#pragma once
// CRKControlIcons: the tag control that hosts the state icon row
// (CRKControlIconsWnd) in a metadata panel. It loads the focused file's
// read-only attribute, flag, colour dot, bookmark and pins from the engine
// and writes the changed groups for all chosen files of the container as
// undoable tasks, each handed to the application's task manager.
//
// The states are the engine's collections (CRKCollectionManager::EType):
// bookmarks 2, flag on 11 and off 12, dots 31 to 33, pins 51 to 53. A file that is not on-line hides the read-only
// icon; one the engine does not know leaves it off and shown.
//
// User-interface thread only. Error rule: StoreValue answers false when a
// group's task failed; the failure is shown as a resource message, and the
// row then shows the catalogue's states again. The read-only attribute
// changes on disk only through the task, so its undo takes it back; files
// it could not change are named in the message.
#include <memory>
#include <vector>

#include "src/app/mdpanel/RKMBControl.h"

class CRKControlIconsWnd;

class CRKControlIcons : public CRKMBControl {
 public:
  static constexpr int kControlID = 1002;
  // The template item of the read-only state; the others are the
  // template's own kinds.
  static constexpr int kTemplateReadOnly = 20;

  // The row is made at once as a child of the panel's window (or, without
  // one yet, at the first layout), the panel its notification window.
  CRKControlIcons(CRKControlPanel* pPanel, int nControlID = kControlID, const SControlDef* pDef = nullptr);
  ~CRKControlIcons() override;

  // ---- overrides, in slot order
  // The row in the value column: the control shrunk by 2, right of the
  // label column, on the container's control background.
  void Layout() override;
  // The row's ideal size, at least the text height of font 0 + 4 high.
  CSize GetLineSize() override;
  void LoadValue() override;
  // Every changed group as one task for all chosen files.
  bool StoreValue() override;
  bool ToTemplate(VXMDTemplate* pTemplate) override;
  bool FromTemplate(VXMDTemplate* pTemplate) override;
  // The row base's drawing (no gradient), the focus rectangle while the
  // focus mark is on, the label; then the row repaints.
  void DrawBackground(CDC* pDC) override;

  CRKControlIconsWnd* GetWnd() const { return m_pWnd.get(); }
  // The flag, dot and pin mask as written: 11, 12, 13; 31 .. 34; 1 + 2 + 4 + 8.
  int FlagValue() const;
  int DotValue() const;
  UINT PinMask() const;

 private:
  bool CreateWnd();
  bool AnyChanged(std::initializer_list<int> images) const;
  // The task of a group ran; false when it failed.
  template <typename Task, typename Run>
  bool RunTask(Run&& run);
  bool StoreReadOnly(const std::vector<UINT>& files);
  void ShowFailure(const char16_t* pszMessage, const CString& strFiles);

  std::unique_ptr<CRKControlIconsWnd> m_pWnd;
};
