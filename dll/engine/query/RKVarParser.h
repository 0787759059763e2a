#pragma once
// Variables in text templates: {name} or {name|parameters}. A parser
// resolves them through the variable contexts registered with it; a context
// is a property container whose properties are the variables it knows.
// The parser does not own its contexts.
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXPropertyHandler.h"
#include "engine/RKEngineExport.h"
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
  // The engine may be null.
  explicit CRKVarParser(CRKEngine5* engine);
  // Detaches every context still registered.
  virtual ~CRKVarParser();
  CRKVarParser(const CRKVarParser&) = delete;
  CRKVarParser& operator=(const CRKVarParser&) = delete;

  CRKEngine5* Engine() const { return m_engine; }
  // In the order they were added.
  const std::vector<CRKVarParserContext*>& Contexts() const { return m_contexts; }

  // Appends the context unless it is listed; its Attach is not called.
  void AddContext(CRKVarParserContext* context);
  // When listed: the context is detached and leaves the list; else nothing.
  void RemoveContext(CRKVarParserContext* context);
  // The first context with that id; null when none.
  CRKVarParserContext* GetContext(int id) const;
  // Empties the list without detaching the contexts.
  void ClearContexts() { m_contexts.clear(); }

  // Read by contexts and callers, not by the parser; true from construction.
  void SetLiveMode(bool live) { m_liveMode = live; }
  bool GetLiveMode() const { return m_liveMode; }

  // The syntax: a variable opens with '{' and closes with '}'; "|" divides
  // its name from its parameters.
  static char16_t GetVarPrefix() { return u'{'; }
  static char16_t GetVarSuffix() { return u'}'; }
  static LPCWSTR GetFormatSep() { return u"|"; }
  // The text has an opener; the flag has no effect.
  bool HasVars(const CString& text, bool unused) const;

 private:
  CRKEngine5* m_engine = nullptr;
  std::vector<CRKVarParserContext*> m_contexts;
  // One entry (name and parameter digest) per variable being expanded, innermost last.
  std::vector<CString> m_stack;
  // Held for a whole expansion.
  VXCriticalSection m_lock;
  bool m_liveMode = true;
};
