// CRKVarContext: the parser with the program's contexts (see RKVarContext.h).
#include "src/app/settings/RKVarContext.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/query/RKVarParser.h"
#include "engine/query/RKVarParserContextEngine.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/VXPrintVarContext.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/settings/RKVarParserContextApp.h"
#include "src/app/settings/RKVarParserContextImpExpEmail.h"
#include "src/app/settings/RKVarParserContextRenamer.h"
#include "src/app/settings/RKVarParserContextSlideShow.h"
#include "win32/AfxMt.h"

namespace {

// Builds a variable parser together with the contexts a mask asks for, and takes both down again
// in a fixed order. The constructor walks this table and makes one context for each set bit; the
// map it fills then answers the lookups behind SetFile and RefreshAppContext. Numbered copies of
// the global variables are kept beside them, so that a caller can let counters run and put them
// back afterwards.
constexpr DWORD kVarContextFlags[] = {CRKVarContext::eContextEngine,    CRKVarContext::eContextApp,
                                      CRKVarContext::eContextRenamer,   CRKVarContext::eContextSlideShow,
                                      CRKVarContext::eContextEmail,     CRKVarContext::eContextPrint};

CAppVariables* VarContextVariables() {
  auto* app = static_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetAppVariables() : nullptr;
}

}  // namespace

CRKVarContext::CRKVarContext(CRKEngine5* engine, DWORD mask)
    : m_parser(std::make_unique<CRKVarParser>(engine)), m_dwMask(mask) {
  try {
    // A mask of 5 makes the contexts for 1 and 4; bits that are not in the table are passed over
    // without an error.
    for (DWORD flag : kVarContextFlags)
      if (mask & flag) MakeContext(flag, engine);
  } catch (...) {
    // No destructor runs for a bundle that was not made.
    Teardown();
    throw;
  }
}

// Each context is constructed with the parser, which lists it, then creates
// its variables.
void CRKVarContext::MakeContext(DWORD flag, CRKEngine5* engine) {
  (void)engine;
  CRKVarParser* parser = m_parser.get();
  std::unique_ptr<CRKVarParserContext> context;
  switch (flag) {
    case eContextEngine:
      context = std::make_unique<CRKVarParserContextEngine>(parser);
      break;
    case eContextApp:
      context = std::make_unique<CRKVarParserContextApp>(parser);
      break;
    case eContextRenamer:
      context = std::make_unique<CRKVarParserContextRenamer>(parser);
      break;
    case eContextSlideShow:
      context = std::make_unique<CRKVarParserContextSlideShow>(parser);
      break;
    case eContextEmail:
      context = std::make_unique<CRKVarParserContextImpExpEmail>(parser);
      break;
    case eContextPrint:
      context = std::make_unique<VXPrintVarContext>(parser);
      break;
    default:
      return;
  }
  CRKVarParserContext* made = context.get();
  // The map owns the context before Create runs, so if Create throws, the constructor's Teardown
  // still finds it and takes it off the parser.
  m_contexts[flag] = std::move(context);
  made->Create();
}

CRKVarContext::~CRKVarContext() { Teardown(); }

void CRKVarContext::Teardown() {
  m_snapshots.clear();
  for (auto& [flag, context] : m_contexts) {
    try {
      // The context leaves the parser while both are alive, and the parser goes last of all. The
      // try is inside the loop so that one failure does not keep the remaining contexts listed; a
      // context whose removal threw is destroyed by the clear below.
      if (m_parser) m_parser->RemoveContext(context.get());
      context.reset();
    } catch (...) {
      auto* app = static_cast<COrvidaApp*>(AfxGetApp());
      if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  m_contexts.clear();
  m_parser.reset();
}

CRKVarParserContext* CRKVarContext::GetContext(DWORD flag) const {
  const auto it = m_contexts.find(flag);
  return it == m_contexts.end() ? nullptr : it->second.get();
}

void CRKVarContext::SetFile(UINT fileId, bool prepare) {
  m_nCurrentFile = fileId;
  if (auto* engine = dynamic_cast<CRKVarParserContextEngine*>(GetContext(eContextEngine)))
    engine->SetFile(fileId, prepare);
}

void CRKVarContext::RefreshAppContext() {
  if (CRKVarParserContext* app = GetContext(eContextApp)) app->Create();
}

int CRKVarContext::SaveAppVariables() {
  CAppVariables* variables = VarContextVariables();
  if (!variables) return 0;
  // The map is ordered, so its last key is the largest. With 1 and 2 in use the next number is 3;
  // once 2 is restored, 2 is given out again.
  const int number = m_snapshots.empty() ? 1 : m_snapshots.rbegin()->first + 1;
  CSingleLock guard(&variables->Lock(), TRUE);
  m_snapshots[number] = variables->Variables();
  return number;
}

void CRKVarContext::RestoreAppVariables(int snapshot) {
  const auto it = m_snapshots.find(snapshot);
  CAppVariables* variables = VarContextVariables();
  if (it == m_snapshots.end() || !variables) return;
  {
    CSingleLock guard(&variables->Lock(), TRUE);
    // The move empties the snapshot of its use, which is why the entry is erased right after.
    // Without program variables the method has already returned and the snapshot is kept.
    variables->Variables() = std::move(it->second);
  }
  m_snapshots.erase(it);
}
