// The batch processor's database step: the written files catalogued, their
// folders added first when asked.
#include <map>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/RKBatchProcessor.h"

namespace {

// Adds each written file to the catalogue in one transaction, after adding its folder if the flags
// ask for that. The outcome for a folder is kept and reused for later files in it, and a file
// whose folder failed is not scanned. The ids found after the scan go into NewFileId, which the
// metadata step needs for stacks and relations.
constexpr DWORD kBatchDbEngineOk = 10001;

// The folders scanned alone: the export's folder, never what lies below it.
DWORD BatchDbScanFolders(CRKEngine5& engine, const std::vector<CString>& folders) {
  CRKEngine5::SScanFolderOptions options = engine.GetScanFolderOptions();
  // The bit is cleared in a local copy, so the engine's own scan options stay as they are.
  options.flags &= ~DWORD(CRKEngine5::SScanFolderOptions::eSubFolders);
  return engine.ScanFolders(folders, false, nullptr, &options, nullptr, 0);
}

}  // namespace

bool CRKBatchProcessor::AddToDatabase(std::vector<SFileRec>& files, const SData& data, Callback, UINT) {
  if (!m_engine || !m_engine->IsOpen()) return true;
  CSQLiteTransaction transaction(&m_engine->DB(), u"CRKBatchProcessor::AddToDatabase", __LINE__);
  if (!transaction.BeginOrJoin()) return true;
  std::map<CString, int> folderStates;
  std::vector<CString> toScan;
  for (SFileRec& f : files) {
    if (f.Status != eStatusWritten) continue;
    const CString folder = VXFileSystem::GetPathFromFileName(f.OutputPath);
    CString key = folder;
    // The key ignores case, so C:\Out and c:\out share one entry and the folder is scanned once.
    key.MakeUpper();
    if (const auto known = folderStates.find(key); known != folderStates.end()) {
      f.Status = known->second;
    } else if (data.Flags & (SData::AddFolder | SData::AddFolderPath)) {
      std::vector<CString> chain;
      if (data.Flags & SData::AddFolder) {
        chain.push_back(folder);
      } else {
        std::vector<CString> names;
        VXFileSystem::Tokenize(folder, chain, names, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
      int state = eStatusWritten;
      // AddFolderPath scans even when the folder is known; AddFolder alone scans only a folder
      // without an id yet.
      if (!chain.empty() && ((data.Flags & SData::AddFolderPath) || !m_engine->GetFolderOid(folder, nullptr, 0)))
        state = BatchDbScanFolders(*m_engine, chain) == kBatchDbEngineOk ? eStatusWritten : eStatusFolderNotAdded;
      folderStates[key] = state;
      f.Status = state;
    }
    if (f.Status == eStatusWritten) toScan.push_back(f.OutputPath);
  }
  if (!toScan.empty()) {
    m_engine->ScanFiles(toScan, false);
    for (SFileRec& f : files) {
      if (f.Status != eStatusWritten) continue;
      f.NewFileId = m_engine->GetFile(f.OutputPath, 0);
      // A missing id is only logged: the status stays written and the step goes on to commit.
      if (f.NewFileId == 0)
        if (CTZLLogfile* log = COrvidaApp::CurrentLog()) {
          CString text;
          text.Format(u"    Failed to index file '%s'", f.OutputPath.GetString());
          log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
        }
    }
  }
  transaction.Commit();
  return true;
}
