// CAboutDlg: its markup block with the year and the version.
#include "src/dbconverter/AboutDlg.h"

#include <ctime>

#include "src/dbconverter/OrvidaApp.h"

// Fills a static control with the about text when the dialog opens. OnInitDialog gathers the local
// year and the program version, and AboutMarkup formats them without needing a window.
CAboutDlg::CAboutDlg() : CXTPResizeDialog(IDD) {}

CString CAboutDlg::AboutMarkup(int year, const CString& version) {
  CString block;
  block.Format(
      u"<TextBlock TextWrapping='Wrap' VerticalAlignment='Top' HorizontalAlignment='Center'>"
      u"<Bold><Run FontSize='11pt'>Orvida 5 Database Converter</Run>.</Bold><LineBreak/>"
      u"Copyright (c) %d Quelltar. All rights reserved.<LineBreak/><LineBreak/>%s</TextBlock>",
      year, version.IsEmpty() ? u"" : (u"Version " + version).GetString());
  return block;
}

BOOL CAboutDlg::OnInitDialog() {
  CXTPResizeDialog::OnInitDialog();
  // The control must be attached to its window before it is given markup.
  m_text.SubclassDlgItem(kText, this);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // Stays empty without an application object or a readable version, and AboutMarkup then drops
  // the word "Version" too.
  CString version;
  DWORD first = 0, second = 0, third = 0;
  if (COrvidaApp* app = COrvidaApp::Current(); app != nullptr && app->GetProgramVersion(first, second, third))
    version.Format(u"%lu.%lu.%lu", first, second, third);
  // tm_year counts from 1900, so 124 becomes 2024.
  m_text.SetMarkup(AboutMarkup(local.tm_year + 1900, version));
  return TRUE;
}
