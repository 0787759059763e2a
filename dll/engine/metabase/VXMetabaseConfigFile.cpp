// The metadata configuration file "rkmbcfg.xml": change detection, the
// input languages, the tag data rules, the tag links and the default
// search scope; the tag definitions and the propagation rule sets have
// readers of their own.
#include <algorithm>
#include <set>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "base/VXXML.h"
#include "com/ComError.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseConfigXml.h"
#include "engine/metabase/VXMetabaseTagManager.h"
#include "sq/RKSQLite.h"
#include "xml/XmlDom.h"

namespace {

constexpr const char16_t* kConfigFileSource = u"VXMetabaseConfigFile";
// The flag bits that the tag data rules set; a change of the file clears them first.
constexpr UINT kConfigFileRuleFlags = 0x03BF8000;

// The attribute compiled case-insensitively; absent, empty or not compiling: no pattern.
bool ConfigFilePattern(IXMLDOMElement* element, LPCWSTR name, VXRegExp& expression, CTZLLogfile* log) {
  CString pattern;
  if (!VXXML::HasAttribute(element, name, pattern) || pattern.IsEmpty()) return false;
  if (expression.SetPattern(pattern, false) == VXRegExp::RePatternSet && expression.PatternValid()) return true;
  if (log) {
    CString text;
    text.Format(u"Invalid pattern in tagdata: %s", pattern.GetString());
    log->AddWarning(text, 0, __LINE__, kConfigFileSource);
  }
  return false;
}

void ConfigFileWarn(CTZLLogfile* log, const CString& text) {
  if (log) log->AddWarning(text, 0, __LINE__, kConfigFileSource);
}

}  // namespace

bool VXMetabase::LoadLangDef(IXMLDOMElement* element) {
  m_inputLanguages.clear();
  if (!element) return true;
  for (const IXMLDOMElementPtr& lang : metabaseconfig::SelectElements(element, u"lang")) {
    SInputLanguage language;
    VXXML::HasAttribute(lang, u"code", language.code);
    language.names = metabaseconfig::LangTexts(lang, u"name");
    CString neutral;
    bool isNeutral = false;
    if (VXXML::HasAttribute(lang, u"neutral", neutral) && VXXML::ParseBool(neutral, isNeutral) && isNeutral)
      language.flags |= SInputLanguage::eNeutral;
    if (!language.names.empty()) m_inputLanguages.push_back(std::move(language));
  }
  std::stable_sort(m_inputLanguages.begin(), m_inputLanguages.end(),
                   [](const SInputLanguage& a, const SInputLanguage& b) { return a.code.Compare(b.code) < 0; });
  return true;
}

bool VXMetabase::LoadSearchEngine(IXMLDOMElement* element) {
  m_searchScope.clear();
  IXMLDOMElementPtr scope = element ? metabaseconfig::SelectElement(element, u"default_scope") : IXMLDOMElementPtr();
  if (!scope) return true;
  std::set<UINT> ids;
  for (const IXMLDOMElementPtr& group : metabaseconfig::SelectElements(scope, u"group")) {
    CString key;
    if (!VXXML::HasAttribute(group, u"key", key)) continue;
    for (const auto& [id, entry] : m_groups) {
      if (id.CompareNoCase(key) != 0) continue;
      for (const auto& [tagKey, tag] : entry.tags) ids.insert(tag->oid);
      break;
    }
  }
  for (const IXMLDOMElementPtr& tag : metabaseconfig::SelectElements(scope, u"tag")) {
    CString key;
    if (!VXXML::HasAttribute(tag, u"key", key)) continue;
    if (const UINT oid = GetOid(key)) ids.insert(oid);
  }
  m_searchScope.assign(ids.begin(), ids.end());
  return true;
}

void VXMetabase::ApplyTagDataRules(IXMLDOMElement* root) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (const IXMLDOMElementPtr& rule : metabaseconfig::SelectElements(root, u"tagdata/tag")) {
    CString key;
    if (VXXML::HasAttribute(rule, u"tagkey", key)) {
      std::shared_ptr<STag> tag;
      const UINT oid = GetOid(key);
      if (oid != 0 && GetTag(oid, tag, false)) {
        ParseOrvidaTagData(tag, rule, true);
      } else {
        CString text;
        text.Format(u"Tag '%s' not found in metabase.", key.GetString());
        ConfigFileWarn(log, text);
      }
      continue;
    }
    VXRegExp group, tid, name, type;
    const bool byGroup = ConfigFilePattern(rule, u"group", group, log);
    const bool byTid = ConfigFilePattern(rule, u"tid", tid, log);
    const bool byName = ConfigFilePattern(rule, u"tag", name, log);
    const bool byType = ConfigFilePattern(rule, u"type", type, log);
    // Collected first: storing a tag's data must not disturb the walk.
    std::vector<std::shared_ptr<STag>> taken;
    for (const auto& [id, entry] : m_groups) {
      if (byGroup && group.Match(id) != VXRegExp::ReMatch) continue;
      for (const auto& [tagKey, tag] : entry.tags) {
        if (byTid && tid.Match(tag->id) != VXRegExp::ReMatch) continue;
        if (byName && name.Match(tag->tag) != VXRegExp::ReMatch) continue;
        if (byType && type.Match(tag->ntype) != VXRegExp::ReMatch) continue;
        taken.push_back(tag);
      }
    }
    for (const std::shared_ptr<STag>& tag : taken) ParseOrvidaTagData(tag, rule, true);
  }
}

void VXMetabase::ApplyTagLinks(IXMLDOMElement* root) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (const IXMLDOMElementPtr& link : metabaseconfig::SelectElements(root, u"taglinks/taglink")) {
    IXMLDOMElementPtr source = metabaseconfig::SelectElement(link, u"source");
    IXMLDOMElementPtr dest = metabaseconfig::SelectElement(link, u"dest");
    if (!source || !dest) {
      ConfigFileWarn(log, u"<taglink> syntax invalid");
      continue;
    }
    const CString sourceKey(source->Gettext());
    const CString destKey(dest->Gettext());
    std::shared_ptr<STag> sourceTag;
    const UINT sourceOid = GetOid(sourceKey);
    const UINT destOid = GetOid(destKey);
    if (sourceOid == 0 || destOid == 0 || !GetTag(sourceOid, sourceTag, false)) {
      CString text;
      text.Format(u"source '%s' or dest '%s' tag(s) not found in metabase.", sourceKey.GetString(),
                  destKey.GetString());
      ConfigFileWarn(log, text);
      continue;
    }
    STag::STagLink entry{destOid, 0};
    CString mappingSource;
    if (IXMLDOMElementPtr mapping = metabaseconfig::SelectElement(link, u"mapping");
        mapping && VXXML::HasAttribute(mapping, u"source", mappingSource)) {
      if (CleanString(mappingSource).CompareNoCase(u"THESAURUS") == 0)
        entry.type = 1;
      else
        ConfigFileWarn(log, u"Unknown source type for <mapping>");
    }
    if (std::find(sourceTag->links.begin(), sourceTag->links.end(), entry) == sourceTag->links.end())
      sourceTag->links.push_back(entry);
  }
}

bool VXMetabase::LoadMetaConfigFile(bool languagesOnly) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  Touch();
  const CString path = ConfigFilePath();

  // A file that cannot be read has no date to record.
  COleDateTime fileDate;
  fileDate.SetStatus(COleDateTime::invalid);
  if (ReadConfigFileDate(fileDate)) {
    if (ConfigDatesDiffer(fileDate, m_systemInfo.cfgFileDate)) m_configChanged = true;
  } else {
    m_configChanged = true;
  }
  // The date is recorded only where it can be: a read-only database sees
  // the change again on every load and applies the rules in memory.
  if (m_configChanged && !languagesOnly && m_db && m_engine && !m_engine->IsReadOnly() &&
      fileDate.GetStatus() == COleDateTime::valid) {
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"INSERT OR REPLACE INTO md_system (sname,tvalue,nvalue) VALUES (?1,?2,?3)") == 0) {
      statement.BindString(1, u"cfgfiledate");
      statement.BindNull(2);
      statement.BindDouble(3, static_cast<DATE>(fileDate));
      if (statement.Execute() == 0) m_systemInfo.cfgFileDate = fileDate;
    }
  }
  if (m_configChanged && !languagesOnly) {
    CTagTablesWriteLock alone(*this);
    for (auto& [oid, tag] : m_tags) tag->flags &= ~kConfigFileRuleFlags;
  }

  try {
    IXMLDOMDocumentPtr document;
    const HRESULT created = IXMLDOMDocument::CreateInstance(&document);
    if (FAILED(created) || !document) {
      if (log)
        log->AddFormat(u"Cannot create MSXML6 instance. Make sure MSXML is installed on your machine. HRESULT: %X", 0,
                       __LINE__, kConfigFileSource, static_cast<ULONG>(created));
      if (!languagesOnly) UpdateTagMap();
      return false;
    }
    document->Putasync(false);
    document->PutvalidateOnParse(true);
    document->PutresolveExternals(false);
    if (!document->load(_variant_t(path.GetString()))) {
      IXMLDOMParseErrorPtr error = document->GetparseError();
      if (log)
        log->AddFormat(u"Error in configuration file %s, line %d: %s", 0, __LINE__, kConfigFileSource,
                       path.GetString(), error ? error->Getline() : 0,
                       error ? CString(error->Getreason()).GetString() : u"");
      if (!languagesOnly) UpdateTagMap();
      return false;
    }
    document->setProperty(u"SelectionLanguage", _variant_t(u"XPath"));
    IXMLDOMElementPtr root = document->GetdocumentElement();

    IXMLDOMElementPtr langdef = metabaseconfig::SelectElement(document, u"vx_mbconfig/langdef");
    const bool languages = langdef && LoadLangDef(langdef);
    if (languagesOnly) return languages;

    if (IXMLDOMElementPtr tagdef = metabaseconfig::SelectElement(document, u"vx_mbconfig/tagdef")) LoadTagDef(tagdef);
    if (root && root->GetnodeName() == _bstr_t(u"vx_mbconfig")) {
      if (m_configChanged) ApplyTagDataRules(root);
      ApplyTagLinks(root);
    }
    if (IXMLDOMElementPtr tagManager = metabaseconfig::SelectElement(document, u"vx_mbconfig/tag_manager"))
      m_tagManager->LoadConfig(tagManager);
    if (IXMLDOMElementPtr search = metabaseconfig::SelectElement(document, u"vx_mbconfig/search_engine"))
      LoadSearchEngine(search);
    if (IXMLDOMElementPtr propagation = metabaseconfig::SelectElement(document, u"vx_mbconfig/propagation"))
      LoadPropagation(propagation);
    UpdateTagMap();
    return true;
  } catch (const _com_error& e) {
    if (log)
      log->AddFormat(u"Error loading/processing configuration (%s)", 0, __LINE__, kConfigFileSource,
                     e.ErrorMessage().GetString());
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, kConfigFileSource);
  }
  OnPropertiesChanged();
  return false;
}
