#pragma once
// Variables in text templates: {name} or {name|parameters}. A parser
// resolves them through the variable contexts registered with it; a context
// is a property container whose properties are the variables it knows.
// The parser does not own its contexts.
#include <map>
#include <string_view>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXPropertyHandler.h"
#include "engine/RKEngineExport.h"
#include "engine/metabase/VXMetabase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKVarParser;
class VXProperty;

// The base of every variable context. Id 0 is the engine's context (the
// parser finds the current file through it); the programs' own contexts
// have ids of their own.
class RKENGINE_API CRKVarParserContext : public VXPropertyHandler {
 public:
  // Registers itself with the parser when one is given.
  CRKVarParserContext(CRKVarParser* parser, int id);
  // The handler, the parser and the id; the copy is not registered.
  CRKVarParserContext(const CRKVarParserContext& other);
  CRKVarParserContext& operator=(const CRKVarParserContext& other);
  // Leaves the parser it is registered with.
  ~CRKVarParserContext() override;

  // A new context of the same kind and content (not registered); the caller owns it.
  virtual CRKVarParserContext* Clone() const = 0;
  // Registers the context's variables (templates); called once.
  virtual void Create() = 0;
  // Called before a variable of the context is read; nothing here.
  virtual void PrepareData() {}
  // A new property for a name the context does not hold, owned by the
  // context; null here, contexts that make variables on demand override it.
  virtual VXProperty* CreateProperty(const CString& name);
  // Fills the property's value before it is read; nothing here.
  virtual void PrepareProperty(VXProperty* property) { (void)property; }
  // Binds the context to the parser and registers it there.
  virtual void Attach(CRKVarParser* parser);
  // Forgets the parser; the parser's list is not touched.
  virtual void Detach();

  int ID() const { return m_id; }
  CRKVarParser* Parser() const { return m_parser; }

 private:
  CRKVarParser* m_parser = nullptr;
  int m_id = 0;
};

class RKENGINE_API CRKVarParser {
 public:
  // The values one parameter key collected, in the order they were written;
  // Applied tells that the number format was already applied value by value.
  struct RKENGINE_API SVarParamValue {
    std::vector<CString> Values;
    bool Applied = false;
  };

  // The parameters of one variable occurrence: lower-case, trimmed keys in
  // ordinal order, and a digest of them (empty without parameters) that tells
  // two occurrences of a name with different parameters apart.
  struct RKENGINE_API SVarParams {
    // Ordinal order; keys are looked up without making a text of them.
    struct SKeyLess {
      using is_transparent = void;
      bool operator()(const CString& a, const CString& b) const { return a.str() < b.str(); }
      bool operator()(const CString& a, std::u16string_view b) const { return a.view() < b; }
      bool operator()(std::u16string_view a, const CString& b) const { return a < b.view(); }
    };
    typedef std::map<CString, SVarParamValue, SKeyLess> CParamMap;

    CParamMap Params;
    CString Hash;

    void Clear() {
      Params.clear();
      Hash.Empty();
    }
    bool Has(LPCWSTR key) const { return Params.find(std::u16string_view(key)) != Params.end(); }
    // The digest of every key followed by its values, in map order.
    void ComputeHash();
    // All values of the key; false when the key is absent.
    bool GetParamValues(LPCWSTR key, std::vector<CString>& values) const;
    // The first value; false when the key is absent or has none.
    bool GetParamValue(LPCWSTR key, CString& value) const;
    // "TRUE" and "FALSE" (trimmed, any case) set the flag; other texts leave it
    // false. False when the key is absent or has no value.
    bool GetParamBool(LPCWSTR key, bool& flag) const;
    // "index": mode -3 FIRST, -2 LAST, 0 the number n; mode -1 without it.
    bool GetParamIndex(int& mode, int& n) const;
    bool GetParamLimit(int& n) const;
    bool IsNumFormatApplied() const;
  };

  // The engine may be null.
  explicit CRKVarParser(CRKEngine5* engine);
  // Detaches every context still registered.
  virtual ~CRKVarParser();
  CRKVarParser(const CRKVarParser&) = delete;
  CRKVarParser& operator=(const CRKVarParser&) = delete;

  CRKEngine5* Engine() const { return m_engine; }
  // In the order they were added.
  const std::vector<CRKVarParserContext*>& Contexts() const { return m_contexts; }

  // Expands the variables of the text into out, one expansion at a time per
  // parser. Unknown variables are dropped (skipUnknown) or kept as written;
  // xmlEscape escapes the values for markup, which is shown: a name in a
  // value shows its real characters (rklib::ShownNames). The last flag has
  // no effect.
  // False (out unchanged) when the expansion failed.
  bool Parse(const CString& text, CString& out, bool skipUnknown, bool xmlEscape, bool reserved);

  // Appends the context unless it is listed; its Attach is not called.
  void AddContext(CRKVarParserContext* context);
  // When listed: the context is detached and leaves the list; else nothing.
  void RemoveContext(CRKVarParserContext* context);
  // The first context with that id; null when none.
  CRKVarParserContext* GetContext(int id) const;
  // Empties the list without detaching the contexts.
  void ClearContexts() { m_contexts.clear(); }

  // The property holding the variable's value, prepared for the current
  // data; null when no context knows the name.
  const VXProperty* GetVar(const CString& name);
  // The names of every context's variables, sorted (ordinal); always true.
  bool GetVars(std::vector<CString>& names, bool withBraces) const;

  // Read by contexts and callers, not by the parser; true from construction.
  void SetLiveMode(bool live) { m_liveMode = live; }
  bool GetLiveMode() const { return m_liveMode; }
  // On for a text a person reads (a page, a tip): a variable that holds a
  // path or a file name is expanded to its POSIX form (plat::DisplayPath),
  // every other value with the real characters of the names in it
  // (rklib::ShownNames). Off (the default) for texts that name files to
  // the system: renaming, exports, command lines.
  void SetShownPaths(bool shown) { m_shownPaths = shown; }
  bool GetShownPaths() const { return m_shownPaths; }

  // The syntax: a variable opens with '{' and closes with '}'; "|" divides
  // its name from its parameters.
  static char16_t GetVarPrefix() { return u'{'; }
  static char16_t GetVarSuffix() { return u'}'; }
  static LPCWSTR GetFormatSep() { return u"|"; }
  // The text has an opener; the flag has no effect.
  bool HasVars(const CString& text, bool unused) const;
  // A name for a user-defined variable: a letter or '_', then letters, digits and '_'.
  static bool IsValidName(const CString& name);

  // One expansion stops copying variables as text once it has expanded this
  // many of them, nested this deep, or produced this many characters.
  static constexpr size_t kMaxExpansions = 100000;
  static constexpr int kMaxDepth = 32;
  static constexpr int kMaxOutput = 1048576;

 protected:
  // Expands in into out (emptied first); always true.
  bool InternalParse(const CString& in, CString& out, bool skipUnknown, bool xmlEscape);
  // The variable that opens at position: its name and parameters, and where
  // the text goes on. False, with next after the opener, when there is none.
  bool ParseVarName(const CString& text, int position, int& next, CString& name, SVarParams& params);
  // The items of the list, key:value each; always true.
  bool ParseVarParams(const CString& text, SVarParams& params);
  // Splits at the separator outside nested variables; '~' takes the next
  // character literally.
  static void SplitParams(const CString& text, std::vector<CString>& items, char16_t separator, bool keepEmpty);
  // The text expanded (unknown variables kept) when it holds a variable.
  CString ParseTextParam(const CString& text);
  // The categories of the file (all, or those assigned directly) whose full
  // names match; false when the pattern does not compile.
  bool GroupMatchRegEx(const CString& pattern, UINT fileId, bool direct, std::vector<UINT>& ids);
  // Their names, roots, leaves or levels joined, or their count.
  bool GroupGetByRegEx(const SVarParams& params, const CString& pattern, UINT fileId, bool direct, CString& value);

  // The value with the variable's functions applied, appended to out.
  void AppendValue(CString& out, const CString& value, const SVarParams& params, bool xmlEscape);
  CString NumFormat(const SVarParams& params, const CString& text);
  CString NumFormat(const SVarParams& params, const VXMetabase::STagValue& value, const VXMetabase::STag& tag);
  bool NumComp(const CString& value, const std::vector<CString>& clauses, CString& result);
  bool Between(const CString& value, const std::vector<CString>& clauses, CString& result);
  bool StringComp(const CString& value, const std::vector<CString>& clauses, CString& result);
  bool DateComp(const CString& value, const std::vector<CString>& clauses, CString& result);

 private:
  struct SCallData;

  void ParseMetadataVar(const CString& name, SVarParams& params, SCallData& call, CString& out, bool skipUnknown,
                        bool xmlEscape);
  void ParseAttributeVar(const CString& name, SVarParams& params, SCallData& call, CString& out, bool skipUnknown,
                         bool xmlEscape);
  // False when no context knows the variable.
  bool ParseContextVar(const CString& name, SVarParams& params, CString& out, bool skipUnknown, bool xmlEscape);
  // The metadata store's value separator.
  CString ValueSeparator() const;
  UINT CurrentFileOid() const;
  // Whether the expansion must stop copying variables; logs the first stop.
  bool BudgetExceeded(int pending);
  void Budget(CString& value);

  CRKEngine5* m_engine = nullptr;
  std::vector<CRKVarParserContext*> m_contexts;
  // One entry (name and parameter digest) per variable being expanded, innermost last.
  std::vector<CString> m_stack;
  // Held for a whole expansion.
  VXCriticalSection m_lock;
  bool m_liveMode = true;
  bool m_shownPaths = false;
  // What the expansion under way has done so far (see kMaxExpansions).
  size_t m_expansions = 0;
  int m_depth = 0;
  size_t m_produced = 0;
  bool m_stopped = false;
};
