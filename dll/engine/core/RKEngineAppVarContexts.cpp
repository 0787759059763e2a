// The programs' variable contexts: the engine keeps them as prototypes, and
// each engine-side parse job works on clones of its own, so one prototype
// serves parsers on several threads.
#include <algorithm>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"

bool CRKEngine5::AddAppVarContext(CRKVarParserContext* context) {
  if (std::find(m_appVarContexts.begin(), m_appVarContexts.end(), context) != m_appVarContexts.end()) return false;
  m_appVarContexts.push_back(context);
  return true;
}

void CRKEngine5::RevokeAppVarContext(CRKVarParserContext* context) {
  const auto it = std::find(m_appVarContexts.begin(), m_appVarContexts.end(), context);
  if (it != m_appVarContexts.end()) m_appVarContexts.erase(it);
}

CRKAppVarContextList::CRKAppVarContextList(CRKVarParser* parser) : m_parser(parser) {
  CRKEngine5* engine = parser ? parser->Engine() : nullptr;
  if (!engine) return;
  try {
    for (CRKVarParserContext* prototype : engine->AppVarContexts()) {
      CRKVarParserContext* clone = prototype->Clone();
      if (!clone) continue;
      clone->Attach(parser);
      m_clones.push_back(clone);
      clone->Create();
    }
  } catch (...) {
    // No destructor runs for a scope that was not made: its clones must not stay with the parser.
    Release();
    throw;
  }
}

CRKAppVarContextList::~CRKAppVarContextList() { Release(); }

void CRKAppVarContextList::Release() {
  for (CRKVarParserContext* clone : m_clones) {
    if (m_parser) m_parser->RemoveContext(clone);
    delete clone;
  }
  m_clones.clear();
}
