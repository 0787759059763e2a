#pragma once
// A variable context of plain texts and string lists for the parser's
// tests and benchmark, and a parser whose inner steps a test can call.
#include <optional>
#include <vector>

#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/query/RKVarParser.h"
#include "testsupport/ScopedEnv.h"
#include "win32/WinString.h"

namespace varparsertest {

// The user's locale for one scope, with the number formats the counts and
// sums are written in.
class ScopedNumberLocale {
 public:
  explicit ScopedNumberLocale(const char* name) : m_locale(std::in_place, name) { Refresh(); }
  ~ScopedNumberLocale() {
    m_locale.reset();
    Refresh();
  }
  ScopedNumberLocale(const ScopedNumberLocale&) = delete;
  ScopedNumberLocale& operator=(const ScopedNumberLocale&) = delete;

 private:
  static void Refresh() { VXNLS::Instance().Formatter().InitDefaultNumberFormats(); }
  std::optional<testsupport::ScopedUserLocale> m_locale;
};

class TextContext : public CRKVarParserContext {
 public:
  explicit TextContext(CRKVarParser* parser, int id = 10000) : CRKVarParserContext(parser, id) {}
  CRKVarParserContext* Clone() const override { return new TextContext(*this); }
  void Create() override {}

  // A text variable (made on first use) now holding the value.
  void Set(const CString& name, const CString& value, int id = 0) {
    VXProperty* property = VXPGetProperty(name);
    if (!property) {
      AddTemplate(VXPropertySchema::TypeString, id ? id : m_nextId++, 0, name, 0, 0, u"", u"");
      property = VXPGetProperty(name);
    }
    property->SetString(value);
  }
  // A string-array variable.
  void SetList(const CString& name, const std::vector<CString>& values) {
    AddTemplate(VXPropertySchema::TypeStringArray, m_nextId++, 0, name, 0, 0, u"", u"");
    VXPGetProperty(name)->SetStringArray(values);
  }
  void PrepareProperty(VXProperty* property) override {
    (void)property;
    ++prepared;
  }
  int prepared = 0;

 private:
  int m_nextId = 1000;
};

// The protected steps, for tests that call them one by one.
class Probe : public CRKVarParser {
 public:
  using CRKVarParser::CRKVarParser;
  using CRKVarParser::AppendValue;
  using CRKVarParser::Between;
  using CRKVarParser::DateComp;
  using CRKVarParser::NumComp;
  using CRKVarParser::NumFormat;
  using CRKVarParser::ParseTextParam;
  using CRKVarParser::ParseVarName;
  using CRKVarParser::ParseVarParams;
  using CRKVarParser::SplitParams;
  using CRKVarParser::StringComp;

  // The value with the functions of the parameter list applied.
  CString Apply(const CString& value, const CString& parameters, bool xmlEscape = false) {
    SVarParams params;
    ParseVarParams(parameters, params);
    CString out;
    AppendValue(out, value, params, xmlEscape);
    return out;
  }
};

}  // namespace varparsertest
