// COrvidaApp: the application's variable context that the engine's own
// parse jobs clone (the rest of the class in OrvidaApp.cpp and its parts).
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/RKVarParserContextApp.h"

// A context of its own, without a parser: the engine's jobs work on clones.
void COrvidaApp::CreateAppVarContext() {
  m_appVarContext = std::make_unique<CRKVarParserContextApp>(nullptr);
  m_appVarContext->Create();
  if (m_engine) m_engine->AddAppVarContext(m_appVarContext.get());
}

void COrvidaApp::DeleteAppVarContext() {
  if (m_engine && m_appVarContext) m_engine->RevokeAppVarContext(m_appVarContext.get());
  m_appVarContext.reset();
}
