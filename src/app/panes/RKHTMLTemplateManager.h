#pragma once
// CRKHTMLTemplateManager: the HTML templates of the template panels. Each
// template is announced by a descriptor (an XML file with the root
// "orvida_html_template") in the "user" or "system" subfolder of the
// app-panel folder; the manager reads them, keeps those for the program's
// language, drops the neutral ones that a language-bound one of the same
// name (or a second default) overrides, and picks the template for a file:
// the last one whose extension mask matches, else the first by format tag,
// else by file class, else the default.
//
// Descriptors are files of the user's: one that does not load or names no
// HTML file that exists is logged and skipped; the others load normally.
//
// GUI thread only. Error rule: nothing throws out of the manager; failures
// are logged under the source name "RKHTMLTemplateManager".
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct SHTMLTemplate {
  enum EKind { eKindText = 0, eKindApp = 1 };
  enum EFlags : DWORD { eFlagUser = 1, eFlagDefault = 2 };

  int m_nKind = eKindText;
  CString m_strDescriptor;
  DWORD m_dwFlags = 0;
  CString m_strName;
  std::vector<CString> m_languages;
  CString m_strDescription;
  // Upper case.
  std::vector<CString> m_fileMasks;
  std::vector<CString> m_formatTags;
  std::vector<CString> m_classes;
  CString m_strHTMLFile;

  bool IsUser() const { return (m_dwFlags & eFlagUser) != 0; }
  bool IsDefault() const { return (m_dwFlags & eFlagDefault) != 0; }
};

class CRKHTMLTemplateManager {
 public:
  CRKHTMLTemplateManager() = default;
  virtual ~CRKHTMLTemplateManager();
  CRKHTMLTemplateManager(const CRKHTMLTemplateManager&) = delete;
  CRKHTMLTemplateManager& operator=(const CRKHTMLTemplateManager&) = delete;

  // Reads both folders of the application's app-panel folder anew.
  virtual void Open();
  virtual void Close();
  // The HTML file (and a copy of the record) for the file; false, outputs
  // untouched, when the engine does not know the file; false with an empty
  // path when nothing selects a template and there is no default.
  virtual bool SelectTemplate(UINT nFileID, CString& strHTMLFile, SHTMLTemplate* pTemplate);

  // One descriptor; true when its record was appended.
  bool LoadXMLFile(const CString& strPath, bool bUserFolder);

  const std::vector<SHTMLTemplate>& GetTemplates() const { return m_templates; }
  const CString& GetDefaultHTMLFile() const { return m_strDefaultHTMLFile; }

 private:
  void LoadFolder(const CString& strFolder, bool bUserFolder);
  void ApplyOverrides();

  std::vector<SHTMLTemplate> m_templates;
  CString m_strDefaultHTMLFile;
};
