// CRKRegExp (RKRegExp.h): the members of the regular-expression object.
#include "src/app/atlclasses/RKRegExp.h"

#include "base/TZLLogfile.h"
#include "base/VXRegExp.h"
#include "src/app/application/OrvidaApp.h"

namespace {

constexpr const char16_t* kRKRegExpSource = u"atlclasses/RKRegExp";

// A null BSTR is a valid empty string, so it becomes u"" here. Only the pointer is passed on, so a
// text ends at its first null character.
const char16_t* RKRegExpText(BSTR text) { return text ? text : u""; }

// The library's reason for a search it gave up, with the code the script sees.
void RKRegExpLogSearchFailure(const char16_t* member, const CString& reason, int line) {
  // Without a log the reason is dropped; the caller's result does not depend on it.
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddFormat(u"%s: %d '%s'", 1, line, kRKRegExpSource, member, int(RegExpGeneric), reason.GetString());
}

}  // namespace

CRKRegExp::CRKRegExp() : m_regExp(std::make_unique<VXRegExp>()) {}

// Defined here because the header only declares VXRegExp, and unique_ptr needs the complete type
// to delete it.
CRKRegExp::~CRKRegExp() = default;

HRESULT CRKRegExp::SetExpression(BSTR Pattern, VARIANT_BOOL CaseSensitive, RKRegExpResult* pResult) {
  const CRKModuleState moduleState;
  // Checked before the result is preset, which writes through the pointer. The preset is what the
  // script finds if the guarded body throws.
  if (pResult == nullptr) return ReportInvalidArgument();
  *pResult = RegExpGeneric;
  return RKGuarded(kRKRegExpSource, __LINE__, [&] {
    // The wrapper's codes are the enumeration's values.
    *pResult = static_cast<RKRegExpResult>(m_regExp->SetPattern(RKRegExpText(Pattern), CaseSensitive != 0));
    // A pattern that is refused still ends in S_OK; the script learns of it from *pResult alone.
    return S_OK;
  });
}

HRESULT CRKRegExp::Match(BSTR Text, RKRegExpResult* pResult) {
  const CRKModuleState moduleState;
  if (pResult == nullptr) return ReportInvalidArgument();
  *pResult = RegExpGeneric;
  return RKGuarded(kRKRegExpSource, __LINE__, [&] {
    CString reason;
    // ReError without a valid pattern takes the else branch below: it reaches the script as the
    // wrapper's own code and is not logged.
    const VXRegExp::EResult result = m_regExp->Match(RKRegExpText(Text), &reason);
    // With a usable expression an error can only be the search itself failing.
    if (result == VXRegExp::ReError && m_regExp->PatternValid()) {
      RKRegExpLogSearchFailure(u"Match", reason, __LINE__);
      *pResult = RegExpGeneric;
    } else {
      *pResult = static_cast<RKRegExpResult>(result);
    }
    return S_OK;
  });
}

HRESULT CRKRegExp::Replace(BSTR Text, BSTR ReplaceText, BSTR* pResult) {
  const CRKModuleState moduleState;
  if (pResult == nullptr) return ReportInvalidArgument();
  *pResult = nullptr;
  return RKGuarded(kRKRegExpSource, __LINE__, [&] {
    CString reason;
    CString replaced = m_regExp->Replace(RKRegExpText(Text), RKRegExpText(ReplaceText), &reason);
    // A filled reason is the sign that the search was given up. Whatever Replace returned is then
    // discarded for the given text, and the script still gets S_OK with a string it owns.
    if (!reason.IsEmpty()) {
      RKRegExpLogSearchFailure(u"Replace", reason, __LINE__);
      replaced = RKRegExpText(Text);
    }
    *pResult = _bstr_t(replaced).copy();
    return S_OK;
  });
}
