#pragma once
// CRKPlayerWndText: the player of text and code files (and style sheets):
// a read-only, multi-line edit (CWBWnd, child 100) filling the player in
// the paint manager's fixed font, with one tab stop of four characters. A
// load shows at most the first MiB of the file after its byte-order mark,
// decoded as the mark says (UTF-8 without one); a file with Unix line ends
// is shown one line per line.
//
// GUI thread only. Error rule: a load or unload that throws is logged with
// the source name "RKPlayerWndText"; Load answers true otherwise, also for
// a file it could not read (the edit stays empty).
#include "src/app/viewer/RKPlayerWnd.h"
#include "ui/AfxCtrls.h"

class CRKPlayerWndText : public CRKPlayerWnd {
 public:
  static constexpr UINT kEditID = 100;
  static constexpr ULONG kMaxBytes = 0x100000;

  class CWBWnd : public CEdit {};

  explicit CRKPlayerWndText(CRKPlayerWndContainer* pContainer) : CRKPlayerWnd(pContainer) {}

  bool Load(const CString& strPath, UINT nFileId) override;
  bool Unload() override;
  CWBWnd& GetEdit() { return m_edit; }

  // The text as the edit shows it: Unix line ends (a line feed after the
  // first character without a carriage return before it) become Windows'.
  static CString ShownText(const CString& strText);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()

 private:
  CWBWnd m_edit;
};
