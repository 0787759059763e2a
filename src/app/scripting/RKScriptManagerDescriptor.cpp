// CRKScriptManager: the descriptor of a script (read, written and converted
// from the older ".bai" key lines) and the folders of the library. The
// library itself, with the scan that finds the files, is in
// RKScriptManager.cpp.
#include <algorithm>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXXMLWriter.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/scripting/RKScriptManager.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kDescriptorSource = u"RKScriptManager";

void DescriptorLog(CTZLLogfile::EType type, int level, const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->Add(text.GetString(), type, level, line, kDescriptorSource);
}

void DescriptorWarning(const char16_t* format, const CString& value, int line) {
  CString text;
  text.Format(format, value.GetString());
  DescriptorLog(CTZLLogfile::Warning, 1, text, line);
}

void DescriptorException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kDescriptorSource);
}

// Only a language code goes into the XPath of the localized selection: a
// code of another form could change what the expression selects.
bool DescriptorLanguageFitsXPath(const CString& language) {
  if (language.IsEmpty() || language.GetLength() > 35) return false;
  for (int i = 0; i < language.GetLength(); ++i) {
    const char16_t c = language[i];
    const bool ascii = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    if (!ascii) return false;
  }
  return true;
}

// Whether the element, or with bAncestors one of its ancestors, carries an xml:lang.
bool DescriptorMarked(IXMLDOMNodePtr node, bool bAncestors) {
  for (; node && node->GetnodeType() == NODE_ELEMENT; node = bAncestors ? node->GetparentNode() : nullptr) {
    IXMLDOMElementPtr element(node);
    if (element && element->getAttribute(_bstr_t(u"xml:lang")).vt != VT_NULL) return true;
  }
  return false;
}

// The reader's view of one element: its child elements, and those of them
// in the language (one XPath query), so that every element a descriptor
// names is found among them without a query of its own.
class DescriptorNode {
 public:
  DescriptorNode(IXMLDOMNodePtr node, const CString& language) {
    bool marked = DescriptorMarked(node, true);
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling())
      if (child->GetnodeType() == NODE_ELEMENT) {
        m_all.emplace_back(CString(child->GetnodeName().GetString()), child);
        marked = marked || DescriptorMarked(child, false);
      }
    // Without an xml:lang on a child or above it, lang() selects nothing:
    // most descriptors are of one language and need no query.
    if (!language.IsEmpty() && marked) {
      CString query;
      query.Format(u"*[lang('%s')]", language.GetString());
      Collect(node->selectNodes(_bstr_t(query.GetString())), m_localized);
    }
  }

  // The first child in the language, else the first of the name.
  IXMLDOMNodePtr Single(const char16_t* name) const {
    IXMLDOMNodePtr found = First(m_localized, name);
    return found ? found : First(m_all, name);
  }
  CString Text(const char16_t* name) const {
    IXMLDOMNodePtr found = Single(name);
    return found ? CString(found->Gettext().GetString()) : CString();
  }
  // The children in the language, else all children of the name; trimmed,
  // empty ones dropped.
  std::vector<CString> List(const char16_t* name, bool localized) const {
    std::vector<CString> texts;
    if (localized) texts = Texts(m_localized, name);
    return texts.empty() ? Texts(m_all, name) : texts;
  }

 private:
  using Children = std::vector<std::pair<CString, IXMLDOMNodePtr>>;
  static void Collect(IXMLDOMNodeListPtr list, Children& children) {
    for (LONG i = 0; list && i < list->Getlength(); ++i) {
      IXMLDOMNodePtr node = list->Getitem(i);
      children.emplace_back(CString(node->GetnodeName().GetString()), node);
    }
  }
  static IXMLDOMNodePtr First(const Children& children, const char16_t* name) {
    for (const auto& [childName, node] : children)
      if (childName == name) return node;
    return nullptr;
  }
  static std::vector<CString> Texts(const Children& children, const char16_t* name) {
    std::vector<CString> texts;
    for (const auto& [childName, node] : children) {
      if (childName != name) continue;
      CString text(node->Gettext().GetString());
      text.Trim();
      if (!text.IsEmpty()) texts.push_back(text);
    }
    return texts;
  }

  Children m_all;
  Children m_localized;
};

// The texts that are one of the kinds, lower-cased; the others are dropped
// with the warning.
std::vector<CString> DescriptorKinds(const std::vector<CString>& texts, const char16_t* const* kinds, size_t count,
                                     const char16_t* warning, int line) {
  std::vector<CString> kept;
  for (const CString& text : texts) {
    const bool known = std::any_of(kinds, kinds + count, [&](const char16_t* k) { return text.CompareNoCase(k) == 0; });
    if (!known) {
      DescriptorWarning(warning, text, line);
      continue;
    }
    CString lower = text;
    lower.MakeLower();
    kept.push_back(lower);
  }
  return kept;
}

DWORD DescriptorPlugInBits(const CString& type) {
  CString text = type;
  text.Trim();
  text.MakeLower();
  if (text == u"import") return CRKScriptManager::SIF_PLUGIN_IMPORT;
  if (text == u"export") return CRKScriptManager::SIF_PLUGIN_EXPORT;
  if (text == u"importexport") return CRKScriptManager::kPlugInMask;
  return 0;
}

const char16_t* DescriptorPlugInType(DWORD flags) {
  switch (flags & CRKScriptManager::kPlugInMask) {
    case CRKScriptManager::SIF_PLUGIN_IMPORT: return u"Import";
    case CRKScriptManager::SIF_PLUGIN_EXPORT: return u"Export";
    default: return u"ImportExport";
  }
}

void DescriptorReadPlugIn(const DescriptorNode& root, const CString& language, CRKScriptManager::SScriptInfo& info) {
  IXMLDOMNodePtr plugIn = root.Single(u"plugin");
  if (!plugIn) return;
  IXMLDOMNodePtr type = plugIn->selectSingleNode(_bstr_t(u"type"));
  if (!type) {
    DescriptorLog(CTZLLogfile::Warning, 1, u"Missing plug-in type", __LINE__);
    return;
  }
  const CString typeText(type->Gettext().GetString());
  const DWORD bits = DescriptorPlugInBits(typeText);
  if (bits == 0) {
    DescriptorWarning(u"Invalid plug-in type: '%s'", typeText, __LINE__);
    return;
  }
  info.Flags |= bits;
  const DescriptorNode node(plugIn, language);
  info.PlugInVersion = node.Text(u"version");
  info.IconFileName = node.Text(u"iconfilename");
  info.WorkItems = DescriptorKinds(node.List(u"workitem", false), CRKScriptManager::kWorkItemKinds,
                                   std::size(CRKScriptManager::kWorkItemKinds), u"Invalid workitem: '%s'", __LINE__);
  info.DropObjects =
      DescriptorKinds(node.List(u"drop_object", false), CRKScriptManager::kDropObjectKinds,
                      std::size(CRKScriptManager::kDropObjectKinds), u"Invalid drop_object: '%s'", __LINE__);
  info.DropExtensions = node.List(u"drop_extension", false);
}

IXMLDOMDocument2Ptr DescriptorDocument(const CString& path) {
  IXMLDOMDocument2Ptr document;
  if (FAILED(IXMLDOMDocument::CreateInstance(&document)) || !document) return nullptr;
  document->Putasync(false);
  document->PutvalidateOnParse(true);
  document->PutresolveExternals(false);
  document->PutpreserveWhiteSpace(true);
  const bool loaded = document->load(_variant_t(path));
  IXMLDOMParseErrorPtr parse = document->GetparseError();
  const LONG code = parse ? parse->GeterrorCode() : 0;
  if (loaded && code == 0) return document;
  CString error;
  error.Format(u"Error %ld at line %d: '%s'", code, parse ? parse->Getline() : 0,
               parse ? parse->Getreason().GetString() : u"");
  DescriptorLog(CTZLLogfile::Error, 0, error, __LINE__);
  return nullptr;
}

void DescriptorWriteList(VXXMLWriter& writer, const char16_t* name, const std::vector<CString>& values) {
  for (const CString& value : values) writer.NodeWrite(name, value.GetString());
}

void DescriptorWritePlugIn(VXXMLWriter& writer, const CRKScriptManager::SScriptInfo& info) {
  writer.CRLF();
  writer.NodeOpen(u"plugin");
  writer.NodeWrite(u"type", DescriptorPlugInType(info.Flags));
  if (!info.PlugInVersion.IsEmpty()) writer.NodeWrite(u"version", info.PlugInVersion.GetString());
  if (!info.IconFileName.IsEmpty()) {
    writer.NodeWrite(u"iconfilename", info.IconFileName.GetString());
    writer.CRLF();
  }
  DescriptorWriteList(writer, u"workitem", info.WorkItems);
  DescriptorWriteList(writer, u"drop_object", info.DropObjects);
  DescriptorWriteList(writer, u"drop_extension", info.DropExtensions);
  writer.NodeClose();
}

CString DescriptorWithExtension(const CString& path, const char16_t* extension) {
  CString changed = path;
  VXFileSystem::AppendExtension(changed, extension);
  return changed;
}

}  // namespace

bool CRKScriptManager::LoadXMLFile(const CString& strPath, SScriptInfo& info, const char16_t* pszLanguage) {
  CString source = DescriptorWithExtension(strPath, u".bas");
  return LoadXMLFile(strPath, info, pszLanguage, VXFileSystem::FileExistsStatic(source));
}

bool CRKScriptManager::LoadXMLFile(const CString& strPath, SScriptInfo& info, const char16_t* pszLanguage,
                                   bool bSourceExists) {
  CTZLogfileMethodTracker track(COrvidaApp::CurrentLog(), 4, u"CRKScriptManager::LoadXMLFile", __LINE__,
                                kDescriptorSource);
  try {
    info.Clear();
    DescriptorLog(CTZLLogfile::Information, 2, CString(u"    Parsing XML file ") + strPath, __LINE__);
    IXMLDOMDocument2Ptr document = DescriptorDocument(strPath);
    if (!document) return false;
    document->setProperty(_bstr_t(u"SelectionLanguage"), _variant_t(u"XPath"));
    // A document has one root element: "orvida_script" or none.
    IXMLDOMNodePtr root(document->GetdocumentElement());
    if (root && CString(root->GetnodeName().GetString()) != u"orvida_script") root = nullptr;
    if (!root) {
      DescriptorLog(CTZLLogfile::Warning, 1, u"    Invalid format", __LINE__);
      return false;
    }
    info.DescriptorFile = strPath;
    info.SourceFile = DescriptorWithExtension(strPath, u".bas");
    if (!bSourceExists) {
      DescriptorWarning(u"Invalid or missing source file: '%s'", info.SourceFile, __LINE__);
      return false;
    }
    COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    CString language = pszLanguage ? CString(pszLanguage) : app ? app->GetLanguage() : CString();
    if (!DescriptorLanguageFitsXPath(language)) language.Empty();
    const DescriptorNode node(root, language);
    info.Name = node.Text(u"name");
    info.Description = node.Text(u"description");
    info.Author = node.Text(u"author");
    info.Copyright = node.Text(u"copyright");
    info.Category = node.Text(u"category").Trim();
    info.Menus = DescriptorKinds(node.List(u"menu", true), kMenuNames, kMenuCount, u"Invalid menu name: '%s'", __LINE__);
    info.HotKey = node.Text(u"hotkey").Trim();
    DescriptorReadPlugIn(node, language, info);
    return true;
  } catch (...) {
    DescriptorException(__LINE__);
  }
  return false;
}

bool CRKScriptManager::StoreXMLFile(const CString& strPath, const SScriptInfo& info) {
  CTZLogfileMethodTracker track(COrvidaApp::CurrentLog(), 4, u"CRKScriptManager::StoreXMLFile", __LINE__,
                                kDescriptorSource);
  try {
    VXXMLWriter writer;
    if (!writer.CreateFileW(strPath.GetString(), true, true)) {
      DescriptorLog(CTZLLogfile::Error, 0, CString(u" Failed to create file ") + strPath, __LINE__);
      return false;
    }
    writer.SetPretty(true);
    writer.NodeOpen(u"orvida_script", u"version=\"1.0\"");
    writer.NodeWrite(u"name", info.Name.GetString());
    writer.NodeWrite(u"description", info.Description.GetString());
    writer.NodeWrite(u"author", info.Author.GetString());
    writer.NodeWrite(u"copyright", info.Copyright.GetString());
    writer.NodeWrite(u"category", info.Category.GetString());
    if (!info.Menus.empty()) writer.CRLF();
    DescriptorWriteList(writer, u"menu", info.Menus);
    if (!info.HotKey.IsEmpty()) writer.NodeWrite(u"hotkey", info.HotKey.GetString());
    if (info.IsPlugIn()) DescriptorWritePlugIn(writer, info);
    writer.NodeClose();
    // The writer puts the new file beside the old one and renames it over:
    // a failure leaves the descriptor before as it was, so an update that
    // fails never makes the script vanish from the library.
    if (writer.CloseFile()) return true;
    DescriptorLog(CTZLLogfile::Error, 0, CString(u" Failed to write file ") + strPath, __LINE__);
  } catch (...) {
    DescriptorException(__LINE__);
  }
  return false;
}

bool CRKScriptManager::BAIToXML(const CString& strBAIFile, const CString& strXMLFile, bool bDeleteBAI) {
  CTZLogfileMethodTracker track(COrvidaApp::CurrentLog(), 4, u"CRKScriptManager::BAIToXML", __LINE__,
                                kDescriptorSource);
  try {
    CString text;
    if (!CRKFile::ReadTextFile(strBAIFile.GetString(), text, 0, true)) return false;
    SScriptInfo info;
    const std::pair<const char16_t*, CString SScriptInfo::*> keys[] = {
        {u"Name", &SScriptInfo::Name},           {u"Author", &SScriptInfo::Author},
        {u"Copyright", &SScriptInfo::Copyright}, {u"Description", &SScriptInfo::Description},
        {u"Category", &SScriptInfo::Category}};
    int start = 0;
    while (start < text.GetLength()) {
      int end = text.Find(u'\n', start);
      if (end < 0) end = text.GetLength();
      CString line = text.Mid(start, end - start);
      start = end + 1;
      line.Remove(u'\r');
      line.Trim();
      const int equals = line.Find(u'=');
      if (line.IsEmpty() || line[0] == u';' || equals < 0) continue;
      // The key is compared as it stands: "Name =" names no key.
      const CString key = line.Left(equals);
      CString value = line.Mid(equals + 1);
      value.Replace(u"\\n", u"\r\n");
      for (const auto& [name, field] : keys)
        if (key.CompareNoCase(name) == 0) info.*field = value;
    }
    if (info.Name.IsEmpty()) return true;
    if (!StoreXMLFile(strXMLFile, info)) return false;
    if (bDeleteBAI) {
      CString done;
      done.Format(u"ScriptManager: Converted .BAI file to %s file: %s", u".baix", strBAIFile.GetString());
      DescriptorLog(CTZLLogfile::Information, 2, done, __LINE__);
      VXFileSystem::DeleteFileW(strBAIFile, false);
    }
    return true;
  } catch (...) {
    DescriptorException(__LINE__);
  }
  return false;
}

CString CRKScriptManager::ScriptsFolder() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CString folder = app ? app->GetScriptsFolder() : CString();
  if (!folder.IsEmpty()) VXFileSystem::AppendBackslash(folder);
  return folder;
}

CString CRKScriptManager::SystemFolder() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetSystemScriptsFolder() : CString();
}

CString CRKScriptManager::UserFolder() {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetUserScriptsFolder() : CString();
}
