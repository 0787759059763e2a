// The variable parser's context registry and the base of its contexts.
#include "engine/query/RKVarParser.h"

#include <algorithm>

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
