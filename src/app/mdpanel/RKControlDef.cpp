// SControlDef and MatchControlRule (see RKControlDef.h).
#include "src/app/mdpanel/RKControlDef.h"

#include <map>
#include <memory>
#include <set>

#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "src/app/application/OrvidaApp.h"
#include "win32/Gdi.h"

namespace {

// Compiled patterns of the regular-expression kinds: a layout's rule is
// tried for every row at every paint, so each pattern compiles once. Keyed
// by the pattern as given; bounded, as layouts hold few patterns.
constexpr size_t kControlDefPatternCacheSize = 64;

struct ControlDefPattern {
  VXRegExp regExp;
  bool bValid = false;
};

std::map<CString, std::unique_ptr<ControlDefPattern>>& ControlDefPatterns() {
  static std::map<CString, std::unique_ptr<ControlDefPattern>> patterns;
  return patterns;
}

// Each failing pattern is logged once, however often a paint tries it.
void ControlDefLogOnce(const CString& strPattern, const CString& strError) {
  static std::set<CString> logged;
  if (!logged.insert(strPattern).second) return;
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
    CString text;
    text.Format(u"MatchControlRule: pattern \"%s\" not usable: %s", strPattern.GetString(), strError.GetString());
    log->AddError(text.GetString(), __LINE__, u"RKControlDef.cpp");
  }
}

// 1 match, 0 no match, -1 the pattern does not compile or the match ran away.
int ControlDefRegexMatch(const CString& strText, const CString& strPattern) {
  auto& patterns = ControlDefPatterns();
  auto found = patterns.find(strPattern);
  if (found == patterns.end()) {
    if (patterns.size() >= kControlDefPatternCacheSize) patterns.clear();
    auto entry = std::make_unique<ControlDefPattern>();
    CString error;
    // An empty pattern is no rule anyone wrote; it matches everywhere, as the library has it.
    entry->bValid = entry->regExp.SetPattern(strPattern, false, &error) == VXRegExp::RePatternSet &&
                    (entry->regExp.PatternValid() || strPattern.IsEmpty());
    if (!entry->bValid) ControlDefLogOnce(strPattern, error);
    found = patterns.emplace(strPattern, std::move(entry)).first;
  }
  if (!found->second->bValid) return -1;
  if (strPattern.IsEmpty()) return 1;
  CString error;
  switch (found->second->regExp.Match(strText, &error)) {
    case VXRegExp::ReMatch: return 1;
    case VXRegExp::ReNoMatch: return 0;
    default: ControlDefLogOnce(strPattern, error); return -1;
  }
}

}  // namespace

void SControlDef::Reset() {
  nTagID = 0;
  strTagKey.Empty();
  strCaption.Empty();
  nFlags = eFlagMultiLine;
  nLines = 1;
  crText = RGB(0, 0, 0);
  crBack = RGB(0xFF, 0xFF, 0xFF);
  crHighlightText = RGB(0xFF, 0xFF, 0xFF);
  crHighlightBack = static_cast<COLORREF>(0x000080);
  nLowBound = nHighBound = 0;
  rule = SControlCondition();
  for (SControlCondition& condition : conditions) condition = SControlCondition();
  strHint.Empty();
}

bool MatchControlRule(const CString& strText, int nCompare, const CString& strCompare) {
  if (nCompare == 90 || nCompare == 100) {
    // The pattern keeps its own case (upper-casing would turn \d into \D);
    // the expression ignores case instead.
    const int match = ControlDefRegexMatch(strText, strCompare);
    if (match < 0) return false;
    return nCompare == 90 ? match == 1 : match == 0;
  }
  CString text = strText, compare = strCompare;
  text.MakeUpper();
  compare.MakeUpper();
  const int at = text.Find(compare);
  const bool ends = text.GetLength() >= compare.GetLength() && text.Right(compare.GetLength()) == compare;
  switch (nCompare) {
    case 10: return text == compare;
    case 20: return at >= 0;
    case 30: return at == 0;
    case 40: return ends;
    case 50: return text != compare;
    case 60: return at < 0;
    case 70: return at > 0;
    case 80: return !ends;
    default: return false;
  }
}
