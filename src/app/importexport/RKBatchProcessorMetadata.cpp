// The batch processor's metadata step: what the options' groups name is
// copied from each original into its copy through the metadata tool, or
// everything but the picture's own tags removed.
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseStruct.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "plugincore/VXPIMetadataInfo.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "sq/RKSQLite.h"
#include "win32/Guid.h"

namespace {

using MetaLines = std::u16string;

// Each entry becomes one line and so one argument for the tool, which is why an option and its
// value, such as -TagsFromFile and @, are passed as two entries.
void MetaAdd(MetaLines& block, std::initializer_list<const char16_t*> lines) {
  for (const char16_t* line : lines) {
    block += line;
    block += u"\r\n";
  }
}

// One id for the copies of a run: lower case, without braces.
std::u16string MetaInstanceId() {
  GUID guid{};
  CoCreateGuid(&guid);
  // The braced text takes 38 characters and a terminator, so StringFromGUID2 has room enough here.
  char16_t text[64] = {};
  StringFromGUID2(guid, text, 64);
  std::u16string id(text);
  id.erase(std::remove_if(id.begin(), id.end(), [](char16_t c) { return c == u'{' || c == u'}'; }), id.end());
  std::transform(id.begin(), id.end(), id.begin(), [](char16_t c) { return (c >= u'A' && c <= u'Z') ? c + 32 : c; });
  return id;
}

// The program as it names itself in the copies.
std::u16string MetaSoftwareName() {
  std::u16string name = VXETWrapper::CreatorTool();
  // The last match is taken, and 9 is the length of "(Windows)". A name without that mark is
  // returned unchanged.
  const size_t at = name.rfind(u"(Windows)");
  if (at != std::u16string::npos) name.replace(at, 9, u"(Linux)");
  return name;
}

// The argument lines of custom text whose variables are expanded: the text
// is cut into lines first, so a value with a line break stays inside its
// line; an assigned value goes with character references (read under -ex),
// and a line without one loses its control characters.
std::u16string MetaCustomLines(const CString& custom, const std::function<CString(const CString&)>& expand) {
  std::u16string out;
  std::u16string_view rest = custom.view();
  while (!rest.empty()) {
    // Either character ends a line, so a CR LF pair yields an empty piece between two lines, which
    // is skipped below: "-a=1\r\n-b=2" gives "-a=1", "" and "-b=2".
    const size_t cut = rest.find_first_of(u"\r\n");
    const std::u16string_view line = rest.substr(0, cut);
    // The test for npos is needed because npos + 1 wraps to 0: rest would then be the same text
    // again and the loop would not end.
    rest = cut == std::u16string_view::npos ? std::u16string_view() : rest.substr(cut + 1);
    if (line.empty()) continue;
    std::u16string expanded(expand(CString(std::u16string(line).c_str())).view());
    // The first equals sign parts tag from value, so "-xmp-dc:title=a=b" keeps "a=b" as its value.
    // The search runs on the expanded text, so an equals sign that came out of a variable counts
    // too.
    const size_t eq = expanded.find(u'=');
    if (eq != std::u16string::npos) {
      std::u16string value = expanded.substr(eq + 1);
      VXETWrapper::Writer(nullptr, 0).CleanValue(value);
      expanded = expanded.substr(0, eq + 1) + value;
    } else {
      // A line break from an expanded variable would otherwise split this line into two arguments.
      std::replace_if(expanded.begin(), expanded.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }, u' ');
    }
    if (expanded.empty()) continue;
    out += expanded + u"\r\n";
  }
  // With no line left the result stays empty, without a lone -ex, and the marker it replaces then
  // vanishes from the request.
  return out.empty() ? out : u"-ex\r\n" + out;
}

// The first channel of the output pane, where the tool's requests show
// while the verbose setting is on and the database view is up; null else.
CViewWndDatabase* MetaVerboseView() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* verbose = settings ? settings->VXPGetProperty(CAppSettings::ePrefETVerboseLogging) : nullptr;
  if (!verbose || verbose->IsNull() || !verbose->GetBool()) return nullptr;
  // The app pointer needs no test of its own here: without an app, settings and verbose are null
  // and the function has already returned.
  auto* frame = dynamic_cast<CMainFrame*>(app->m_pMainWnd);
  return frame && frame->IsDatabaseViewShown() ? frame->GetDatabaseView() : nullptr;
}

// The tool, each request written with its reply to the output pane when
// the verbose setting asks for it (looked up per request: the run's
// windows may change between two).
class CRKBatchMetaTool : public VXETWrapper {
 public:
  using VXETWrapper::VXETWrapper;
  bool ProcessRun(const std::u16string& args, std::u16string& reply, std::u16string& errors, bool forward) override {
    // The base class runs the request first, so that reply and errors are filled before they are
    // shown. Its result is returned unchanged, whether or not a view is there to write to.
    const bool ok = VXETWrapper::ProcessRun(args, reply, errors, forward);
    if (CViewWndDatabase* view = MetaVerboseView()) {
      std::u16string text = args + u"\r\n\r\n" + reply;
      // A break goes in before the errors only if the text does not end in one. With an empty
      // reply the blank line after the arguments already serves.
      if (!errors.empty()) text += (text.ends_with(u"\n") ? u"" : u"\r\n") + errors;
      if (!text.ends_with(u"\n")) text += u"\r\n";
      view->WriteOutput(kOutputChannel, CString(text.c_str()), true);
    }
    return ok;
  }

 private:
  static constexpr int kOutputChannel = 0;
};

// Engine option: pending metadata is written back without asking.
constexpr int kMetaOptWriteBackAtOnce = 60;

CMainFrame* MetaFrame() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// The lines a tool line block gets for a format: "%ld" of a size.
std::u16string MetaSizeLine(const char16_t* tag, int value) {
  // For example, the tag -XMP-tiff:ImageWidth with the value 800 gives "-XMP-tiff:ImageWidth=800"
  // and a line break.
  CString line;
  line.Format(u"%s=%d\r\n", tag, value);
  return std::u16string(line.view());
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" in "a" stops after one round. The searched text must not be
// empty, since an empty one is found at every position and the loop would not end.
void MetaReplaceAll(std::u16string& text, std::u16string_view from, const std::u16string& to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

CString CRKBatchProcessor::GetExifArgs(const SData& data) {
  // The unit written below is the inch, so a value per centimetre is converted first. The cast
  // drops the fraction: 118 per cm is 299.72 per inch and goes out as 299.
  const double perInch = data.ResolutionPerCm == 1 ? data.Resolution * 2.54 : data.Resolution;
  CString text;
  text.Format(u"-xresolution=%d\r\n-yresolution=%d\r\n", static_cast<int>(perInch), static_cast<int>(perInch));
  // The # sign makes the tool take the raw number: unit 2 is inches, orientation 1 is upright with
  // no turn left to apply.
  return text + u"-ResolutionUnit#=2\r\n-EXIF:orientation#=1\r\n-exif:modifydate<Now\r\n";
}

CString CRKBatchProcessor::GetXmpArgs(const SData&) {
  // For one tag the later assignment wins, and one whose source tag is absent does nothing. So the
  // order makes Now the fallback: a source with a CreateDate of 2010 keeps 2010, and one without
  // gets the current time. DateCreated works the same way.
  return u"-XMP-xmp:ModifyDate<Now\r\n-XMP-xmp:CreateDate<Now\r\n-XMP-xmp:CreateDate<xmp:CreateDate\r\n"
         u"-xmp-photoshop:DateCreated<Now\r\n-xmp-photoshop:DateCreated<xmp-photoshop:DateCreated\r\n";
}

void CRKBatchProcessor::StackCopies(const std::vector<SFileRec>& files, const SData& data) {
  const bool copyTop = (data.MetadataFlags & SData::StackCopyTop) != 0;
  // With neither flag no stacks are touched. If both are set, copyTop decides.
  if (!copyTop && !(data.MetadataFlags & SData::StackOriginalTop)) return;
  if (!m_engine->IsOpen()) return;
  CSQLiteTransaction transaction(&m_engine->DB(), u"CRKBatchProcessor::StackCopies", __LINE__);
  if (!transaction.BeginOrJoin()) return;
  CRKRelationManager& relations = m_engine->RelationManager();
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  const auto note = [log](const CString& text) {
    if (log && log->GetLogLevel() > 49) log->AddInformal(text.GetString(), 50, __LINE__, RK_SOURCE_FILE);
  };
  for (const SFileRec& f : files) {
    // Both ids are needed: a copy that did not reach the catalogue, or an original unknown to it,
    // cannot be stacked.
    if (f.Status != eStatusWritten || !f.NewFileId || !f.FileId) continue;
    UINT stack = 0;
    CString text;
    if (relations.StackGetStack(f.FileId, eRelationStack, stack) && stack) {
      // An existing stack keeps its top unless the copy is to lie there, and the top is only moved
      // once the copy has become an element of the stack.
      if (relations.StackCreateElement(stack, f.NewFileId) && copyTop)
        relations.StackSetTop(stack, eRelationStack, f.NewFileId, 0);
      text.Format(u"    Added file %u to stack %u", f.NewFileId, stack);
    } else {
      // The file meant for the top comes first and is also passed on its own as pair[0]. With
      // original 7 and copy 12, copyTop gives {12, 7}, otherwise {7, 12}.
      const std::vector<UINT> pair = copyTop ? std::vector<UINT>{f.NewFileId, f.FileId}
                                             : std::vector<UINT>{f.FileId, f.NewFileId};
      relations.StackStackFiles(pair, pair[0], &stack);
      text.Format(u"    Created stack %u for file original %u and copy: %u", stack, f.FileId, f.NewFileId);
    }
    note(text);
  }
  transaction.Commit();
}

// The copies would miss what the originals wait to get: it is written into
// them first, once for the run.
void CRKBatchProcessor::WriteBackPendingOriginals(const std::vector<SFileRec>& files, const SData& data) {
  // Without groups or custom text nothing is copied from the originals, so their pending changes
  // do not matter to this run.
  if (data.MetadataGroups.empty() && data.CustomMetadata.IsEmpty()) return;
  if (!m_engine->IsOpen()) return;
  VXMetabase& store = m_engine->Metabase();
  std::vector<UINT> pending;
  for (const SFileRec& f : files) {
    if (f.Status != eStatusWritten || !f.FileId) continue;
    CRKCatFile5 record;
    const bool marked = m_engine->GetFile(f.FileId, &record) == 10001u && record.GetPendingMetadata();
    // Either sign of pending data is enough, the mark in the catalogue record or the store's own
    // answer. The search keeps each original once, since one may have several copies: ids 5, 5, 8
    // give {5, 8}.
    if ((marked || store.NeedsWriteBackFile(f.FileId, nullptr)) &&
        std::find(pending.begin(), pending.end(), f.FileId) == pending.end())
      pending.push_back(f.FileId);
  }
  if (pending.empty()) return;
  const VXProperty* atOnce = m_engine->VXPGetProperty(kMetaOptWriteBackAtOnce);
  // A nonzero option writes back without a question. Otherwise an interactive run asks and goes on
  // only with Yes, while a run without a user leaves the originals as they are and the copies are
  // made without the pending changes.
  if (!atOnce || atOnce->IsNull() || atOnce->GetInt() == 0) {
    if (!m_interactive) return;
    CMainFrame* frame = MetaFrame();
    const int answer = CRKResManager::Instance()->ShowTaskDialog(
        u"VXR_MSG_IMPEXP_BATCH_EXPORT_PENDINGMDWRITES", frame ? static_cast<CWnd*>(frame) : m_parent,
        CRKResManager::kButtonYes | CRKResManager::kButtonNo);
    if (answer != IDYES) return;
  }
  auto task = std::make_unique<CRKTaskMetabase>(m_interactive);
  task->WriteBack(pending, m_parent);
}

// The folders of the originals and their copies detect their versions
// again, the copies among them, the links made by hand kept.
void CRKBatchProcessor::UpdateTouchedFolderRelations(const std::vector<SFileRec>& files) {
  if (!m_engine->IsOpen()) return;
  std::vector<UINT> touched;
  for (const SFileRec& f : files) {
    // Only copies with a catalogue id count. The original's id is added beside it if there is one,
    // so that folders on both sides are found.
    if (f.Status != eStatusWritten || !f.NewFileId) continue;
    if (f.FileId) touched.push_back(f.FileId);
    touched.push_back(f.NewFileId);
  }
  if (touched.empty()) return;
  CRKRelationManager& relations = m_engine->RelationManager();
  std::vector<UINT> folders;
  if (relations.FindFoldersToUpdate(touched, folders) && !folders.empty())
    relations.UpdateFolders(folders, false, true, nullptr, 0);
}

// Stacks are made and pending originals written back first. Then the selected groups are turned
// into two argument templates, shared by all files, and each written copy gets one request per
// metadata source, followed by one for its dates and sizes. Without groups or custom text,
// metadata is removed instead. Folder relations are updated last. The step returns true on each
// path, so a failed tool request does not show in its result.
bool CRKBatchProcessor::ProcessMetadata(std::vector<SFileRec>& files, const SData& data, Callback, UINT) {
  if (!m_engine) return true;
  StackCopies(files, data);
  WriteBackPendingOriginals(files, data);
  const bool anyWritten = std::any_of(files.begin(), files.end(), [](const SFileRec& f) { return IsWrittenStatus(f.Status); });
  if (!anyWritten) return true;
  const auto has = [&data](unsigned code) { return data.HasMetadataGroup(code); };
  const std::u16string exifLines(GetExifArgs(data).view()), xmpLines(GetXmpArgs(data).view());
  // C is the template for a source that is a picture file, X the one for an .XMP sidecar, so EXIF,
  // GPS and IPTC lines go into C alone. The flags exif and xmp record whether the software, id,
  // date and size lines for that kind are to be added later.
  MetaLines C, X;
  bool exif = false, xmp = false;
  // The group codes are tested from the widest to the narrowest: 8010 and then 8000 settle the
  // whole template, and the finer codes count only without them. 8010 sets both flags, while 8000
  // leaves them false and so gets no software, id, date or size lines.
  if (has(8010)) {
    MetaAdd(C, {u"-all:all"});
    C += exifLines + xmpLines;
    MetaAdd(X, {u"-XMP:all"});
    exif = xmp = true;
  } else if (has(8000)) {
    // The tool deletes a whole group whatever follows, GPS inside EXIF
    // with it: to keep GPS, EXIF is left out of the copy from the original
    // instead, and GPS copied from it.
    if (has(3000))
      MetaAdd(C, {u"-all:all", u"--EXIF:All", u"-GPS:All"});
    else
      MetaAdd(C, {u"-all:all", u"-EXIF="});
    MetaAdd(X, {u"-XMP:all"});
  } else {
    // Code 2000 alone brings in all of EXIF like 1000, but 1001 holds it back: {2000} enters here,
    // {1001, 2000} takes the next branch, {1000, 1001} enters here again.
    if (has(1000) || (!has(1001) && has(2000))) {
      MetaAdd(C, {u"-EXIF:All"});
      C += exifLines;
      exif = true;
    } else if (has(1001)) {
      // The flag exif stays false here, so resolution, orientation and modify date are set, but
      // the software line and the later EXIF dates and sizes are not.
      C += exifLines;
    }
    if (has(3000)) MetaAdd(C, {u"-GPS:All"});
    // Code 5000 covers the whole group, so the single IPTC tags are looked at only without it.
    if (has(5000)) {
      MetaAdd(C, {u"-IPTC:All"});
    } else {
      static const std::pair<unsigned, const char16_t*> kIptc[] = {
          {4000, u"-IPTC:CopyrightNotice"}, {4010, u"-IPTC:Credit"},         {4020, u"-IPTC:Contact"},
          {4030, u"-IPTC:Keywords"},        {4040, u"-IPTC:ObjectName"},     {4050, u"-IPTC:Caption-Abstract"},
          {4060, u"-IPTC:Headline"},        {4070, u"-IPTC:By-line"},        {4080, u"-IPTC:By-lineTitle"}};
      for (const auto& [code, line] : kIptc)
        if (has(code)) MetaAdd(C, {line});
    }
    // Code 900 takes all XMP and adds the date lines with their fallbacks. The single codes in the
    // other branch copy their own tags without those date lines.
    if (has(900)) {
      MetaAdd(C, {u"-XMP:All"});
      C += xmpLines;
      MetaAdd(X, {u"-XMP:all"});
      X += xmpLines;
      xmp = true;
    } else {
      static const std::pair<unsigned, std::initializer_list<const char16_t*>> kXmp[] = {
          {10, {u"-xmp-dc:rights", u"-xmp-xmpRights:WebStatement", u"-xmp-xmpRights:Marked",
                u"-xmp-xmpRights:UsageTerms"}},
          {20, {u"-XMP:CreatorContactInfo"}},
          {30, {u"-XMP-dc:subject", u"-XMP-lr:hierarchicalsubject"}},
          {40, {u"-XMP-dc:Title"}},
          {50, {u"-XMP-dc:Description"}},
          {60, {u"-XMP-dc:Creator", u"-XMP-photoshop:AuthorsPosition"}}};
      for (const auto& [code, lines] : kXmp)
        if (has(code)) {
          MetaAdd(C, lines);
          MetaAdd(X, lines);
          xmp = true;
        }
    }
  }
  // This must be read before the {customspec} marker is added, because C is no longer empty after
  // that. It is passed on to each Copy call.
  const bool onlyCustom = C.empty();
  const bool custom = !data.CustomMetadata.IsEmpty();
  if (custom) {
    MetaAdd(C, {u"{customspec}"});
    MetaAdd(X, {u"{customspec}"});
  }

  const CString toolPath = m_engine->VXPGetProperty(CRKEngine5::eOptETPath)->GetString();
  CRKBatchMetaTool tool(COrvidaApp::CurrentLog(), toolPath.IsEmpty() ? nullptr : toolPath.GetString());
  tool.SetLangID(std::u16string(m_engine->VXPGetProperty(CRKEngine5::eOptLangID)->GetString().view()));

  // C is empty only when no group added a line and there is no custom text. The relations are
  // updated here as well, because this path returns before the end of the method.
  if (C.empty()) {
    const std::u16string keep = u"-icc_profile\r\n-ThumbnailImage\r\n-PreviewImage\r\n-ifd1:all";
    for (const SFileRec& f : files)
      if (IsWrittenStatus(f.Status)) tool.Remove(std::u16string(f.OutputPath.view()), &keep);
    UpdateTouchedFolderRelations(files);
    return true;
  }

  // From here on the tool reads from the file being written instead of the named source, so the
  // colour profile is the copy's own and not the original's. Lines that copy from the original
  // must therefore stand before this one.
  MetaAdd(C, {u"-TagsFromFile", u"@", u"-icc_profile"});
  MetaAdd(X, {u"-TagsFromFile", u"@"});
  // Code 2000 has let all of EXIF through above, and this takes the maker notes out again.
  if (has(2000)) MetaAdd(C, {u"-makernotes="});
  // An assignment without a value deletes the tag. Small pictures taken over from the original
  // would otherwise stay in the copy and show the original's image.
  MetaAdd(C, {u"-ThumbnailImage=", u"-PreviewImage=", u"-ifd1:all="});
  if (exif || xmp) {
    const std::u16string name = MetaSoftwareName();
    if (exif) C += u"-exif:software=" + name + u"\r\n";
    if (xmp) {
      // The id is made once, ahead of the file loop. Codes 950, 955 and 960 each clear one XMP
      // group; 950 clears the regions, which is why FinishCopyDates writes no region size when it
      // is set.
      const std::u16string lines = u"-xmp:creatortool=" + name + u"\r\n-xmp:instanceID=xmp.iid:" + MetaInstanceId() +
                                   u"\r\n-xmp-crs:HasCrop=false\r\n" + (has(950) ? u"-xmp-mwg-rs:all=\r\n" : u"") +
                                   (has(955) ? u"-xmp-crs:all=\r\n" : u"") + (has(960) ? u"-xmp-lr:all=\r\n" : u"");
      C += lines;
      X += lines;
    }
  }

  for (const SFileRec& f : files) {
    if (!IsWrittenStatus(f.Status)) continue;
    std::vector<CString> sources;
    if (f.FileId) m_engine->Metabase().GetImportFileNames(f.FileId, sources);
    // The list is never empty after this, which the call of sources.back() below relies on.
    if (sources.empty()) sources.push_back(f.SourcePath);
    // The copy's metadata goes where the store writes that format's: the
    // file itself or its sidecar.
    std::u16string targetPath(f.OutputPath.view());
    // The write-back name is preferred, then the plain file name. If the lookup fails or both are
    // empty, the output path stays the target, as it does with WriteDirect.
    if (!(data.MetadataFlags & SData::WriteDirect)) {
      VXETWrapper::SFileNamePair names;
      if (m_engine->Metabase().GetWriteBackFileName(f.OutputPath, names)) {
        if (!names.strWBFileName.empty())
          targetPath = names.strWBFileName;
        else if (!names.strFileName.empty())
          targetPath = names.strFileName;
      }
    }
    const std::u16string target = VXETWrapper::GetSafePathName(targetPath.c_str());
    // Without a usable path the copy is passed over entirely, its dates and sizes included.
    if (target.empty()) continue;
    std::u16string customLines;
    if (custom) {
      // The context is set to the original before the lines are expanded, so the variables are
      // worked out anew for each file although the custom text is the same for the run.
      m_varContext->SetFile(f.FileId, true);
      customLines = MetaCustomLines(data.CustomMetadata, [this](const CString& line) { return ExpandTemplate(line, false); });
    }
    for (const CString& source : sources) {
      const bool sidecar = VXFileSystem::GetExtFromFileName(source).CompareNoCase(u".XMP") == 0;
      // The template is copied, because the markers are filled in for this source only and C and X
      // must stay intact for the next one.
      std::u16string block = sidecar ? X : C;
      MetaReplaceAll(block, u"{srcname}", VXETWrapper::GetSafePathName(source.GetString()));
      // The marker is replaced together with its line break, since customLines ends each line
      // itself. An empty customLines thus leaves no blank line behind.
      MetaReplaceAll(block, u"{customspec}\r\n", customLines);
      tool.Copy(std::u16string(source.view()), target, block, false, onlyCustom);
    }
    // This runs once per copy, after all its sources, so the tags it reads from the target are
    // those the Copy requests left there. Only the type of the last source is passed on.
    FinishCopyDates(tool, f, target, has, exif, xmp,
                    VXFileSystem::GetExtFromFileName(sources.back()).CompareNoCase(u".XMP") == 0);
  }
  UpdateTouchedFolderRelations(files);
  return true;
}

// The dates and sizes a copy of this format can hold, after its last source:
// a copy is a new picture of its own size, made now.
void CRKBatchProcessor::FinishCopyDates(VXETWrapper& tool, const SFileRec& f, const std::u16string& target,
                                        const std::function<bool(unsigned)>& has, bool exif, bool xmp,
                                        bool lastFromSidecar) {
  SVXPIMetadataInfo::SOptions format;
  // For a format without known metadata options the copy keeps what the sources gave it.
  if (!m_engine->GetMDOptions(VXFileSystem::GetExtFromFileName(f.OutputPath), format)) return;
  std::u16string lines;
  if (xmp && format.CanWriteXMP()) {
    if (!has(950) && f.FileId) {
      VXMetabase& store = m_engine->Metabase();
      const UINT region = store.GetTagOid(mbslot::Of(VXMBSRegionInfo::kRegionInfoSlot));
      VXMetabase::CTagValues values(&store);
      const std::vector<UINT> tags = {region};
      // The region size is written only if the original has region values in the store. It has to
      // name the copy's size: an original of 4000 by 3000 exported at 800 by 600 gets 800 and 600.
      // A region id of 0 ends the test before the store is asked.
      if (region && store.GetFileValues(f.FileId, values, nullptr, &tags, true) && values.HasTag(region))
        lines += MetaSizeLine(u"-xmp-mwg-rs:RegionAppliedToDimensionsW", f.OutWidth) +
                 MetaSizeLine(u"-xmp-mwg-rs:RegionAppliedToDimensionsH", f.OutHeight);
    }
    // The photoshop date wins if the target has one, else the current time stands. This replaces
    // the CreateDate the Copy request has set.
    lines += u"-xmp:CreateDate<Now\r\n-xmp:CreateDate<xmp-photoshop:DateCreated\r\n";
    lines += MetaSizeLine(u"-XMP-tiff:ImageWidth", f.OutWidth) + MetaSizeLine(u"-XMP-tiff:ImageHeight", f.OutHeight) +
             MetaSizeLine(u"-XMP-exif:ExifImageWidth", f.OutWidth) +
             MetaSizeLine(u"-XMP-exif:ExifImageHeight", f.OutHeight);
  }
  // After a sidecar as last source the EXIF dates and sizes are left alone, even if an earlier
  // source was a picture file.
  if (exif && !lastFromSidecar && format.CanWriteEXIF()) {
    // The later line wins again: DateTimeOriginal keeps its own value, else takes CreateDate, else
    // the current time. A target with only a CreateDate of 2015 ends with 2015 in both, one with
    // neither gets the current time in both.
    lines += u"-exif:CreateDate<Now\r\n-exif:CreateDate<exif:CreateDate\r\n-exif:datetimeoriginal<Now\r\n"
             u"-exif:DateTimeOriginal<exif:CreateDate\r\n-exif:DateTimeOriginal<exif:DateTimeOriginal\r\n";
    lines += MetaSizeLine(u"-ExifImageWidth", f.OutWidth) + MetaSizeLine(u"-ExifImageHeight", f.OutHeight);
  }
  // No request is sent when there is nothing to set.
  if (lines.empty()) return;
  // The target must already be in the form GetSafePathName gives, as the caller passes it. The
  // execute line closes the argument list and so comes last; the first option keeps the tool from
  // leaving a backup file, and -m lets it go on past minor errors.
  tool.Run(u"-overwrite_original_in_place\r\n-m\r\n" + lines + target + u"\r\n-execute9999\r\n");
}
