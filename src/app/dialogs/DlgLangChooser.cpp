// The start-up language chooser (see DlgLangChooser.h).
#include "src/app/dialogs/DlgLangChooser.h"

#include "src/app/application/OrvidaApp.h"
#include "ui/Mouse.h"

// Lets the user pick one of the languages a resource file declares and gives back its code.
// OnInitDialog fills m_languages and the list box in step, so a list index is also an index into
// m_languages, and DoDataExchange relies on that when saving.
BEGIN_MESSAGE_MAP(CDlgLangChooser, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgLangChooser* CDlgLangChooser::s_pOpen = nullptr;

CDlgLangChooser::CDlgLangChooser(CWnd* pParent, const CString& strResourceFile)
    : CDialog(kTemplateID, pParent), m_strResourceFile(strResourceFile) {}

CDlgLangChooser::~CDlgLangChooser() {
  if (s_pOpen == this) s_pOpen = nullptr;
}

void CDlgLangChooser::OnDestroy() {
  if (s_pOpen == this) s_pOpen = nullptr;
  CDialog::OnDestroy();
}

BOOL CDlgLangChooser::OnInitDialog() {
  const CWaitCursor wait;
  // The base call runs DoDataExchange, which attaches m_list to its control; AddString below needs
  // that done first.
  CDialog::OnInitDialog();
  CString file = m_strResourceFile;
  if (file.IsEmpty())
    if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) file = app->GetResourceFolder() + kResourceFileName;
  VXResManager reader;
  m_languages.clear();
  if (!file.IsEmpty()) reader.LoadLanguages(file, m_languages);
  int chosen = 0;
  for (size_t i = 0; i < m_languages.size(); ++i) {
    CString entry;
    entry.Format(u"%s (%s)", m_languages[i].strName.GetString(), m_languages[i].strCode.GetString());
    m_list.AddString(entry);
    if (m_languages[i].bDefault) chosen = static_cast<int>(i);
  }
  if (!m_languages.empty()) m_list.SetCurSel(chosen);
  s_pOpen = this;
  return TRUE;
}

void CDlgLangChooser::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kIDLanguages, m_list);
  if (!pDX->m_bSaveAndValidate) return;
  const int chosen = m_list.GetCurSel();
  // With nothing selected GetCurSel gives -1, which the first test stops before the cast to size_t
  // would turn it into a huge index.
  if (chosen >= 0 && static_cast<size_t>(chosen) < m_languages.size())
    m_strLanguage = m_languages[static_cast<size_t>(chosen)].strCode;
}
