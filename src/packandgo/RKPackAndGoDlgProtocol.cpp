// CRKPackAndGoDlg, the step protocol: each notice of the engine as a line
// or a move of the bars, the package information and the summary line of a
// finished job (the rest of the dialog: RKPackAndGoDlg.cpp).
#include <cmath>
#include <utility>
#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/DlgProtocol.h"
#include "src/packandgo/OrvidaApp.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPackAndGoDlg.h"
#include "src/packandgo/RKPaG.h"
#include "ui/CommonCtrls.h"

namespace {

// Turns the engine's notices into protocol lines and moves of the two progress bars.
// OnPackAndGoMessage picks the case by wParam, a handler fills a resource text with values,
// AddLine appends it to m_lines, and the page shows it only when RefreshProtocol copies the list
// over. Texts are markup, so paths and names are escaped before they go in. Run figures are read
// under the summary's m_lock, which is not recursive: no helper that locks it may be called while
// it is held. The ending notice leads to OnJobFinished, which resets the controls and adds the
// closing line.
constexpr const char16_t* kProtocolLineBreak = u"<LineBreak/>";
constexpr LCID kProtocolUserLocale = 0x0400;
// The notices of one step of a bar, which the engine's list does not name.
constexpr int kProtocolOverallStep = 5;
constexpr int kProtocolItemStep = 8;

CString ProtocolText(const char16_t* id) { return CPAGResManager::Instance()->GetString(id); }

// The text of the id with each placeholder replaced by its value.
CString ProtocolFill(const char16_t* id, std::initializer_list<std::pair<const char16_t*, CString>> values) {
  CString text = ProtocolText(id);
  // Replacements run one after another over the text so far, so a later placeholder is also found
  // inside a value put in earlier; the order of the values matters.
  for (const auto& [placeholder, value] : values) text.Replace(placeholder, value);
  return text;
}

CString ProtocolNumber(ULONGLONG value) {
  return VXNLSLocale().Number(static_cast<unsigned __int64>(value), kProtocolUserLocale, 0, nullptr);
}

CString ProtocolSizeText(ULONGLONG bytes) { return VXNLS::Instance().FormatFileSize(bytes); }

// Serves the total size in the closing line of a restore or verification; the scan, cache and
// package sizes go through ProtocolSizeText, a different formatter, so swapping the two can change
// the text shown.
CString ProtocolSize(ULONGLONG bytes) { return VXNLSLocale().FileSize(static_cast<__int64>(bytes), false); }

// Entries "&#160;&#160;" + the escaped path, joined by line breaks.
void ProtocolAppendEntry(CString& list, const CString& path) {
  // The break goes before every entry but the first, so an empty list stays empty and callers can
  // test it to leave out the whole group.
  if (!list.IsEmpty()) list += kProtocolLineBreak;
  list += u"&#160;&#160;" + VXXML::EscapeString(path);
}

}  // namespace

// Only records the line; nothing is drawn until the next RefreshProtocol, so a notice that does
// not refresh shows its line together with a later one.
void CRKPackAndGoDlg::AddLine(int kind, const CString& text) {
  SProtocolLine line;
  line.nKind = kind;
  line.strText = text;
  m_lines.push_back(std::move(line));
}

// The protocol page draws the lines from this list once it exists; until
// then the list as of the last redraw is kept here.
void CRKPackAndGoDlg::RefreshProtocol() {
  m_shownLines = m_lines;
  // The cast gives null while the page object does not exist, and the window check covers a page
  // that is not created yet; in both cases only m_shownLines is updated.
  if (auto* page = dynamic_cast<CDlgProtocol*>(m_pages[eTabProtocol].get()); page && page->GetSafeHwnd()) {
    page->Lines() = m_lines;
    page->RefreshProtocol();
  }
}

void CRKPackAndGoDlg::SetMarquee(bool on) {
  if (on) {
    // The control animates only with the marquee style, so the style is set before the animation
    // starts and, below, removed after it has stopped.
    m_wndOverallBar.ModifyStyle(0, PBS_MARQUEE);
    m_wndOverallBar.SetMarquee(TRUE, 0);
  } else {
    m_wndOverallBar.SetMarquee(FALSE, 0);
    m_wndOverallBar.ModifyStyle(PBS_MARQUEE, 0);
  }
}

// value carries a count, a position or, for the ending notice, success as nonzero. Without an
// engine the message is ignored; an unknown notice changes nothing, and the answer is 0 in every
// case.
LRESULT CRKPackAndGoDlg::OnPackAndGoMessage(WPARAM wParam, LPARAM lParam) {
  const int value = static_cast<int>(lParam);
  if (m_pEngine == nullptr) return 0;
  CRKPaG::SRunSummary& summary = m_pEngine->GetRunSummary();
  switch (static_cast<int>(wParam)) {
    case CRKPaG::eNoticeEnded: OnJobFinished(value != 0); break;
    case CRKPaG::eNoticeAbortRequested: m_bAbortRequested = true; break;
    case CRKPaG::eNoticeOverallCount:
      // A bar in marquee style shows no position, so the style goes before the range is set. With
      // a count of 200 and a step of 1, 200 step notices fill the bar.
      SetMarquee(false);
      m_wndOverallBar.SetRange32(0, value);
      m_wndOverallBar.SetPos(0);
      m_wndOverallBar.SetStep(1);
      break;
    case CRKPaG::eNoticeOverallProgress: m_wndOverallBar.SetPos(value); break;
    case kProtocolOverallStep: m_wndOverallBar.StepIt(); break;
    case CRKPaG::eNoticeItemRange:
      m_wndItemBar.SetRange32(0, value);
      m_wndItemBar.SetPos(0);
      m_wndItemBar.SetStep(1);
      break;
    case CRKPaG::eNoticeItemProgress: m_wndItemBar.SetPos(value); break;
    case kProtocolItemStep: m_wndItemBar.StepIt(); break;
    case CRKPaG::eNoticePackageNamed: {
      // The guard lives to the end of the case's braces, so the package name is copied into the
      // line before the engine can change it.
      std::lock_guard<std::mutex> guard(summary.m_lock);
      AddLine(eLineStep, ProtocolFill(u"VXR_STEP_PACKAGEFILE", {{u"{0}", VXXML::EscapeString(summary.m_strPackageFile)}}));
      break;
    }
    case CRKPaG::eNoticePurging: AddLine(eLineStep, ProtocolText(u"VXR_STEP_PURGIN")); break;
    case CRKPaG::eNoticePurged: {
      std::lock_guard<std::mutex> guard(summary.m_lock);
      // A purge that removed nothing leaves no line.
      if (!summary.m_PurgedFiles.empty())
        AddLine(eLineStep, ProtocolFill(u"VXR_STEP_PURGEDFILES", {{u"{0}", ProtocolNumber(summary.m_PurgedFiles.size())}}));
      break;
    }
    case CRKPaG::eNoticeDatabases: {
      // The count of the work is not known in this phase; the marquee runs until a count, packing,
      // verifying or restore notice, or the end of the job, switches it off.
      SetMarquee(true);
      CString databases;
      // The databases come from the settings of the run, not from the summary, so no lock is taken
      // here.
      for (const CRKPaG::SScanItem& item : m_pEngine->GetRunSettings().m_ScanItems)
        if (item.m_nKind == pag::etFileDatabase) {
          if (!databases.IsEmpty()) databases += kProtocolLineBreak;
          databases += VXXML::EscapeString(item.m_strPath);
        }
      AddLine(eLineStep, ProtocolFill(u"VXR_STEP_PROCESSDBS", {{u"{0}", databases}}));
      RefreshProtocol();
      break;
    }
    case CRKPaG::eNoticeScanning:
      SetMarquee(true);
      AddScanSummary();
      RefreshProtocol();
      break;
    case CRKPaG::eNoticeScanned: AddScanResults(); break;
    case CRKPaG::eNoticePacking:
      SetMarquee(false);
      AddLine(eLineStep, ProtocolText(u"VXR_STEP_PACKFILES"));
      RefreshProtocol();
      break;
    case CRKPaG::eNoticeVerifying:
      SetMarquee(false);
      AddLine(eLineStep, ProtocolText(u"VXR_STEP_VERIFYPACKAGE"));
      RefreshProtocol();
      break;
    case CRKPaG::eNoticeVerifyInfo:
    case CRKPaG::eNoticeRestoreInfo: ShowPackageInfo(); break;
    case CRKPaG::eNoticeDiagnosing:
    case CRKPaG::eNoticeCompacting:
      SetMarquee(true);
      // Both notices share this case and differ only in the text id, chosen by wParam; the current
      // item is the value for either.
      AddLine(eLineStep, ProtocolFill(static_cast<int>(wParam) == CRKPaG::eNoticeDiagnosing ? u"VXR_STEP_DBDIAG"
                                                                                           : u"VXR_STEP_DBCOMPACT",
                                      {{u"{0}", VXXML::EscapeString(m_pEngine->GetCurrentItem())}}));
      RefreshProtocol();
      break;
    case CRKPaG::eNoticeRestoreStarted: SetMarquee(false); break;
    case CRKPaG::eNoticeRestoreTarget:
      AddRestoreTarget();
      RefreshProtocol();
      break;
    default: break;
  }
  return 0;
}

// Folders, then settings, databases and files of the scan items, each
// group only when it has entries.
void CRKPackAndGoDlg::AddScanSummary() {
  CString folders, files, databases, settings;
  for (const CRKPaG::SScanItem& item : m_pEngine->GetRunSettings().m_ScanItems) {
    // The range test relies on the folder kinds lying side by side in the enumeration from
    // etFolderOther to etFolderUser; a folder kind added outside that range would be left out of
    // the summary.
    if (item.m_nKind >= pag::etFolderOther && item.m_nKind <= pag::etFolderUser)
      ProtocolAppendEntry(folders, item.m_strPath);
    else if (item.m_nKind == pag::etFileCompanion)
      ProtocolAppendEntry(files, item.m_strPath);
    else if (item.m_nKind == pag::etFileDatabase)
      ProtocolAppendEntry(databases, item.m_strPath);
    else if (item.m_nKind == pag::etFileSettingsDB)
      ProtocolAppendEntry(settings, item.m_strPath);
  }
  // Folders have no heading text of their own and go in bare; each other group is wrapped in its
  // own text first, and the whole becomes the one value of the outer text.
  CString all = folders;
  const std::pair<const char16_t*, const CString*> groups[] = {
      {u"VXR_STEP_SCANFOLDERS_PTS", &settings}, {u"VXR_STEP_SCANFOLDERS_DBS", &databases},
      {u"VXR_STEP_SCANFOLDERS_FILES", &files}};
  for (const auto& [id, list] : groups)
    if (!list->IsEmpty()) all += ProtocolFill(id, {{u"{0}", *list}});
  AddLine(eLineStep, ProtocolFill(u"VXR_STEP_SCANFOLDERS", {{u"{0}", all}}));
}

// Adds one line with the scan totals and, when cache folders are part of the run, a second one
// listing them. The lock is held to the end, through both redraws, so neither AddLine nor
// RefreshProtocol may take it.
void CRKPackAndGoDlg::AddScanResults() {
  CRKPaG::SRunSummary& summary = m_pEngine->GetRunSummary();
  std::lock_guard<std::mutex> guard(summary.m_lock);
  AddLine(eLineStep, ProtocolFill(u"VXR_STEP_SCANFOLDERS_COMPLETE", {{u"{0}", ProtocolNumber(summary.m_dwFilesToProcess)},
                                                                     {u"{1}", ProtocolNumber(summary.m_dwFoldersToProcess)},
                                                                     {u"{2}", ProtocolSizeText(summary.m_nTotalSize)}}));
  RefreshProtocol();
  // The totals are already drawn at this point; a run without cache folders ends here.
  if ((m_pEngine->GetRunSettings().m_dwFlags & pag::eRunIncludeCacheFolders) == 0) return;
  CString caches;
  for (const auto& [database, folder] : summary.m_CacheFolders) {
    if (!caches.IsEmpty()) caches += kProtocolLineBreak;
    CString entry;
    // Format takes plain pointers, hence GetString; the escaped temporaries live until the call
    // has returned.
    entry.Format(u"&#160;&#160;%s: %s", VXXML::EscapeString(database).GetString(), VXXML::EscapeString(folder).GetString());
    caches += entry;
  }
  // The cache list is appended after the fill rather than passed as a value, so braces in a path
  // are never taken for a placeholder.
  AddLine(eLineStep, ProtocolFill(u"VXR_STEP_CACHE_INFO", {{u"{0}", ProtocolNumber(summary.m_dwCacheFileCount)},
                                                           {u"{1}", ProtocolSizeText(summary.m_nCacheSize)}}) +
                         caches);
  RefreshProtocol();
}

// Chooses between two texts: one names the target folder as a third value, the other, for a
// restore to the original places, has only package and packet count.
void CRKPackAndGoDlg::AddRestoreTarget() {
  const CRKPaG::SRunSettings& settings = m_pEngine->GetRunSettings();
  CRKPaG::SRunSummary& summary = m_pEngine->GetRunSummary();
  std::lock_guard<std::mutex> guard(summary.m_lock);
  const CString package = VXXML::EscapeString(settings.m_strRestorePackage);
  const CString packets = ProtocolNumber(summary.m_dwPacketCount);
  if (settings.m_dwFlags & pag::eRunRestoreToTargetFolder)
    AddLine(eLineStep, ProtocolFill(u"VXR_STEP_RESTOREPACKAGE_TO", {{u"{0}", package},
                                                                    {u"{1}", packets},
                                                                    {u"{2}", VXXML::EscapeString(summary.m_strRestoreRoot)}}));
  else
    AddLine(eLineStep, ProtocolFill(u"VXR_STEP_RESTOREPACKAGE_ORG", {{u"{0}", package}, {u"{1}", packets}}));
}

// Serves verifying and restoring alike and adds two lines: creation date and creator from the
// package header, then the content found in the packet list and the engine's folder map.
void CRKPackAndGoDlg::ShowPackageInfo() {
  const VXPackage& package = m_pEngine->GetPackage();
  const COleDateTime created(package.GetPackageHeader().dtCreated);
  CString when;
  when.Format(u"%s %s", VXNLSLocale::Date(created, 1, nullptr).GetString(), VXNLSLocale::Time(created, 0, nullptr).GetString());
  AddLine(eLineStep, ProtocolFill(u"VXR_STEP_PACKAGE_INFO",
                                  {{u"{0}", when}, {u"{1}", VXXML::EscapeString(package.GetPackageHeader().strCreator)}}));
  RefreshProtocol();
  CString databases, settingsDB;
  // Database paths are collected into a list, but settingsDB holds one path: with several settings
  // packets the last one wins. It is kept raw here and escaped when it is filled in.
  for (const SPacketHeader& packet : package.GetPackets()) {
    if (packet.ullKind == static_cast<ULONGLONG>(pag::etFileDatabase)) {
      if (!databases.IsEmpty()) databases += kProtocolLineBreak;
      databases += VXXML::EscapeString(packet.strPath);
    } else if (packet.ullKind == static_cast<ULONGLONG>(pag::etFileSettingsDB)) {
      settingsDB = packet.strPath;
    }
  }
  // Unlike the databases, each folder ends with its own line break, so the list is either empty or
  // closes with one.
  CString folders;
  for (const auto& [location, folder] : m_pEngine->GetOriginalData().m_FolderMap)
    if (location.Find(u"etFolder") >= 0) folders += VXXML::EscapeString(folder) + kProtocolLineBreak;
  // The replacement text is set only after the loop, since the loop uses an empty list to tell the
  // first entry.
  if (databases.IsEmpty()) databases = ProtocolText(u"VXR_STEP_PACKAGE_CONTENT_NODB");
  AddLine(eLineStep, ProtocolFill(u"VXR_STEP_PACKAGE_CONTENT_INFO",
                                  {{u"{0}", folders}, {u"{1}", databases}, {u"{2}", VXXML::EscapeString(settingsDB)}}));
  RefreshProtocol();
}

// ---- the end of a job

ULONGLONG CRKPackAndGoDlg::RoundedDuration(const COleDateTime& start, const COleDateTime& end) {
  // To the millisecond first: a day fraction does not hold half a second exactly.
  const long long ms = std::llround((end.m_dt - start.m_dt) * 86400000.0);
  // Rounds half up to whole seconds: 1,499 ms gives 1,999 / 1,000 = 1, so 1,000; 1,500 ms gives
  // 2,000; 400 ms gives 0. A clock set back during the job makes the span negative, which also
  // answers 0.
  return ms <= 0 ? 0 : static_cast<ULONGLONG>((ms + 500) / 1000) * 1000;
}

CString CRKPackAndGoDlg::WarningList(const std::vector<CString>& warnings) {
  CString list;
  size_t listed = 0;
  for (const CString& warning : warnings) {
    if (listed > 0) list += kProtocolLineBreak;
    CString shown = VXXML::EscapeString(warning);
    shown.Replace(u"\\", u"\\ ");
    list += u"<Bold>-- </Bold>" + shown;
    // Bounds the list to kListedWarnings entries; the full number reaches the user through {wno}
    // in SucceededLine.
    if (++listed == kListedWarnings) {
      list += u"<LineBreak/>...";
      break;
    }
  }
  return list;
}

void CRKPackAndGoDlg::OnJobFinished(bool succeeded) {
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // Must come before SucceededLine, which remembers the package path only when the settings store
  // is open.
  if (app) app->OpenSettingsDB();
  ::KillTimer(m_hWnd, kStatusTimer);
  m_wndStatus.SetMarkup(u"");
  m_bRunning = false;
  m_bAbortRequested = false;
  m_wndOverallBar.SetPos(0);
  m_wndItemBar.SetPos(0);
  SetMarquee(false);
  m_btnStart.SetWindowText(ControlText(u"#l_btn_start"));
  // Tested before the outcome, so an aborted job gets this single line, without duration or
  // warnings, whatever succeeded says.
  if (m_pEngine->IsAborted()) {
    AddLine(eLineAborted, ProtocolText(u"VXR_STEP_ABORTED"));
    RefreshProtocol();
    return;
  }
  COleDateTime start;
  {
    // The lock is confined to this block because SucceededLine takes the same mutex again; holding
    // it further would lock the thread against itself.
    std::lock_guard<std::mutex> guard(m_pEngine->GetRunSummary().m_lock);
    start = m_pEngine->GetRunSummary().m_dtStart;
  }
  const CString duration = VXNLSLocale().Duration(RoundedDuration(start, COleDateTime::GetCurrentTime()), false, false);
  if (succeeded) {
    bool warnings = false;
    // Kept as a statement of its own: the call sets warnings, which the next line reads to choose
    // the kind, and the order in which arguments are evaluated is not fixed.
    const CString line = SucceededLine(duration, warnings);
    AddLine(warnings ? eLineWarnings : eLineCompleted, line);
  } else {
    m_wndOverallBar.SetPos(0);
    AddLine(eLineFailed, FailedLine(duration));
  }
  RefreshProtocol();
}

// Picks the text by operation and by whether there are warnings, and reports the latter through
// the reference. Packing also has a side effect: it stores the package path under kLastPackageKey.
CString CRKPackAndGoDlg::SucceededLine(const CString& duration, bool& warnings) {
  CRKPaG::SRunSummary& summary = m_pEngine->GetRunSummary();
  std::lock_guard<std::mutex> guard(summary.m_lock);
  warnings = !summary.m_Warnings.empty();
  CString line;
  switch (m_nOperation) {
    case eTabPack:
      if (VXSettingsStore* store = VXSettingsStore::Instance(); store && store->IsOpen())
        store->SetStringUM(kLastPackageKey, summary.m_strPackageFile);
      line = ProtocolFill(warnings ? u"VXR_STEP_COMPLETED_PACK_WARNINGS" : u"VXR_STEP_COMPLETED_PACK",
                          {{u"{0}", duration},
                           {u"{1}", ProtocolSizeText(summary.m_nPackageSize)},
                           {u"{2}", VXNLSLocale().Number(summary.m_dCompressionRatio, kProtocolUserLocale, 0, nullptr)}});
      break;
    case eTabRestore:
      line = ProtocolFill(warnings ? u"VXR_STEP_COMPLETED_RES_WARNINGS" : u"VXR_STEP_COMPLETED_RES",
                          {{u"{0}", duration},
                           {u"{1}", ProtocolNumber(summary.m_dwPacketCount)},
                           {u"{2}", ProtocolNumber(summary.m_dwSkippedFiles)},
                           {u"{3}", ProtocolSize(summary.m_nTotalSize)}});
      break;
    // Verifying lands here, along with any operation that is neither packing nor restoring.
    default:
      line = ProtocolFill(warnings ? u"VXR_STEP_COMPLETED_VER_WARNINGS" : u"VXR_STEP_COMPLETED_VER",
                          {{u"{0}", duration},
                           {u"{1}", ProtocolNumber(summary.m_dwPacketCount)},
                           {u"{2}", ProtocolSize(summary.m_nTotalSize)}});
      break;
  }
  if (warnings) {
    // Filled in last, so braces inside a warning's own text are not mistaken for the numbered
    // placeholders.
    line.Replace(u"{wno}", ProtocolNumber(summary.m_Warnings.size()));
    line.Replace(u"{w}", WarningList(summary.m_Warnings));
  }
  return line;
}

CString CRKPackAndGoDlg::FailedLine(const CString& duration) {
  // The packing text is the default and stays for any operation other than restoring or verifying.
  // A failed verification looks for the package on disk now, to tell a missing file from a bad
  // one.
  const char16_t* id = u"VXR_STEP_FAILED_PACK";
  if (m_nOperation == eTabRestore)
    id = u"VXR_STEP_FAILED_RESTORE";
  else if (m_nOperation == eTabVerify)
    id = VXFileSystem::FileExistsStatic(m_pEngine->GetRunSettings().m_strVerifyPackage) ? u"VXR_STEP_FAILED_VER"
                                                                                       : u"VXR_STEP_FAILED_VER_FILENOTFOUND";
  return ProtocolFill(id, {{u"{0}", duration}, {u"{err}", VXXML::EscapeString(m_pEngine->GetLastErrorText())}});
}
