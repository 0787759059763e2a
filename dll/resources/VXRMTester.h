#pragma once
// The missing-translation report, a developer tool: one language of a
// resource file is checked for the commands, menus, object properties,
// strings, messages and dialog texts that have no text in it, and a UTF-16
// report lists them table by table with a count each. The files are read
// again through the XML DOM, independently of any loaded resource manager,
// and nothing in them changes; the string, message and dialog tables come
// from the part files beside the main file ("_str", "_msg", "_dlg").
//
// Elements whose notrans attribute reads as true are skipped where a table
// honours it (commands, strings, properties, a dialog's text and list data;
// never messages). Language ids are compared in code, never put into an
// XPath, so any id is checked as it stands.
//
// Error rule: CheckMissingLangResources answers false only when the main
// file cannot be loaded (its load error then stands in the report); a part
// file that cannot be loaded puts its error in place of its section. The
// report is gathered whole and written aside, replacing an older report only
// when complete: a report that cannot be written raises CRKException. A
// tester is used on one thread; a copy shares the loaded main document.
#include "resources/VXRMTextOutput.h"
#include "resources/VXResMgrExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"
#include "xml/XmlDom.h"

class VXRESMGR_API VXRMTester {
 public:
  VXRMTester();
  VXRMTester(const VXRMTester& other);
  VXRMTester& operator=(const VXRMTester& other);
  ~VXRMTester();

  // Checks the language (trimmed) and writes the report file; false when
  // the main file cannot be loaded, true otherwise (also for a language the
  // file does not support, which the report says in one line).
  bool CheckMissingLangResources(const CString& strResourceFile, const CString& strLanguage,
                                 const CString& strReportFile);

 protected:
  // One section each: its header, a line per missing resource, the count.
  void MLRCheckCommandTable();
  void MLRCheckMenuTable();
  // One menu element and, below it, its sub-menus; a menu without resid
  // hides its whole subtree.
  void MLRCheckMenu(IXMLDOMElementPtr menu, LONG& nCount);
  void MLRCheckObjectProperties();
  void MLRCheckStringTable();
  void MLRCheckMessageTable();
  void MLRCheckDialogTable();
  // A new document of the file; false, with the load error in the report,
  // when it cannot be loaded. Raises _com_error when no document can be made.
  bool OpenXML(const CString& strFile, IXMLDOMDocument2Ptr& document);

  CString ResourceFile;
  // The part files' path with "{t}" where "_str", "_msg" or "_dlg" goes.
  CString FilePattern;
  CString Language;
  CString ReportFile;
  VXRMTextOutput Report;
  IXMLDOMDocument2Ptr Document;

 private:
  // The part file of the suffix, loaded; false (its error reported) when it cannot be.
  bool OpenPartFile(const char16_t* pszSuffix, IXMLDOMDocument2Ptr& document);
  // The element's child of that name in the language (or in the second
  // language when one is given).
  bool HasLangChild(IXMLDOMElementPtr element, const char16_t* pszChild, const char16_t* pszOther = nullptr) const;
  bool IsSupportedLanguage() const;
  // The elements of a table whose each element needs its language child
  // (commands, strings, messages), one "\t%s" line per missing one.
  void CheckPlainTable(IXMLDOMDocument2Ptr document, const char16_t* pszHeader, const char16_t* pszPath,
                       const char16_t* pszChild, bool bHonourNoTrans);
  void CheckDialog(IXMLDOMElementPtr dialog, const CString& strResID, LONG& nCount);
  void WriteCount(LONG nCount);
  void WriteLine(const char16_t* pszKind, const CString& strResID, LONG& nCount);
};
