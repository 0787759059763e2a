#pragma once
// CDlgLangChooser: the user-interface language asked for at start-up,
// before any text of the program is loaded. So it is a plain dialog with
// its fixed English prompt (template 402), and a resource manager of its
// own reads nothing but the languages the resource file declares. Each is
// listed as "name (code)"; the last one marked to be preselected is chosen,
// else the first. OK takes the chosen language's code; the code stays "en"
// when the dialog ends otherwise or nothing is chosen.
//
// GUI thread only. Error rule: a resource file that cannot be read lists
// what the reader falls back to (or nothing); nothing throws.
#include <vector>

#include "resources/VXResManager.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxDialog.h"
#include "win32/WinString.h"

class CDlgLangChooser : public CDialog {
 public:
  static constexpr UINT kTemplateID = 402;
  static constexpr int kIDLanguages = 1229;
  static constexpr const char16_t* kResourceFileName = u"orvida5res.xml";

  // An empty file: the resource file in the program's resource folder.
  explicit CDlgLangChooser(CWnd* pParent = nullptr, const CString& strResourceFile = CString());

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  // After DoModal: the chosen language's code.
  CString m_strLanguage = u"en";
  // The languages listed, in the list's order.
  const std::vector<SLangDef>& GetLanguages() const { return m_languages; }

  // The chooser while its window is up (one at a time), else null.
  static CDlgLangChooser* OpenForTesting() { return s_pOpen; }
  ~CDlgLangChooser() override;

 protected:
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  static CDlgLangChooser* s_pOpen;
  CString m_strResourceFile;
  std::vector<SLangDef> m_languages;
  CListBox m_list;
};
