// The variable parser: the syntax of variables and their parameters, the
// expansion loop, the metadata, attribute and context variables, the
// category filter, and the registry of contexts.
#include "engine/query/RKVarParser.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "base/RKException.h"
#include "base/ShownNames.h"
#include "base/TZLLogfile.h"
#include "base/VXLI.h"
#include "base/VXMD5.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "base/VXRegExp.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "win32/Afx.h"
#include "win32/Crt.h"
#include "win32/Paths.h"

namespace {

constexpr int kVarParserPosition = 192;
constexpr int kVarParserStopPosition = 195;
constexpr const char16_t* kVarParserSource = u"RKVarParser";
constexpr int kVarParserCategoriesId = 48;
constexpr int kVarParserCategoriesDirectId = 153;
constexpr LCID kVarParserUserLocale = 1024;

// Reads a leading decimal integer (after white space and a sign); 0 when none.
int VarParserReadInt(const CString& text) { return static_cast<int>(_wtol(text.GetString())); }

CString VarParserUpperTrimmed(const CString& text) {
  CString result = text;
  result.Trim();
  result.MakeUpper();
  return result;
}

// The value parts the "index" and "limit" parameters of a list pick from.
void VarParserTokenize(const CString& value, const CString& separator, std::vector<CString>& parts) {
  VXStringHelper::Tokenize(value, parts, separator, u'"', false, false);
}

// The value of a list: one text chosen by "index" (counted from 0; FIRST,
// LAST), else the texts joined, at most limit of them.
CString VarParserPick(const std::vector<CString>& texts, bool hasIndex, int indexMode, int index, bool hasLimit,
                      int limit, const CString& separator) {
  CString joined;
  const int n = static_cast<int>(texts.size());
  if (!hasIndex) {
    const int take = hasLimit ? std::clamp(limit, 0, n) : n;
    for (int k = 0; k < take; ++k) {
      if (!joined.IsEmpty()) joined += separator;
      joined += texts[static_cast<size_t>(k)];
    }
  } else if (n > 0) {
    if (indexMode == -3)
      joined = texts.front();
    else if (indexMode == -2)
      joined = texts.back();
    else if (index >= 0 && index < n)
      joined = texts[static_cast<size_t>(index)];
  }
  return joined;
}

}  // namespace

// ---- the context base

CRKVarParserContext::CRKVarParserContext(CRKVarParser* parser, int id) : m_parser(parser), m_id(id) {
  if (m_parser) m_parser->AddContext(this);
}

CRKVarParserContext::CRKVarParserContext(const CRKVarParserContext& other)
    : VXPropertyHandler(other), m_parser(other.m_parser), m_id(other.m_id) {}

CRKVarParserContext& CRKVarParserContext::operator=(const CRKVarParserContext& other) {
  if (this != &other) {
    VXPropertyHandler::operator=(other);
    m_parser = other.m_parser;
    m_id = other.m_id;
  }
  return *this;
}

CRKVarParserContext::~CRKVarParserContext() {
  if (m_parser) m_parser->RemoveContext(this);
}

VXProperty* CRKVarParserContext::CreateProperty(const CString& name) {
  (void)name;
  return nullptr;
}

void CRKVarParserContext::Attach(CRKVarParser* parser) {
  m_parser = parser;
  if (m_parser) m_parser->AddContext(this);
}

void CRKVarParserContext::Detach() { m_parser = nullptr; }

// ---- parameters

void CRKVarParser::SVarParams::ComputeHash() {
  if (Params.empty()) {
    Hash.Empty();
    return;
  }
  // Each text with its length, so that no two lists give the same text.
  CString all;
  for (const auto& [key, value] : Params) {
    all.AppendChar(static_cast<char16_t>(key.GetLength() & 0xFFFF));
    all += key;
    for (const CString& v : value.Values) {
      all.AppendChar(static_cast<char16_t>(v.GetLength() & 0xFFFF));
      all += v;
    }
  }
  Hash = VXMD5::GetMD5(all);
}

bool CRKVarParser::SVarParams::GetParamValues(LPCWSTR key, std::vector<CString>& values) const {
  const auto it = Params.find(std::u16string_view(key));
  if (it == Params.end()) return false;
  values = it->second.Values;
  return true;
}

bool CRKVarParser::SVarParams::GetParamValue(LPCWSTR key, CString& value) const {
  const auto it = Params.find(std::u16string_view(key));
  if (it == Params.end() || it->second.Values.empty()) return false;
  value = it->second.Values.front();
  return true;
}

bool CRKVarParser::SVarParams::GetParamBool(LPCWSTR key, bool& flag) const {
  flag = false;
  CString value;
  if (!GetParamValue(key, value)) return false;
  value = VarParserUpperTrimmed(value);
  if (value == u"TRUE")
    flag = true;
  else if (value == u"FALSE")
    flag = false;
  return true;
}

bool CRKVarParser::SVarParams::GetParamIndex(int& mode, int& n) const {
  mode = -1;
  n = 0;
  CString value;
  if (!GetParamValue(u"index", value)) return false;
  value = VarParserUpperTrimmed(value);
  if (value == u"FIRST") {
    mode = -3;
  } else if (value == u"LAST") {
    mode = -2;
  } else {
    mode = 0;
    n = VarParserReadInt(value);
  }
  return true;
}

bool CRKVarParser::SVarParams::GetParamLimit(int& n) const {
  n = 0;
  CString value;
  if (!GetParamValue(u"limit", value)) return false;
  n = VarParserReadInt(value);
  return true;
}

bool CRKVarParser::SVarParams::IsNumFormatApplied() const {
  const auto it = Params.find(std::u16string_view(u"numformat"));
  return it != Params.end() && it->second.Applied;
}

// ---- the parser

// What one InternalParse reads once: the current file's metadata values and
// attribute data.
struct CRKVarParser::SCallData {
  bool tagValuesRead = false;
  VXMetabase::CTagValues* tagValues = nullptr;
  bool attributesRead = false;
  VXSimpleDB::DomainInstanceMap attributes;
};

CRKVarParser::CRKVarParser(CRKEngine5* engine) : m_engine(engine) {}

CRKVarParser::~CRKVarParser() {
  // Contexts that outlive the parser must not call back into it.
  for (CRKVarParserContext* context : m_contexts) context->Detach();
  m_contexts.clear();
}

void CRKVarParser::AddContext(CRKVarParserContext* context) {
  if (!context) return;
  if (std::find(m_contexts.begin(), m_contexts.end(), context) == m_contexts.end()) m_contexts.push_back(context);
}

void CRKVarParser::RemoveContext(CRKVarParserContext* context) {
  const auto it = std::find(m_contexts.begin(), m_contexts.end(), context);
  if (it == m_contexts.end()) return;
  context->Detach();
  m_contexts.erase(it);
}

CRKVarParserContext* CRKVarParser::GetContext(int id) const {
  for (CRKVarParserContext* context : m_contexts)
    if (context->ID() == id) return context;
  return nullptr;
}

bool CRKVarParser::HasVars(const CString& text, bool unused) const {
  (void)unused;
  return text.Find(GetVarPrefix()) >= 0;
}

bool CRKVarParser::IsValidName(const CString& name) {
  static VXRegExp pattern;
  static std::once_flag compiled;
  // "\\z" rather than "$": a name never ends in a line feed.
  std::call_once(compiled, [] { pattern.SetPattern(u"^[a-zA-Z_][a-zA-Z0-9_]*\\z", true); });
  return pattern.Match(name.GetString()) == VXRegExp::ReMatch;
}

bool CRKVarParser::Parse(const CString& text, CString& out, bool skipUnknown, bool xmlEscape, bool reserved) {
  (void)reserved;
  if (text.Find(GetVarPrefix()) < 0) {
    out = text;
    return true;
  }
  VXCriticalSectionLock lock(&m_lock);
  m_stack.clear();
  m_expansions = 0;
  m_depth = 0;
  m_produced = 0;
  m_stopped = false;
  try {
    CString result;
    const bool ok = InternalParse(text, result, skipUnknown, xmlEscape);
    out = ok ? result : text;
    m_stack.clear();
    return ok;
  } catch (const CRKException& e) {
    if (m_engine) m_engine->LogFile()->AddError(&e, kVarParserPosition, kVarParserSource);
  } catch (const CException& e) {
    if (m_engine) m_engine->LogFile()->AddError(&e, kVarParserPosition, kVarParserSource);
  } catch (...) {
    if (m_engine) m_engine->LogFile()->AddError(u"...", kVarParserPosition, kVarParserSource);
  }
  m_stack.clear();
  m_depth = 0;
  return false;
}

bool CRKVarParser::BudgetExceeded(int pending) {
  if (m_stopped) return true;
  if (m_expansions < kMaxExpansions && m_depth <= kMaxDepth &&
      m_produced + static_cast<size_t>(pending) <= static_cast<size_t>(kMaxOutput))
    return false;
  // A template, or values read from files, that would expand without end:
  // what is left stays as text.
  m_stopped = true;
  if (m_engine)
    m_engine->LogFile()->AddError(u"The template expands beyond its limits; the rest is kept as text.",
                                  kVarParserStopPosition, kVarParserSource);
  return true;
}

void CRKVarParser::Budget(CString& value) {
  if (value.GetLength() <= kMaxOutput) return;
  value.Truncate(kMaxOutput);
  m_produced = kMaxOutput;
  BudgetExceeded(1);
}

bool CRKVarParser::InternalParse(const CString& in, CString& out, bool skipUnknown, bool xmlEscape) {
  // in may be out itself.
  const CString text = in;
  out.Empty();
  struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } depth(m_depth);
  SCallData call;
  SVarParams params;
  const std::u16string_view chars = text.view();
  const int length = text.GetLength();
  int i = 0;
  while (i < length) {
    const char16_t c = chars[static_cast<size_t>(i)];
    if (c != GetVarPrefix()) {
      out.AppendChar(c);
      ++i;
      continue;
    }
    if (BudgetExceeded(out.GetLength())) {
      out += text.Mid(i);
      break;
    }
    int next = i + 1;
    CString name;
    if (!ParseVarName(text, i, next, name, params)) {
      out.AppendChar(c);
      ++i;
      continue;
    }
    CString key = name + params.Hash;
    if (std::find(m_stack.begin(), m_stack.end(), key) != m_stack.end()) {
      // A variable never expands inside its own expansion.
      out.AppendChar(c);
      ++i;
      continue;
    }
    ++m_expansions;
    m_stack.push_back(key);
    bool known = true;
    if (m_engine && name.Find(u"File.MD.") == 0)
      ParseMetadataVar(name, params, call, out, skipUnknown, xmlEscape);
    else if (name.Find(u"File.AT.") == 0)
      ParseAttributeVar(name, params, call, out, skipUnknown, xmlEscape);
    else
      known = ParseContextVar(name, params, out, skipUnknown, xmlEscape);
    m_stack.pop_back();
    if (!known && !skipUnknown) {
      // Copied as written; a variable inside it still expands.
      out.AppendChar(c);
      ++i;
      continue;
    }
    i = next;
  }
  m_produced += static_cast<size_t>(out.GetLength());
  return true;
}

bool CRKVarParser::ParseVarName(const CString& text, int position, int& next, CString& name, SVarParams& params) {
  name.Empty();
  params.Clear();
  const int length = text.GetLength();
  const std::u16string_view chars = text.view();
  auto at = [&chars](int k) { return chars[static_cast<size_t>(k)]; };
  next = position + 1;
  if (position < 0 || position >= length || at(position) != GetVarPrefix()) return false;
  int i = position + 1;
  while (i < length && iswspace(at(i))) {
    if (at(i) == u'\r' || at(i) == u'\n') return false;
    ++i;
  }
  int depth = 1;
  bool closed = false;
  CString collected;
  for (; i < length; ++i) {
    const char16_t c = at(i);
    if (c == u'^' && i + 1 < length &&
        (at(i + 1) == GetVarPrefix() || at(i + 1) == GetVarSuffix() || at(i + 1) == u'^')) {
      collected.AppendChar(at(++i));
      continue;
    }
    if (c == GetVarPrefix()) {
      ++depth;
    } else if (c == GetVarSuffix()) {
      if (depth > 0) --depth;
      if (depth == 0) {
        closed = true;
        break;
      }
    }
    collected.AppendChar(c);
  }
  if (!closed) return false;
  if (collected.Find(u"Image.") == 0) collected = CString(u"File.") + collected.Mid(6);
  if (collected.IsEmpty()) return false;
  next = i + 1;
  const int sep = collected.Find(GetFormatSep());
  if (sep >= 0) {
    ParseVarParams(collected.Mid(sep + 1), params);
    name = collected.Left(sep);
  } else {
    name = collected;
  }
  if (!params.Params.empty()) params.ComputeHash();
  return true;
}

bool CRKVarParser::ParseVarParams(const CString& text, SVarParams& params) {
  std::vector<CString> items;
  SplitParams(text, items, u';', false);
  for (const CString& item : items) {
    const int colon = item.Find(u':');
    if (colon > 0) {
      CString key = item.Left(colon);
      key.MakeLower();
      key.Trim();
      params.Params[key].Values.push_back(item.Mid(colon + 1));
    } else {
      CString key = item;
      key.MakeLower();
      key.Trim();
      params.Params.try_emplace(key);
    }
  }
  return true;
}

void CRKVarParser::SplitParams(const CString& text, std::vector<CString>& items, char16_t separator, bool keepEmpty) {
  items.clear();
  int depth = 0;
  bool escaped = false;
  bool lastWasSeparator = false;
  CString current;
  for (const char16_t c : text.view()) {
    if (escaped) {
      // "~~": the second tilde escapes what follows.
      if (c == u'~') continue;
      current.AppendChar(c);
      escaped = false;
      lastWasSeparator = false;
      continue;
    }
    if (c == u'~') {
      escaped = true;
      lastWasSeparator = false;
      continue;
    }
    if (c == separator && depth == 0) {
      if (!current.IsEmpty() || keepEmpty) items.push_back(current);
      current.Empty();
      lastWasSeparator = true;
      continue;
    }
    lastWasSeparator = false;
    if (c == GetVarPrefix())
      ++depth;
    else if (c == GetVarSuffix() && depth > 0)
      --depth;
    current.AppendChar(c);
  }
  if (!current.IsEmpty() || (lastWasSeparator && keepEmpty)) items.push_back(current);
}

CString CRKVarParser::ValueSeparator() const {
  CString separator;
  if (m_engine) separator = m_engine->Metabase().SepChar();
  if (separator.IsEmpty()) separator = u";";
  return separator;
}

UINT CRKVarParser::CurrentFileOid() const {
  const auto* engineContext = dynamic_cast<const CRKVarParserContextEngine*>(GetContext(0));
  return engineContext ? engineContext->FileOid() : 0;
}

// ---- metadata variables

void CRKVarParser::ParseMetadataVar(const CString& name, SVarParams& params, SCallData& call, CString& out,
                                    bool skipUnknown, bool xmlEscape) {
  const CString key = name.Mid(8);
  CString mode, format, cast;
  const bool hasMode = params.GetParamValue(u"value", mode);
  const bool hasFormat = params.GetParamValue(u"format", format);
  const bool hasCast = params.GetParamValue(u"cast", cast);
  bool count = false, sum = false, avg = false;
  params.GetParamBool(u"count", count);
  params.GetParamBool(u"sum", sum);
  params.GetParamBool(u"avg", avg);
  int indexMode = -1, index = 0, limit = 0;
  const bool hasIndex = params.GetParamIndex(indexMode, index);
  const bool hasLimit = params.GetParamLimit(limit);

  if (!call.tagValuesRead) {
    call.tagValuesRead = true;
    if (auto* engineContext = dynamic_cast<CRKVarParserContextEngine*>(GetContext(0)))
      call.tagValues = engineContext->GetTagValues();
  }
  VXMetabase& store = m_engine->Metabase();
  VXMetabase::STag tag;
  if (!store.GetTag(key, tag, true)) return;

  const VXNLSLocale& nls = VXNLS::Instance().Formatter();
  std::vector<VXMetabase::STagValue> values;
  if (!call.tagValues || !call.tagValues->GetValue(tag.oid, values)) {
    CString value;
    if (count)
      value = nls.Number(0, kVarParserUserLocale, 0, nullptr);
    else if (sum || avg)
      value = nls.Number(0.0, kVarParserUserLocale, 0, nullptr);
    AppendValue(out, value, params, false);
    return;
  }

  std::vector<CString> texts;
  double total = 0;
  int counted = 0;
  CString numFormat;
  const bool hasNumFormat = params.GetParamValue(u"numformat", numFormat);
  VXProperty scratch(std::make_shared<VXPropertySchema>());
  for (const VXMetabase::STagValue& value : values) {
    if (params.Params.empty()) {
      if (store.ConvertTagValueToProperty(value, tag, &scratch, nullptr))
        texts.push_back(scratch.ToString(nullptr, nullptr, -1));
      else
        texts.push_back(value.value.Value());
    } else if (sum) {
      total += VXLI::StringToDouble(value.value.Value());
    } else if (count) {
      ++counted;
    } else if (hasNumFormat) {
      texts.push_back(NumFormat(params, value, tag));
      params.Params[u"numformat"].Applied = true;
    } else if (store.ConvertTagValueToProperty(value, tag, &scratch, hasMode ? mode.GetString() : nullptr)) {
      texts.push_back(scratch.ToString(hasFormat ? format.GetString() : nullptr, hasCast ? cast.GetString() : nullptr, -1));
    } else {
      texts.push_back(value.value.Value());
    }
  }
  if (sum) {
    AppendValue(out, nls.Number(total, kVarParserUserLocale, 0, nullptr), params, false);
    return;
  }
  if (count) {
    AppendValue(out, nls.Number(counted, kVarParserUserLocale, 0, nullptr), params, false);
    return;
  }

  CString joined = VarParserPick(texts, hasIndex, indexMode, index, hasLimit, limit, ValueSeparator());
  if (joined.Find(GetVarPrefix()) >= 0) InternalParse(joined, joined, skipUnknown, xmlEscape);
  AppendValue(out, joined, params, xmlEscape);
}

// ---- attribute variables

void CRKVarParser::ParseAttributeVar(const CString& name, SVarParams& params, SCallData& call, CString& out,
                                     bool skipUnknown, bool xmlEscape) {
  const CString attributeName = name.Mid(8);
  const UINT fileOid = CurrentFileOid();
  const bool hasEngineContext = dynamic_cast<const CRKVarParserContextEngine*>(GetContext(0)) != nullptr;
  if (!call.attributesRead) {
    call.attributesRead = true;
    if (m_engine && hasEngineContext) m_engine->SimpleDB().DataGetObject(fileOid, call.attributes);
  }
  CString format, cast;
  const bool hasFormat = params.GetParamValue(u"format", format);
  const bool hasCast = params.GetParamValue(u"cast", cast);
  bool count = false, sum = false, avg = false;
  params.GetParamBool(u"count", count);
  params.GetParamBool(u"sum", sum);
  params.GetParamBool(u"avg", avg);
  int indexMode = -1, index = 0, limit = 0;
  const bool hasIndex = params.GetParamIndex(indexMode, index);
  const bool hasLimit = params.GetParamLimit(limit);

  std::vector<VXSimpleDB::SValue> values;
  VXSimpleDB::AttributePtr attribute;
  if (m_engine) {
    VXSimpleDB& db = m_engine->SimpleDB();
    attribute = db.GetAttribute(attributeName);
    if (attribute) {
      const auto set = call.attributes.find(attribute->domain_oid);
      if (set != call.attributes.end())
        for (const auto& [instance, instanceValues] : set->second)
          for (const VXSimpleDB::SValue& value : instanceValues)
            if (value.attribute_oid == attribute->oid) values.push_back(value);
    } else if (hasEngineContext) {
      const int firstDot = attributeName.Find(u'.');
      if (firstDot >= 1 && attributeName.Find(u'.', firstDot + 1) > firstDot) {
        VXSimpleDB::InstanceMap path;
        if (db.DataGetPath(fileOid, attributeName, path))
          for (const auto& [instance, instanceValues] : path)
            for (const VXSimpleDB::SValue& value : instanceValues) values.push_back(value);
      }
    }
  }

  const VXNLSLocale& nls = VXNLS::Instance().Formatter();
  std::vector<CString> texts;
  double total = 0;
  VXProperty scratch(std::make_shared<VXPropertySchema>());
  for (const VXSimpleDB::SValue& value : values) {
    VXSimpleDB& db = m_engine->SimpleDB();
    if (hasFormat || hasCast) {
      db.DataConvert(value, &scratch, true);
      texts.push_back(scratch.ToString(hasFormat ? format.GetString() : nullptr, hasCast ? cast.GetString() : nullptr, -1));
    } else {
      texts.push_back(db.DataFormat(value, nullptr, true));
    }
    // The stored form, not the localised text, is the number.
    if (sum || avg) total += VXLI::StringToDouble(value.val);
  }
  if (count) {
    AppendValue(out, nls.Number(static_cast<int>(texts.size()), kVarParserUserLocale, 0, nullptr), params, false);
    return;
  }
  if (sum || avg) {
    if (avg) total /= texts.empty() ? 1.0 : static_cast<double>(texts.size());
    const VXSimpleDB::EDataType type = attribute ? attribute->dtype : VXSimpleDB::DataTypeInt;
    CString number;
    if (type == VXSimpleDB::DataTypeReal)
      number = nls.Number(total, kVarParserUserLocale, 0, nullptr);
    else if (type == VXSimpleDB::DataTypeCurrency)
      number = nls.Currency(total, attribute->currency_unit.GetString());
    else
      // Signed, so that a negative sum of whole numbers reads as itself.
      number = nls.Number(static_cast<__int64>(total), kVarParserUserLocale, 0, nullptr);
    AppendValue(out, number, params, false);
    return;
  }
  CString joined = VarParserPick(texts, hasIndex, indexMode, index, hasLimit, limit, ValueSeparator());
  if (joined.Find(GetVarPrefix()) >= 0) InternalParse(joined, joined, skipUnknown, xmlEscape);
  AppendValue(out, joined, params, xmlEscape);
}

// ---- context variables

bool CRKVarParser::ParseContextVar(const CString& name, SVarParams& params, CString& out, bool skipUnknown,
                                   bool xmlEscape) {
  const VXProperty* property = GetVar(name);
  if (!property) return false;
  bool count = false;
  params.GetParamBool(u"count", count);
  int indexMode = -1, index = 0, limit = 0;
  const bool hasLimit = params.GetParamLimit(limit);
  const bool hasIndex = params.GetParamIndex(indexMode, index);
  const CString separator = ValueSeparator();
  const auto& schema = property->Template();
  const int id = schema ? schema->ID() : -1;

  CString value;
  if (id == kVarParserCategoriesId || id == kVarParserCategoriesDirectId) {
    const bool direct = id == kVarParserCategoriesDirectId;
    CString filter, level;
    if (params.Params.empty()) {
      value = property->ToString(nullptr, nullptr, -1);
    } else if (params.GetParamValue(u"filter", filter)) {
      const UINT fileOid = CurrentFileOid();
      if (dynamic_cast<const CRKVarParserContextEngine*>(GetContext(0)))
        GroupGetByRegEx(params, filter, fileOid, direct, value);
    } else {
      if (params.GetParamValue(u"level", level)) {
        CString levelName;
        levelName.Format(direct ? u"File.Categories.Direct%slevel:%s" : u"File.Categories%slevel:%s", GetFormatSep(),
                         level.GetString());
        const VXProperty* levelProperty = GetVar(levelName);
        if (levelProperty) value = levelProperty->ToString(nullptr, nullptr, -1);
      } else {
        value = property->ToString(nullptr, nullptr, -1);
      }
      if (count) {
        std::vector<CString> parts;
        VarParserTokenize(value, separator, parts);
        value = VXNLS::Instance().Formatter().Number(static_cast<int>(parts.size()), kVarParserUserLocale, 0, nullptr);
      }
    }
  } else if (params.Params.empty()) {
    value = property->ToString(nullptr, nullptr, -1);
  } else {
    CString format, cast;
    const bool hasFormat = params.GetParamValue(u"format", format);
    const bool hasCast = params.GetParamValue(u"cast", cast);
    int element = -1;
    const bool list = schema && (schema->Properties().Type == VXPropertySchema::TypeStringArray || schema->IsArray());
    // A list without "index" gives its whole value, as without parameters.
    if (list && hasIndex) {
      if (indexMode == -3) {
        element = 0;
      } else if (indexMode == -2) {
        const size_t elements = schema->Properties().Type == VXPropertySchema::TypeStringArray
                                    ? property->GetStringArray().size()
                                    : property->Data().size();
        element = elements > 0 ? static_cast<int>(elements) - 1 : 0;
      } else {
        element = index >= 1 ? index - 1 : -1;
      }
    }
    value = property->ToString(hasFormat ? format.GetString() : nullptr, hasCast ? cast.GetString() : nullptr, element);
  }
  if (value.Find(GetVarPrefix()) >= 0) InternalParse(value, value, skipUnknown, xmlEscape);
  if (m_shownPaths) {
    const int type = schema ? schema->Properties().Type : -1;
    if (type == VXPropertySchema::TypePath || type == VXPropertySchema::TypeFileName)
      value = CString(plat::DisplayPath(value.view()).c_str());
    else if (plat::HasNameEscapes(value.view()))
      value = CString(rklib::ShownNames(value.view()).c_str());
  }
  if (hasLimit || hasIndex) {
    std::vector<CString> parts;
    VarParserTokenize(value, separator, parts);
    if (hasLimit && !hasIndex) {
      value = VarParserPick(parts, false, -1, 0, true, limit, separator);
    } else if (hasIndex) {
      const int n = static_cast<int>(parts.size());
      if (indexMode == -3 && n > 0)
        value = parts.front();
      else if (indexMode == -2 && n > 0)
        value = parts.back();
      else if (indexMode == 0 && index >= 0 && index < n)
        value = parts[static_cast<size_t>(index)];
    }
  }
  AppendValue(out, value, params, xmlEscape);
  return true;
}

const VXProperty* CRKVarParser::GetVar(const CString& name) {
  for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it) {
    if (VXProperty* property = (*it)->VXPGetProperty(name)) {
      (*it)->PrepareData();
      (*it)->PrepareProperty(property);
      return property;
    }
  }
  if (name.Find(GetVarPrefix()) >= 0) {
    CString expanded;
    if (!InternalParse(name, expanded, true, false)) expanded = name;
    for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it) {
      if (VXProperty* property = (*it)->VXPGetProperty(expanded)) {
        (*it)->PrepareData();
        (*it)->PrepareProperty(property);
        return property;
      }
    }
    return nullptr;
  }
  for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it) {
    if (VXProperty* property = (*it)->CreateProperty(name)) {
      (*it)->PrepareData();
      (*it)->PrepareProperty(property);
      return property;
    }
  }
  return nullptr;
}

bool CRKVarParser::GetVars(std::vector<CString>& names, bool withBraces) const {
  names.clear();
  for (auto it = m_contexts.rbegin(); it != m_contexts.rend(); ++it)
    for (const VXPropertyContainer* container : (*it)->VXPGetPropertyContainers())
      for (const VXProperty* property : container->Properties()) {
        if (!property->Template()) continue;
        const CString& name = property->Template()->Properties().Name;
        names.push_back(withBraces ? CString(u"{") + name + u"}" : name);
      }
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });
  return true;
}

// ---- the category filter

bool CRKVarParser::GroupMatchRegEx(const CString& pattern, UINT fileId, bool direct, std::vector<UINT>& ids) {
  ids.clear();
  VXRegExp expression;
  if (expression.SetPattern(pattern.GetString(), false, nullptr) != VXRegExp::RePatternSet ||
      !expression.PatternValid())
    return false;
  if (!m_engine) return true;
  std::vector<UINT> groups;
  if (m_engine->GetFileGroups(fileId, groups, !direct, !direct) != 10001) return true;
  for (UINT group : groups) {
    CString fullName;
    if (m_engine->GetFullGroupName(group, fullName, nullptr, false) != 10001) continue;
    if (expression.Match(fullName.GetString()) == VXRegExp::ReMatch) ids.push_back(group);
  }
  return true;
}

bool CRKVarParser::GroupGetByRegEx(const SVarParams& params, const CString& pattern, UINT fileId, bool direct,
                                   CString& value) {
  value.Empty();
  bool count = false;
  params.GetParamBool(u"count", count);
  std::vector<UINT> ids;
  const bool matched = GroupMatchRegEx(pattern, fileId, direct, ids);
  if (!GetContext(0) || !m_engine) return matched;
  // In the tree's order; ids the sorter cannot place keep theirs.
  CRKSorter(m_engine).SortGroups(ids, CRKSortDefinition::eAscending, VXStringHelper::ECompareMode(0), false);
  CString level;
  const bool hasLevel = params.GetParamValue(u"level", level);
  CString levelWord = level;
  levelWord.Trim();
  const CString separator = ValueSeparator();
  int taken = 0;
  for (UINT id : ids) {
    CString text;
    if (!hasLevel) {
      if (m_engine->GetFullGroupName(id, text, nullptr, false) != 10001) continue;
    } else if (levelWord.CompareNoCase(u"root") == 0) {
      std::u16string root;
      if (m_engine->GetRootGroupName(id, root) == 0 || root.empty()) continue;
      text = CString(root);
    } else if (levelWord.CompareNoCase(u"leaf") == 0) {
      CRKGroup5 group;
      if (m_engine->GetGroup(id, &group) != 10001) continue;
      text = group.Name();
    } else {
      std::vector<std::u16string> names;
      if (m_engine->GetLevelGroupNames(id, names) != 10001) continue;
      const int n = VarParserReadInt(levelWord);
      const int levels = static_cast<int>(names.size());
      const int at = n >= 0 ? n : levels + n;
      if (at < 0 || at >= levels) continue;
      text = CString(names[static_cast<size_t>(at)]);
    }
    ++taken;
    if (!count) {
      if (!value.IsEmpty()) value += separator;
      value += text;
    }
  }
  if (count) value = VXNLS::Instance().Formatter().Number(taken, kVarParserUserLocale, 0, nullptr);
  return matched;
}
