#pragma once
// CFPFVFileFormat: the file format filter form (template 233,
// "VXRMDLG_FILTERPANEL_FILEFORMAT") and CFCPFileFormat, its panel (panel id
// 900, key "FF"), bound to the file format filter (CRKQueryFileFormat,
// filter id 300) of the container's query: one checked entry per format the
// database's files have, each with the number of the container's files of
// that format, counted on CFPFVFileFormatDelegate while the panel is open.
//
// User-interface thread only; nothing throws. A report of a count that a
// newer one replaced is dropped.
#include <memory>
#include <vector>

#include "src/app/filterpanel/FPFVCountedList.h"
#include "src/app/filterpanel/FilterContainerFormPanel.h"
#include "src/app/filterpanel/FilterContainerFormView.h"
#include "ui/AfxWin.h"

class CFPFVFileFormatDelegate;
class CRKEngine5;
class CRKFCButton;

class CFPFVFileFormat : public CFilterContainerFormView {
 public:
  static constexpr UINT kTemplateId = 233;
  enum EControl : int { eList = 1044, eInvert = 1043, eReset = 1078 };

  explicit CFPFVFileFormat(CFilterContainerPanel* panel);
  ~CFPFVFileFormat() override;

  void LoadFromQuery() override;
  void ApplyToQuery() override;
  void OnPanelExpanded(bool expanded) override;
  // Nothing checked and not inverted keeps no file: the filter then counts
  // as off, and the container shows what no filter of this form narrows.
  bool IsFilterUsable() override;
  // The worker's report; a report of any run but the last started one is dropped.
  void OnFormatsCounted(WPARAM wParam, LPARAM lParam);
  void UpdateCheckedFormats();
  void Reset();

  CFPFVCountedList& List() { return m_list; }
  // The format id of a list entry; 0 outside the list.
  UINT FormatOf(int index) const;
  const std::vector<UINT>& CheckedFormats() const { return m_checked; }
  ULONG LastRun() const { return m_run; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CRKEngine5* Engine() const;
  void StartCount();
  void StopCount();

  CFPFVCountedList m_list;
  std::vector<UINT> m_checked;
  std::unique_ptr<CFPFVFileFormatDelegate> m_worker;
  std::unique_ptr<CRKFCButton> m_reset;
  // Id and name of every known format, in the plug-in manager's order.
  std::vector<std::pair<UINT, CString>> m_formats;
  std::vector<UINT> m_entryFormats;
  int m_remembered = 0;
  ULONG m_run = 0;
};

class CFCPFileFormat : public CFilterContainerFormPanel {
 public:
  static constexpr int kPanelId = 900;
  static constexpr int kFilterId = 300;

  explicit CFCPFileFormat(CFilterContainerBase* container);

  CFPFVFileFormat* GetFileFormatForm() const;

 protected:
  CFilterContainerFormView* NewForm() override;
};
