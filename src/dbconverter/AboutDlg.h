#pragma once
// CAboutDlg, the converter's about box (from the system menu): the program's
// title, its makers with the current year and its version in one markup
// block. Used on the dialog's thread; nothing here fails.
#include "src/app/markup/MarkupStatic.h"
#include "ui/XTPDialog.h"

class CAboutDlg : public CXTPResizeDialog {
 public:
  enum { IDD = 100, kText = 1011 };
  CAboutDlg();

  // The block for the year and the version ("%lu.%lu.%lu"; empty: none).
  static CString AboutMarkup(int year, const CString& version);

 protected:
  BOOL OnInitDialog() override;

 private:
  CMarkupStatic m_text;
};
