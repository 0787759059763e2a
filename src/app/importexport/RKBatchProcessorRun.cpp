// The batch processor's run: targets named from templates, collisions
// settled, each file loaded, resized, drawn and saved; the clean-folder step
// with its refusals.
#include <cmath>
#include <map>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/query/RKVarParser.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "imaging/VXPIP.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/OutputFolders.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/importexport/RKBatchProcessor.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"

namespace {

void BatchRunWarn(const CString& text, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddWarning(text.GetString(), 1, line, RK_SOURCE_FILE);
}

// Stand-ins for the template's own path characters while variables are
// expanded: what is left of the real characters afterwards came from values.
constexpr char16_t kBatchRunMaskBase = 0xE100;
constexpr std::u16string_view kBatchRunPathChars = u"\\/:*?\"<>|";
// Inside a variable's braces ':' and '"' belong to its syntax.
constexpr std::u16string_view kBatchRunSyntaxChars = u":\"";

CString BatchRunMaskLiterals(const CString& text) {
  CString out;
  int depth = 0;
  const std::u16string_view chars = text.view();
  for (size_t i = 0; i < chars.size(); ++i) {
    const char16_t c = chars[i];
    if (c == u'^' && i + 1 < chars.size()) {
      out.AppendChar(c);
      out.AppendChar(chars[++i]);
      continue;
    }
    if (c == u'{') ++depth;
    if (c == u'}' && depth > 0) --depth;
    const size_t at = kBatchRunPathChars.find(c);
    const bool syntax = depth > 0 && kBatchRunSyntaxChars.find(c) != std::u16string_view::npos;
    out.AppendChar(at != std::u16string_view::npos && !syntax ? static_cast<char16_t>(kBatchRunMaskBase + at) : c);
  }
  return out;
}

CString BatchRunUnmask(const CString& text) {
  CString out;
  for (char16_t c : text.view()) {
    if (c < 32 || kBatchRunPathChars.find(c) != std::u16string_view::npos)
      out.AppendChar(u'_');
    else if (c >= kBatchRunMaskBase && c < kBatchRunMaskBase + kBatchRunPathChars.size())
      out.AppendChar(kBatchRunPathChars[c - kBatchRunMaskBase]);
    else
      out.AppendChar(c);
  }
  return out;
}

bool BatchRunHasDotDot(const CString& folder) {
  std::u16string_view rest = folder.view();
  while (!rest.empty()) {
    const size_t cut = rest.find(u'\\');
    if (rest.substr(0, cut) == u"..") return true;
    if (cut == std::u16string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return false;
}

// Paths as the file layer compares them: the absolute form, without a
// closing backslash, ignoring case.
CString BatchRunPathKey(const CString& path) {
  CString key = VXFileSystem::FullPath(path);
  VXFileSystem::RemoveBackslash(key);
  key.MakeUpper();
  return key;
}

CString BatchRunFolderOf(const CString& path) { return VXFileSystem::GetPathFromFileName(path); }

// name-n.ext for the first n whose file does not exist and is no source.
CString BatchRunMakeUnique(const CString& path, const std::set<CString>& sourceKeys) {
  CString drive, dir, name, ext;
  VXFileSystem::FileSplit(path, &drive, &dir, &name, &ext);
  for (int n = 1;; ++n) {
    CString candidate;
    candidate.Format(u"%s%s%s-%d%s", drive.GetString(), dir.GetString(), name.GetString(), n, ext.GetString());
    if (!VXFileSystem::FileExistsStatic(candidate) && !sourceKeys.count(BatchRunPathKey(candidate))) return candidate;
  }
}

// "%0*ld": the counter with at least that many digits, zeros in front.
CString BatchRunSequence(long value, int digits) {
  CString text;
  text.Format(u"%d", static_cast<int>(value < 0 ? -value : value));
  while (text.GetLength() < digits) text = u"0" + text;
  return value < 0 ? u"-" + text : text;
}

// The info popup whose check box stops the clean-folder warning.
constexpr const char16_t* kBatchRunCleanFolderPopup = u"importexport.batch.cleanfolder";

CMainFrame* BatchRunFrame() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// Engine options of loading: cache images made when missing (0), the load
// request's low-resolution flag and its two size hints.
constexpr int kBatchRunOptCacheMode = 600;
constexpr int kBatchRunOptLoadLowRes = 640, kBatchRunOptHintWidth = 800, kBatchRunOptHintHeight = 810;
// Relation verbs of the file that stands in for a master when exporting.
constexpr UINT kBatchRunVerbPreferred = 16, kBatchRunVerbCache = 8, kBatchRunVerbStandIn = 1;
// A format record whose files carry no real transparency.
constexpr DWORD kBatchRunFormatNoAlpha = 0x1000;

int BatchRunOption(CRKEngine5* engine, int id, int fallback) {
  const VXProperty* option = engine ? engine->VXPGetProperty(id) : nullptr;
  return option && !option->IsNull() ? static_cast<int>(option->GetInt()) : fallback;
}

int BatchRunRound(double v) { return static_cast<int>(std::lround(v)); }

// As the Windows MulDiv: a * b / c rounded to the nearest integer.
int BatchRunMulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  return BatchRunRound(static_cast<double>(a) * b / c);
}

}  // namespace

// ---- templates

CString CRKBatchProcessor::ExpandPathTemplate(const CString& text, const CString& sourcePath,
                                              const CString& sequence) const {
  std::map<CString, CString> keys;
  VXStringHelper::TokenizeFileName(sourcePath, keys, true);
  keys[u"{seq}"] = sequence;
  CString replaced = text;
  // The template's own characters, the tokens' values included, are kept;
  // only what the variables add is made harmless.
  replaced = BatchRunMaskLiterals(replaced);
  for (const auto& [key, value] : keys) replaced.Replace(key, BatchRunMaskLiterals(value));
  CString out;
  if (!m_varContext || !m_varContext->m_parser || !m_varContext->m_parser->Parse(replaced, out, true, false, false))
    out = replaced;
  return BatchRunUnmask(out);
}

// ---- the clean-folder step

CString CRKBatchProcessor::CleanFolderRefusal(const CString& folder, const std::vector<SFileRec>& files) const {
  std::vector<CString> sources;
  for (const SFileRec& f : files) sources.push_back(f.SourcePath);
  return RKOutputFolderRefusal(folder, m_engine, sources);
}

void CRKBatchProcessor::RefuseCleanFolder(const CString& folder, const CString& why) const {
  BatchRunWarn(u"The export stops: the folder " + folder + u" is not emptied, as " + why, __LINE__);
  if (!m_interactive) return;
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", ShownPath(folder));
  params.SetParam(u"{1}", why);
  CMainFrame* frame = BatchRunFrame();
  CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_IMPEXP_BATCH_EXPORT_CLEANFOLDERREFUSED",
                                            frame ? static_cast<CWnd*>(frame) : m_parent, CRKResManager::kButtonOK,
                                            &params);
}

// Asked once a run while its info popup is on; false when the user cancels.
bool CRKBatchProcessor::ConfirmCleanFolder() const {
  CMainFrame* frame = BatchRunFrame();
  if (!m_interactive || !frame || !frame->IsInfoPopupEnabled(kBatchRunCleanFolderPopup)) return true;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  const int answer = CRKResManager::Instance()->ShowTaskDialog(
      u"VXR_MSG_IMPEXP_BATCH_EXPORT_CLEANFOLDERWARNING", frame, CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
      &params);
  if (answer == IDCANCEL) return false;
  if (params.m_nVerificationState == 1) frame->DisableInfoPopup(kBatchRunCleanFolderPopup);
  return true;
}

bool CRKBatchProcessor::CleanFolder(const CString& folder) {
  const bool all = RKEmptyOutputFolder(folder, COrvidaApp::CurrentLog());
  if (!all) BatchRunWarn(u"Not everything in the export folder could be moved to the trash: " + folder, __LINE__);
  return all;
}

// ---- the run

int CRKBatchProcessor::Process(std::vector<SFileRec>& files, const SData& data, int& counter, CWnd* parent,
                               Callback callback, UINT user) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CRKBatchProcessor::Process", __LINE__,
                                  RK_SOURCE_FILE);
  m_parent = parent;
  m_cleanedFolders.clear();
  bool cancelled = false, stopped = false, seqSeen = false;
  const auto notify = [&](int kind, SFileRec* file, UINT percent) {
    if (!callback) return true;
    SCallbackData cd;
    cd.Kind = kind;
    cd.User = user;
    cd.File = file;
    cd.Percent = percent;
    return callback(&cd);
  };
  try {
    if ((data.Flags & SData::CleanFolder) && !ConfirmCleanFolder()) return eResultCancelled;
    std::unique_ptr<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler> hold;
    if (m_engine) hold = std::make_unique<CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler>(&m_engine->UpdateQueue(), true, true);

    const bool keepFolder = (data.Flags & SData::KeepFolder) != 0, keepName = (data.Flags & SData::KeepName) != 0;
    if (!keepFolder && data.FolderTemplate.Find(u"{seq}") >= 0) seqSeen = true;
    if (!keepName && data.NameTemplate.Find(u"{seq}") >= 0) seqSeen = true;
    const int digits = data.ClampedSequenceDigits();
    std::set<CString> sourceKeys;
    for (const SFileRec& f : files) sourceKeys.insert(BatchRunPathKey(f.SourcePath));
    const auto folderFor = [&](const SFileRec& f, long seq) {
      if (keepFolder) return BatchRunFolderOf(f.SourcePath);
      m_varContext->SetFile(f.FileId, true);
      return ExpandPathTemplate(data.FolderTemplate, f.SourcePath, BatchRunSequence(seq, digits));
    };

    counter = data.SequenceStart;
    // The folders a clean run would empty are checked before anything is written.
    if (data.Flags & SData::CleanFolder) {
      long seq = counter;
      for (const SFileRec& f : files) {
        CString folder = folderFor(f, seq++);
        if (folder.IsEmpty()) continue;
        if (const CString why = CleanFolderRefusal(folder, files); !why.IsEmpty()) {
          RefuseCleanFolder(folder, why);
          notify(eNotifyStart, nullptr, 0);
          notify(eNotifyEnd, nullptr, 0);
          return eResultStopped;
        }
      }
    }

    if (!notify(eNotifyStart, nullptr, 0)) cancelled = true;
    if (!cancelled && (data.CanvasFlags & SData::CanvasOn) && data.CanvasMode == 1) {
      ForgetCanvas();
      VXPIP none;
      m_canvas = std::make_unique<VXPIP>();
      if (!CreateCanvas(data, *m_canvas, none)) {
        m_canvas.reset();
        return eResultFailed;
      }
    }
    if (!cancelled)
      for (SFileRec& f : files) OnPrepareFile(f);

    std::set<CString> written;
    for (size_t i = 0; i < files.size() && !cancelled && !stopped; ++i) {
      SFileRec& f = files[i];
      m_varContext->SetFile(f.FileId, true);
      CString folder = folderFor(f, counter);
      if (folder.IsEmpty() || BatchRunHasDotDot(folder))
        f.Status = eStatusNoFolder;
      else
        VXFileSystem::AppendBackslash(folder);
      CString name;
      if (f.Status == 0) {
        if (keepName) {
          name = VXFileSystem::GetNameExtFromFileName(f.SourcePath);
        } else {
          name = ExpandPathTemplate(data.NameTemplate, f.SourcePath, BatchRunSequence(counter, digits));
        }
        const int dot = name.ReverseFind(u'.');
        if ((dot < 0 ? name : name.Left(dot)).IsEmpty()) f.Status = eStatusNoName;
      }
      if (f.Status == 0) {
        if (!VXFileSystem::DirectoryExistsStatic(folder) && !VXFileSystem::CreateDirectoryW(folder)) {
          f.Status = eStatusFolderFailed;
          if (data.Flags & SData::StopOnError) stopped = true;
        } else if ((data.Flags & SData::CleanFolder) && !m_cleanedFolders.count(BatchRunPathKey(folder))) {
          // A template that reached another folder than the check before the run did.
          if (const CString why = CleanFolderRefusal(folder, files); !why.IsEmpty()) {
            RefuseCleanFolder(folder, why);
            stopped = true;
            break;
          }
          CleanFolder(folder);
          m_cleanedFolders.insert(BatchRunPathKey(folder));
        }
      }
      CString ext;
      VXPIP::GetExtensionForFormat(static_cast<VXPIP::EFormat>(data.Format), ext);
      const int dot = name.ReverseFind(u'.');
      if (dot >= 0) name = name.Left(dot);
      f.OutputPath = folder + name + ext;

      if (f.Status == 0) {
        const CString key = BatchRunPathKey(f.OutputPath);
        if (written.count(key) || sourceKeys.count(key)) {
          f.OutputPath = BatchRunMakeUnique(f.OutputPath, sourceKeys);
        } else if (VXFileSystem::FileExistsStatic(f.OutputPath)) {
          switch (data.DuplicateMode) {
            case 0:
              f.OutputPath = BatchRunMakeUnique(f.OutputPath, sourceKeys);
              break;
            case 1:
              if (!(callback && m_interactive && notify(eNotifyExists, &f, 0))) f.Status = eStatusSkipped;
              break;
            case 2:
              break;
            default:
              f.Status = eStatusSkipped;
              break;
          }
        }
      }
      if (f.Status == 0) {
        if (ProcessFile(f, data))
          ++counter;
        else if (data.Flags & SData::StopOnError)
          stopped = true;
      }
      if (callback && !notify(eNotifyProgress, &f, static_cast<UINT>(i * 100 / files.size()))) cancelled = true;
      if (IsWrittenStatus(f.Status)) written.insert(BatchRunPathKey(f.OutputPath));
    }

    if (cancelled) notify(eNotifyCancelling, nullptr, 100);
    AddToDatabase(files, data, callback, user);
    if (!(data.MetadataFlags & SData::SkipMetadata)) ProcessMetadata(files, data, callback, user);
  } catch (const CRKException& e) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return eResultFailed;
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return eResultFailed;
  }
  notify(cancelled ? eNotifyCancelled : eNotifyEnd, nullptr, 0);
  if (!seqSeen) counter = data.SequenceStart;
  return stopped ? eResultStopped : cancelled ? eResultCancelled : eResultDone;
}

// ---- one file

bool CRKBatchProcessor::LoadFile(VXPIP& image, const SData& data, const CString& path, UINT fileId,
                                 bool originalOnly) {
  image.SetLogFile(COrvidaApp::CurrentLog());
  const bool open = m_engine && m_engine->IsOpen();
  if (!originalOnly && open && (data.Flags & SData::UseCacheImage)) {
    const UINT id = fileId ? fileId : m_engine->GetFile(path, 0);
    if (CRKCacheManager* cache = m_engine->CacheManager(); cache && id) {
      UINT verb = 0;
      for (const UINT candidate : {kBatchRunVerbPreferred, kBatchRunVerbCache, kBatchRunVerbStandIn}) {
        if (candidate == kBatchRunVerbPreferred && !(data.Flags & SData::PreferVerb16)) continue;
        if (cache->CheckCacheImage(id, candidate, false) != CRKCacheManager::eCacheImageMissing) {
          verb = candidate;
          break;
        }
      }
      const DWORD flags =
          BatchRunOption(m_engine, kBatchRunOptCacheMode, 0) == 0 ? DWORD(CRKCacheManager::eFlagCreateTemporary) : 0;
      return cache->GetCacheImage(id, &image, flags, nullptr, CSize(0, 0), nullptr, 0, verb, nullptr) &&
             image.HasImage();
    }
  }
  VXPlugInManager* plugIns = m_engine ? m_engine->PlugInManager() : nullptr;
  if (!plugIns) return image.Load(path, 0) && image.HasImage();
  VXPIFileFormat* plugIn = plugIns->GetPlugInForExtension(VXFileSystem::GetExtFromFileName(path));
  if (!plugIn) return false;
  // The whole picture: without a box the hints only steer a decoder's choices.
  VXPIFileFormat::SLoadInfo request;
  request.BoxWidth = request.BoxHeight = 0;
  request.LowRes = BatchRunOption(m_engine, kBatchRunOptLoadLowRes, 1) != 0;
  request.HintWidth = BatchRunOption(m_engine, kBatchRunOptHintWidth, 400);
  request.HintHeight = BatchRunOption(m_engine, kBatchRunOptHintHeight, 400);
  request.Switch1 = 0;
  return plugIn->LoadFile(path, &image, &request, false) && image.HasImage();
}

// The file standing in for the source by the options' verbs, when the
// catalogue knows where it is.
bool CRKBatchProcessor::LoadStandIn(VXPIP& image, const SData& data, const SFileRec& file, CString& loadedPath) {
  if (!m_engine || !m_engine->IsOpen() || !file.FileId) return false;
  CRKRelationManager& relations = m_engine->RelationManager();
  UINT related = 0;
  if (data.Flags & SData::PreferVerb16) related = relations.GetVerbFile(file.FileId, EVerb(kBatchRunVerbPreferred));
  if (!related)
    related = relations.GetVerbFile(
        file.FileId, EVerb((data.Flags & SData::UseCacheImage) ? kBatchRunVerbCache : kBatchRunVerbStandIn));
  CRKURI uri;
  if (!related || m_engine->Catalog().GetFileURI(related, uri) != 10001u) return false;
  const CString path(uri.WindowsPath().c_str());
  if (path.IsEmpty() || !LoadFile(image, data, path, related, false)) return false;
  loadedPath = path;
  return true;
}

bool CRKBatchProcessor::ProcessFile(SFileRec& file, const SData& data) {
  VXPIP image;
  CString loadedPath = file.SourcePath;
  if (!LoadStandIn(image, data, file, loadedPath) && !LoadFile(image, data, file.SourcePath, file.FileId, false)) {
    file.Status = eStatusLoadFailed;
    file.Error = image.GetLastErrorMessage();
    if (file.Error.IsEmpty()) file.Error = u"No file format loads the picture " + ShownPath(file.SourcePath);
    return false;
  }
  // Transparency goes along unless the loaded file's format has none of its own.
  m_keepAlpha = true;
  VXPIConfigFormatList::const_iterator format;
  if (VXPlugInManager* plugIns = m_engine ? m_engine->PlugInManager() : nullptr;
      plugIns && plugIns->GetFormatForExtension(VXFileSystem::GetExtFromFileName(loadedPath), format))
    m_keepAlpha = !(format->Flags & kBatchRunFormatNoAlpha);
  if (image.Width() > kMaxSide || image.Height() > kMaxSide) {
    file.Status = eStatusSizeLimit;
    return false;
  }
  if (image.BPP() < 24) image.IncreaseBPP(24);
  const int loadedDepth = image.BPP();
  CString description;
  image.GetImageDescription(description);
  const bool separated = description.Find(u"Color separated") >= 0 || description.Find(u"Colorspace: CMYK") >= 0;
  if (!OnFileLoaded(file, image)) return false;
  if (data.ResizeMode != 0 && !Resize(file, data, image)) return false;
  if (!data.Effects.Effects().empty()) data.Effects.Apply(&image);
  image.RemoveMetaData();
  const auto dropPrecision = [&image] {
    if (image.BPP() > 24) image.Remove16BitPrecision();
  };
  if (data.MetadataFlags & SData::BurnAnnotations) {
    dropPrecision();
    ProcessAnnotations(file.FileId, data, image);
  }
  if (data.BorderFlags != 0 && !(data.BorderFlags & SData::BorderAroundCanvas)) {
    dropPrecision();
    SPlacedRect whole{0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())};
    DrawBorder(data, image, whole);
  }
  if (data.Rotation != 0) {
    dropPrecision();
    image.Rotate(data.Rotation, false);
  }
  if (data.ResizeFlags & SData::Sharpen) {
    if (data.ResizeFlags & SData::SharpenLightness) dropPrecision();
    image.UnsharpMask(data.SharpenRadius, data.SharpenAmount, data.SharpenThreshold,
                      (data.ResizeFlags & SData::SharpenLightness) != 0);
  }
  SPlacedRect placed{0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())};
  if (data.CanvasFlags & SData::CanvasOn) {
    if (!PlaceOnCanvas(data, image, placed)) {
      file.Status = eStatusSizeLimit;
      return false;
    }
  }
  if (data.BorderFlags != 0 && (data.BorderFlags & SData::BorderAroundCanvas)) {
    SPlacedRect whole{0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())};
    DrawBorder(data, image, whole);
  }
  DrawImageOverlays(data, image, placed, false);
  DrawTextOverlays(data, image, placed);
  if (data.Flags & SData::ConvertProfile) {
    if (data.Profile == 1)
      image.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true);
    else if (data.Profile == 2)
      image.ApplyICCProfile(VXPIP::GetAdobeRGBProfile(), VXPIP::eProfileIntentPerceptual, true, true);
  }
  image.EnableICCProfileSave((data.Flags & SData::EmbedProfile) != 0);
  if (!OnBeforeSave(file, image)) return false;
  const double perInch = data.ResolutionPerCm == 1 ? data.Resolution * 2.54 : data.Resolution;
  const WORD ppi = static_cast<WORD>(std::clamp(perInch, 0.0, 65535.0));
  image.SetPhysicalPixelsPerInch(ppi, ppi);
  if (data.Format == VXPIP::eFormatGIF || data.Format == VXPIP::eFormatGIFInterlaced) {
    image.MatchStandardPalette(8, false);
    image.EnableICCProfileSave(false);
  }
  if (data.Quality > 70) image.SetJPEGChromaSubsampling(1, 1, 1, 1, 1, 1);
  const bool saved = SaveOverTarget(file, data, image);
  if (saved) {
    file.OutWidth = image.Width();
    file.OutHeight = image.Height();
    int format = 0;
    ULONG w = 0, h = 0, pages = 0;
    BYTE savedDepth = 0;
    const bool known = image.GetImageFileInfo(file.OutputPath.GetString(), 0, format, w, h, savedDepth, pages, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
    // 16 bits a channel (more than 32 a pixel) that the file no longer
    // holds, or gained: a different alpha or grey layout is no depth change.
    file.Status = known && (savedDepth > 32) != (loadedDepth > 32) ? eStatusWrittenDepth
                  : separated                        ? eStatusWrittenSeparated
                                                     : eStatusWritten;
  }
  OnFileDone(file);
  return saved;
}

// The image layer writes beside the target and renames only a whole file
// over it, so a failed save leaves the old file as it was.
bool CRKBatchProcessor::SaveOverTarget(SFileRec& file, const SData& data, VXPIP& image) {
  if (image.Save(file.OutputPath, static_cast<VXPIP::EFormat>(data.Format), false, data.Quality, 0.1, true))
    return true;
  file.Status = eStatusSaveFailed;
  file.Error = image.GetLastErrorMessage();
  if (file.Error.IsEmpty()) file.Error = u"The picture could not be saved to " + file.OutputPath;
  return false;
}

// ---- resizing

bool CRKBatchProcessor::Resize(SFileRec& file, const SData& data, VXPIP& image) {
  const int W = image.Width(), H = image.Height();
  const int tw = std::max(1, static_cast<int>(ToPixels(data, data.Width)));
  const int th = std::max(1, static_cast<int>(ToPixels(data, data.Height)));
  const bool grow = (data.ResizeFlags & SData::AllowGrow) != 0;
  const auto tooLarge = [&](double w, double h) {
    if (w <= kMaxSide && h <= kMaxSide) return false;
    file.Status = eStatusSizeLimit;
    return true;
  };
  // Into the box, keeping proportions; the box itself means no change.
  const auto toBox = [&](int w, int h) {
    if (tooLarge(w, h)) return false;
    if (w == W && h == H) return true;
    const double scale = std::min(static_cast<double>(w) / std::max(1, W), static_cast<double>(h) / std::max(1, H));
    const int nw = std::max(1, BatchRunRound(W * scale)), nh = std::max(1, BatchRunRound(H * scale));
    if (nw == W && nh == H) return true;
    return image.Resize(nw, nh, VXPIP::eResampleFinest, m_keepAlpha);
  };
  const bool fits = tw >= W && th >= H;
  switch (data.ResizeMode) {
    case 10: {
      if (data.Width == 100) return true;
      if (tooLarge(W * data.Width / 100.0, H * data.Height / 100.0)) return false;
      return image.Resize(static_cast<double>(data.Width), VXPIP::eResampleFinest, m_keepAlpha);
    }
    case 20:
      if (grow) return toBox(tw, th);
      if (fits) return true;
      return toBox(std::min(W, tw), std::min(H, th));
    case 30:
      if (!grow && fits) return true;
      if (W > H) return toBox(grow ? tw : std::min(tw, W), grow ? th : std::min(th, H));
      return toBox(grow ? th : std::min(th, W), grow ? tw : std::min(tw, H));
    case 40:
    case 50: {
      if (!grow && fits) return true;
      const bool widthGets = data.ResizeMode == 40 ? W > H : W < H;
      if (widthGets) {
        const int n = grow ? tw : std::min(tw, W);
        return toBox(n, grow ? BatchRunRound(static_cast<double>(n) * H / std::max(1, W)) : H);
      }
      const int n = grow ? tw : std::min(tw, H);
      return toBox(grow ? BatchRunRound(static_cast<double>(n) * W / std::max(1, H)) : W, n);
    }
    case 60:
    case 70:
    case 71:
    case 72:
    case 73:
    case 74:
    case 75:
    case 76:
    case 77: {
      int bw = tw, bh = th;
      if ((data.ResizeFlags & SData::MatchOrientation) && ((bw > bh && W < H) || (bw < bh && W > H))) std::swap(bw, bh);
      double nw = bw, nh = static_cast<double>(bw) / std::max(1, W) * H;
      if (nh < bh) {
        nh = bh;
        nw = static_cast<double>(bh) / std::max(1, H) * W;
      }
      if (tooLarge(nw, nh)) return false;
      const int rw = static_cast<int>(nw + 0.5), rh = static_cast<int>(nh + 0.5);
      if ((rw != W || rh != H) && !image.Resize(rw, rh, VXPIP::eResampleFinest, m_keepAlpha)) {
        file.Status = eStatusSizeLimit;
        return false;
      }
      const int dx = bw - rw, dy = bh - rh;
      int x = 0, y = 0;
      switch (data.ResizeMode) {
        case 60: x = dx / 2; y = dy / 2; break;
        case 71: x = dx / 2; break;
        case 72: x = dx; break;
        case 73: y = dy; break;
        case 74: x = dx / 2; y = dy; break;
        case 75: x = dx; y = dy; break;
        case 76: y = dy / 2; break;
        case 77: x = dx; y = dy / 2; break;
        default: break;
      }
      if (rw <= bw && rh <= bh) return true;
      const int cw = std::max(0, std::min(bw, rw + x)), ch = std::max(0, std::min(bh, rh + y));
      image.SetOpRect(CRect(-x, -y, -x + cw, -y + ch), 0);
      const bool cropped = image.Crop();
      image.ClearOpRect();
      if (!cropped) file.Status = eStatusSizeLimit;
      return cropped;
    }
    case 200: {
      const long long P = static_cast<long long>(data.Width * 1000000.0);
      long long w = W, h = H;
      const auto area = [&] { return w * h; };
      const auto step = [&](int by) {
        if (BatchRunMulDiv(H, static_cast<int>(w), W) < h) {
          w += by;
          h = BatchRunMulDiv(H, static_cast<int>(w), W);
        } else {
          h += by;
          w = BatchRunMulDiv(W, static_cast<int>(h), H);
        }
      };
      if (P == area() || W <= 0 || H <= 0) return true;
      if (P > area()) {
        if (!grow) return true;
        while (area() < P && w <= kMaxSide && h <= kMaxSide) step(10);
        while (area() > P) step(-1);
      } else {
        while (area() > P && w > 10 && h > 10) step(-10);
        while (area() < P) step(1);
      }
      return toBox(static_cast<int>(w), static_cast<int>(h));
    }
    default:
      return true;
  }
}
