#pragma once
// CRKRegExp: the regular-expression object of scripts (coclass RKRegExp):
// one expression set by SetExpression, then texts tested against it (Match)
// or rewritten (Replace), over the base library's VXRegExp (Perl syntax,
// UTF-16 text).
//
// Error rule: the method pattern (RKScriptHelper.h): a null result pointer
// is the argument error, an exception E_FAIL logged under
// "atlclasses/RKRegExp"; the expression's own outcomes are the results'
// RKRegExpResult codes. A search the library gives up (nested repeats over
// a long text) is RegExpGeneric for Match, and leaves Replace's text as it
// was; both are logged as warnings, so that a script never hangs on one.
#include <memory>

#include "Orvida.h"
#include "src/app/atlclasses/RKComClass.h"

class VXRegExp;

class CRKRegExp : public CRKComClass<CRKRegExp, IRKRegExp, CLSID_RKRegExp> {
 public:
  CRKRegExp();
  ~CRKRegExp() override;

  // Any non-zero CaseSensitive counts as true.
  HRESULT SetExpression(BSTR Pattern, VARIANT_BOOL CaseSensitive, RKRegExpResult* pResult) override;
  HRESULT Match(BSTR Text, RKRegExpResult* pResult) override;
  HRESULT Replace(BSTR Text, BSTR ReplaceText, BSTR* pResult) override;

 private:
  std::unique_ptr<VXRegExp> m_regExp;
};
