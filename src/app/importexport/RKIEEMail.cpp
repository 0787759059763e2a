// The e-mail module (see RKIEEMail.h): its preset record, its run in steps,
// the conversion through the batch processor and its callback.
#include "src/app/importexport/RKIEEMail.h"

#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEmailAccountManager.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/core/RKURI.h"
#include "engine/history/RKFileHistory.h"
#include "engine/query/RKVarParser.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/importexport/DlgEmailAccounts.h"
#include "src/app/importexport/DlgImpExpEmail.h"
#include "src/app/importexport/RKIEImageExport.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/settings/RKVarParserContextImpExpEmail.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"

namespace {

using EMailRunners = CRKBatchProcessor::Runners<CRKIEEMail>;

CRKEngine5* EMailEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CString EMailString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

void EMailLog(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(text.GetString(), line, RK_SOURCE_FILE);
}

CString& EMailLastRunFolder() {
  static CString folder;
  return folder;
}

// A new folder of the run's own in the user's temporary folder (itself
// private to the user); empty when none could be made.
CString EMailMakeRunFolder() {
  const CString temp = VXFileSystem::GetTempPathW();
  for (int attempt = 0; attempt < 8; ++attempt) {
    CString name;
    VXGUID::GenerateGUID(name, true, false);
    const CString folder = temp + u"orvida-mail-" + name + u"\\";
    // Made only when it did not exist: no other folder is ever taken over.
    if (::CreateDirectoryW(folder.GetString(), nullptr)) {
      EMailLastRunFolder() = folder;
      return folder;
    }
  }
  return CString();
}

}  // namespace

CString CRKIEEMail::LastRunFolderForTesting() { return EMailLastRunFolder(); }

// ---- the preset

void CRKIEEMail::SMyPreset::Reset() {
  AccountName.Empty();
  Mail.Clear();
  BatchPreset.Empty();
}

CRKImportExport::SPreset* CRKIEEMail::SMyPreset::Clone() const { return new SMyPreset(*this); }

void CRKIEEMail::SMyPreset::Assign(const SMyPreset& other) {
  if (&other == this) return;
  SPreset::Assign(other);
  AccountName = other.AccountName;
  Mail = other.Mail;
  BatchPreset = other.BatchPreset;
}

bool CRKIEEMail::SMyPreset::SameSettings(const SMyPreset& other) const {
  return AccountName == other.AccountName && BatchPreset == other.BatchPreset && Mail == other.Mail;
}

bool CRKIEEMail::SMyPreset::Store(CRKFile* file) const {
  SPreset::Store(file);
  *file << kModuleVersion;
  Mail.Store(file);
  *file << AccountName << BatchPreset;
  return true;
}

bool CRKIEEMail::SMyPreset::Load(CRKFile* file) {
  SPreset::Load(file);
  WORD version = 0;
  *file >> version;
  if (!Mail.Load(file)) return false;
  *file >> AccountName >> BatchPreset;
  return true;
}

// ---- the module

CRKIEEMail::~CRKIEEMail() = default;

bool CRKIEEMail::GetInfo() {
  SetBuiltInInfo(EBuiltIn::eEMail);
  return true;
}

CRKImportExport::SPreset* CRKIEEMail::CreatePreset() {
  auto* preset = new SMyPreset;
  preset->Reset();
  preset->strModule = kModuleId;
  return preset;
}

bool CRKIEEMail::Run(CRKIEManager* manager, CWnd* parent, SNavigation* navigation, SPreset* preset,
                     const SExecutionContext* context, LPCWSTR /*presetName*/) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKIEEMail::Run", __LINE__, RK_SOURCE_FILE);
  m_pManager = manager;
  const auto clear = plat::MakeScopeExit([this] { m_pManager = nullptr; });
  if (navigation) navigation->kind = SNavigation::eNone;
  if ((!preset && !parent) || !manager) return false;
  std::vector<UINT> fileIds;
  if (context) manager->GetScopeFileIds(*context, fileIds);
  // Without a preset the user chooses one in the option dialog.
  std::unique_ptr<SPreset> chosen;
  if (!preset) {
    CDlgImpExpEmail dialog(*manager, fileIds, context ? *context : SExecutionContext(), parent);
    if (dialog.DoModal() != IDOK) return false;
    chosen.reset(manager->GetPreset(kModuleId, dialog.GetChosenPresetName()));
    if (!chosen) return true;
    preset = chosen.get();
  }
  const auto* own = dynamic_cast<const SMyPreset*>(preset);
  if (!own) return false;

  manager->BeginProgress(this, true, true, parent == nullptr);
  // The run's converted files go with their folder, whatever happens.
  CString tempFolder;
  const auto cleanUp = plat::MakeScopeExit([&] {
    if (!tempFolder.IsEmpty()) VXFileSystem::DeleteFolder(tempFolder, false);
    manager->EndProgress();
  });
  try {
    if (!own->BatchPreset.IsEmpty()) {
      tempFolder = EMailMakeRunFolder();
      if (tempFolder.IsEmpty()) {
        EMailLog(u"No folder for the converted files could be made.", __LINE__);
        return false;
      }
    }
    return Send(*own, parent, fileIds, tempFolder);
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool CRKIEEMail::Send(const SMyPreset& preset, CWnd* parent, const std::vector<UINT>& fileIds,
                      const CString& tempFolder) {
  VXEmail mailer(COrvidaApp::CurrentLog());
  VXEmailAccountManager::AccountList accounts;
  CDlgEmailAccounts::ReadStoredAccounts(accounts);
  VXEmail::SAccount account;
  VXEmailAccountManager::AccountList::const_iterator found;
  if (VXEmailAccountManager::GetAccount(preset.AccountName, accounts, found))
    account = *found;
  else
    VXEmailAccountManager::CreateDefaultAccount(account, u"");

  VXEmail::SMail mail = preset.Mail;
  if (!mail.m_sBodyFile.IsEmpty()) {
    CString body;
    if (CRKFile::ReadTextFile(mail.m_sBodyFile, body, 0, true)) mail.m_sBody = body;
  }
  ExpandVariables(preset, fileIds, mail);

  std::vector<UINT> attached;
  if (!preset.BatchPreset.IsEmpty()) {
    std::vector<CString> converted;
    if (!RunBatchProcessor(fileIds, preset, mail, parent, tempFolder, converted)) return false;
  } else {
    attached = AttachFiles(fileIds, mail);
  }
  if (m_pManager->IsCancelled()) return true;

  m_pManager->SetProgress(100);
  m_pManager->SetProgressText(EMailString(u"VXR_IMPEXP_EMAIL_EXPORT_PROGRESS_SEND"));
  CRKResManager* resources = CRKResManager::Instance();
  if (!mailer.Send(mail, account, kSendTimeout)) {
    if (parent && resources) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", mailer.GetLastError());
      resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_EMAIL_FAIL", parent, CRKResManager::kButtonOK, &params);
    }
    return false;
  }
  // Only a mail that went out marks its files as e-mailed.
  CRKEngine5* engine = EMailEngine();
  if (engine && engine->FileHistory() && !attached.empty())
    engine->FileHistory()->AppendHistory(attached, CRKFileHistoryEvent::eEmailed);
  if (parent && resources) resources->ShowTaskDialog(u"VXR_MSG_IMPEXP_EMAIL_SUCCESS", parent, CRKResManager::kButtonOK);
  return true;
}

void CRKIEEMail::ExpandVariables(const SMyPreset& preset, const std::vector<UINT>& fileIds,
                                 VXEmail::SMail& mail) const {
  CRKVarContext variables(EMailEngine(), CRKVarContext::eContextEngine | CRKVarContext::eContextApp |
                                             CRKVarContext::eContextEmail);
  CRKVarParserContextImpExpEmail::SMail shown{mail.m_sBody, preset.Mail.m_sBodyFile};
  if (auto* email = dynamic_cast<CRKVarParserContextImpExpEmail*>(variables.GetContext(CRKVarContext::eContextEmail))) {
    email->SetMail(&shown);
    email->SetFileIds(fileIds);
  }
  if (!fileIds.empty()) variables.SetFile(fileIds.front(), true);
  if (!variables.m_parser) return;
  CString expanded;
  if (variables.m_parser->Parse(mail.m_sBody, expanded, false, false, false)) mail.m_sBody = expanded;
  expanded.Empty();
  if (variables.m_parser->Parse(mail.m_sSubject, expanded, false, false, false)) mail.m_sSubject = expanded;
}

std::vector<UINT> CRKIEEMail::AttachFiles(const std::vector<UINT>& fileIds, VXEmail::SMail& mail) const {
  std::vector<UINT> attached;
  CRKEngine5* engine = EMailEngine();
  if (!engine) return attached;
  for (const UINT id : fileIds) {
    const UINT related = engine->RelationManager().GetVerbFile(id, eVerbMail);
    const UINT file = related ? related : id;
    CRKURI location;
    if (engine->GetFileURI(file, location) != rk::kEngineSuccess || !engine->IsFileOnline(file)) continue;
    mail.m_Attachments.push_back(CString(location.WindowsPath().c_str()));
    attached.push_back(file);
  }
  return attached;
}

// ---- the conversion

bool CRKIEEMail::RunBatchProcessor(const std::vector<UINT>& fileIds, const SMyPreset& preset, VXEmail::SMail& mail,
                                   CWnd* parent, const CString& folder, std::vector<CString>& tempFiles) {
  tempFiles.clear();
  std::unique_ptr<SPreset> found(m_pManager->GetPreset(CRKIEImageExport::kModuleId, preset.BatchPreset));
  const auto* export_ = dynamic_cast<const CRKIEImageExport::SMyPreset*>(found.get());
  // An image export preset of another name than the stored ones converts
  // nothing: the mail goes without attachments.
  if (!export_ || export_->strName != preset.BatchPreset) return true;
  using SData = CRKBatchProcessor::SData;
  SData options = export_->options;
  options.Flags |= SData::PreferVerb16;
  options.Flags &= ~static_cast<DWORD>(SData::KeepFolder | SData::AddFolder | SData::AddFolderPath |
                                       SData::CleanFolder);
  options.FolderTemplate = folder;
  options.DuplicateMode = 2;
  m_pManager->SetProgressText(EMailString(u"VXR_IMPEXP_EMAIL_EXPORT_PROGRESS_BATCH"));

  CRKEngine5* engine = EMailEngine();
  std::vector<CRKBatchProcessor::SFileRec> records;
  for (const UINT id : fileIds) {
    CRKURI location;
    if (!engine || engine->GetFileURI(id, location) != rk::kEngineSuccess || !engine->IsFileOnline(id)) continue;
    CRKBatchProcessor::SFileRec record;
    record.FileId = id;
    record.SourcePath = CString(location.WindowsPath().c_str());
    records.push_back(record);
  }
  CWaitCursor wait;
  CRKBatchProcessor processor(engine, false);
  const UINT token = EMailRunners::Register(this);
  const auto unregister = plat::MakeScopeExit([token] { EMailRunners::Remove(token); });
  int counter = options.SequenceStart;
  if (processor.Process(records, options, counter, parent, &CRKIEEMail::OnBatchNotify, token) !=
      CRKBatchProcessor::eResultDone)
    return false;
  for (const auto& record : records) {
    const bool written = record.Status >= CRKBatchProcessor::eStatusWritten && record.Status < CRKBatchProcessor::eStatusSkipped;
    if (!written || record.OutputPath.IsEmpty()) continue;
    tempFiles.push_back(record.OutputPath);
    mail.m_Attachments.push_back(record.OutputPath);
  }
  return true;
}

bool CRKIEEMail::OnBatchNotify(CRKBatchProcessor::SCallbackData* data) {
  if (!data) return false;
  CRKIEEMail* runner = EMailRunners::Find(data->User);
  return runner && runner->Notify(*data);
}

bool CRKIEEMail::Notify(const CRKBatchProcessor::SCallbackData& data) {
  if (!m_pManager) return true;
  m_pManager->SetProgress(static_cast<int>(data.Percent));
  return !m_pManager->IsCancelled();
}
