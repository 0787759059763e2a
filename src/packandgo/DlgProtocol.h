#pragma once
// CDlgProtocol, the protocol page of the main dialog's fourth tab: one
// coloured box per protocol line, in the order the main dialog added them,
// in a scrolling markup view that shows the newest line after each redraw.
// Its hyperlinks open the protocol file and the application log, and show
// the new package or the restore folder in the desktop's file manager.
//
// A line's text goes into its box last, so that a text holding "{fg}" or
// "{bg}" (a folder or file may be so named) shows as it is written.
//
// The GUI thread only. Error rule: nothing throws; a failed redraw is
// logged and the view keeps what it showed; a link whose file or folder
// cannot be shown does nothing.
#include <vector>

#include "src/app/markup/MarkupStatic.h"
#include "src/packandgo/PAGDlgBase.h"
#include "src/packandgo/RKPackAndGoDlg.h"

class CRKPaG;
class CTZLLogfile;

class CDlgProtocol : public CPAGDlgBase {
 public:
  enum { IDD = 132, kView = 1020 };
  // The engine and the log are borrowed and outlive the page; the protocol
  // file is the one the program writes (empty: none).
  CDlgProtocol(CRKPaG* engine, CTZLLogfile* log, const CString& protocolFile);

  std::vector<SProtocolLine>& Lines() { return m_lines; }
  // The view's markup made again from the lines, scrolled to the end.
  void RefreshProtocol();
  // The box of one line: the line template with its kind's colours, then its text.
  static CString LineMarkup(const SProtocolLine& line);
  // The hyperlinks' click handler, by their tag.
  void OnProtocolLinkClick(CXTPMarkupObject* sender, CXTPMarkupRoutedEventArgs* args);
  CMarkupStatic& View() { return m_wndView; }

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  void Rebuild();
  void OpenFile(const CString& path) const;
  void ShowInFileManager(const CString& path) const;

  CRKPaG* m_pEngine;
  CTZLLogfile* m_pLog;
  CString m_strProtocolFile;
  CMarkupStatic m_wndView;
  std::vector<SProtocolLine> m_lines;
};
