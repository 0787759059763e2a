// The propagation section of the configuration file: the rule sets that
// say which tool commands copy metadata between related files.
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseConfigXml.h"
#include "xml/XmlDom.h"

namespace {

// Turns the propagation element into m_propagation, the list of rule sets that GetRuleSet later
// searches by key. LoadPropagation walks the ruleset elements, and two helpers turn child elements
// into trimmed texts and dotted extensions. A set or rule that lacks a required part is logged and
// skipped, while the others still load. Loading replaces the earlier list, so after a load with a
// null element a lookup finds nothing.
constexpr const char16_t* kPropagationSource = u"VXPropagationRules";

// The elements' texts, trimmed, empty ones dropped.
std::vector<CString> PropagationTexts(IXMLDOMNode* node, LPCWSTR path) {
  std::vector<CString> texts;
  for (const IXMLDOMElementPtr& element : metabaseconfig::SelectElements(node, path)) {
    CString text = VXMetabase::CleanString(CString(element->Gettext()));
    if (!text.IsEmpty()) texts.push_back(text);
  }
  return texts;
}

// Extensions as the rules compare them: with their ".", case kept.
std::vector<CString> PropagationExtensions(IXMLDOMNode* node, LPCWSTR path) {
  std::vector<CString> extensions = PropagationTexts(node, path);
  // The dot is looked for anywhere in the text: "jpg" becomes ".jpg", while ".jpg" and "tar.gz"
  // stay as written.
  for (CString& extension : extensions)
    if (extension.Find(u'.') < 0) extension = u"." + extension;
  return extensions;
}

}  // namespace

CString VXMetabase::CleanString(const CString& text) {
  CString clean = text;
  clean.Trim();
  return clean;
}

bool VXMetabase::CPropagationData::GetRuleSet(const CString& key, SPropagationRuleSet& ruleSet) const {
  for (const SPropagationRuleSet& candidate : *this) {
    // The match is exact, case included. If two sets share a key, the one loaded first wins. On
    // false, ruleSet keeps what the caller had in it.
    if (candidate.key != key) continue;
    ruleSet = candidate;
    return true;
  }
  return false;
}

bool VXMetabase::LoadPropagation(IXMLDOMElement* element) {
  m_propagation.clear();
  // A null element counts as success: the list is simply left empty.
  if (!element) return true;
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  for (const IXMLDOMElementPtr& setElement : metabaseconfig::SelectElements(element, u"rules/ruleset")) {
    SPropagationRuleSet ruleSet;
    if (!VXXML::HasAttribute(setElement, u"key", ruleSet.key)) {
      if (log) log->AddWarning(u"Missing key attribute in rule", 0, __LINE__, kPropagationSource);
      continue;
    }
    CString warning;
    bool warn = false;
    // An absent or unparsable attribute leaves the flag off and does not reject the set.
    if (VXXML::HasAttribute(setElement, u"warning", warning) && VXXML::ParseBool(warning, warn) && warn)
      ruleSet.flags |= SPropagationRuleSet::eWarning;
    ruleSet.names = metabaseconfig::LangTexts(setElement, u"name");
    if (ruleSet.names.empty()) {
      if (log) log->AddWarning(u"Missing name node in rule", 0, __LINE__, kPropagationSource);
      continue;
    }
    ruleSet.descriptions = metabaseconfig::LangTexts(setElement, u"desc");
    for (const IXMLDOMElementPtr& ruleElement : metabaseconfig::SelectElements(setElement, u"rule")) {
      SPropagationRule rule;
      rule.precommands = PropagationTexts(ruleElement, u"precommand");
      rule.commands = PropagationTexts(ruleElement, u"command");
      // Either kind of command is enough to keep a rule. Empty extension lists are accepted, and a
      // set whose rules were all skipped is still stored.
      if (rule.precommands.empty() && rule.commands.empty()) {
        if (log) log->AddWarning(u"Missing command node in rule", 0, __LINE__, kPropagationSource);
        continue;
      }
      rule.sourceExtensions = PropagationExtensions(ruleElement, u"source/e");
      rule.destExtensions = PropagationExtensions(ruleElement, u"dest/e");
      ruleSet.rules.push_back(std::move(rule));
    }
    for (const IXMLDOMElementPtr& resetElement : metabaseconfig::SelectElements(setElement, u"reset")) {
      std::vector<CString> parts;
      VXStringHelper::Tokenize(CString(resetElement->Gettext()), parts, u',', u'"', false, false);
      // Several reset elements add up in one list: "a,b" followed by "c" gives a, b, c.
      ruleSet.reset.insert(ruleSet.reset.end(), parts.begin(), parts.end());
    }
    m_propagation.push_back(std::move(ruleSet));
  }
  return true;
}
