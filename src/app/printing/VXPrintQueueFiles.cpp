// VXPrintQueue: a job's pages written as image files, one a page, into the
// folder the target names (see VXPrintQueue.h). Names come from variables:
// each expanded name is made a single safe file name, and the folder may
// not climb above the one typed. A page's file is taken by an exclusive
// create, so that no other page or program can take the name between the
// check and the save. Cleaning a folder never touches a root, the home
// folder, its standard folders or a folder of the catalogue, and what it
// removes goes to the trash.
#include <algorithm>
#include <cmath>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/OutputFolders.h"
#include "src/app/printing/VXPERenderContext.h"
#include "src/app/printing/VXPrintPage.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintQueueWorker.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

constexpr int kQueueFilesTrackLevel = 10;
constexpr int kQueueFilesInfoLevel = 5;
// Bounds the search in TakeOutputFile: the plain name and 1000 numbered ones are tried, so the
// 1001st refusal ends the job.
constexpr UINT kQueueFilesMaxCounter = 1000;
// The longest file name the Linux file systems hold, in bytes (NAME_MAX).
constexpr size_t kQueueFilesLongestName = 255;

// Measures only the part after the last separator, and in UTF-8 bytes, because the limit counts
// bytes and not characters: 100 characters of three bytes each make 300 and are too long, while
// 200 plain letters still fit.
bool QueueFilesNameTooLong(const CString& path) {
  const std::u16string_view text = path.view();
  const size_t slash = text.find_last_of(u"\\/");
  const std::u16string_view name = slash == std::u16string_view::npos ? text : text.substr(slash + 1);
  return plat::ToUtf8(name).size() > kQueueFilesLongestName;
}

struct QueueFilesFormat {
  int output;
  const char16_t* extension;
  int code;
};
// Three outputs share the .tif extension and differ only in the code that WritePage hands to the
// image's Save, so an entry is found by its output number and not by its extension.
constexpr QueueFilesFormat kQueueFilesFormats[] = {
    {10, u".jpg", 1}, {100, u".tif", 113}, {110, u".tif", 117}, {120, u".tif", 119}, {200, u".png", 301},
};

const QueueFilesFormat& QueueFilesFormatOf(int output) {
  for (const auto& format : kQueueFilesFormats)
    if (format.output == output) return format;
  // An output number that is not in the table falls back to the first entry, so callers always get
  // a usable extension and code: 150, say, is written as .jpg with code 1.
  return kQueueFilesFormats[0];
}

// A template length in pixels at the resolution, as single floats.
float QueueFilesPixels(float value, int unit, int resolution) {
  const float r = static_cast<float>(resolution);
  switch (unit) {
    case ePrintUnitPixel: return value;
    // For example, 21 cm at 300 pixels an inch gives 21 * 300 / 2.54, about 2480.3; ProcessFile
    // rounds that up to 2481.
    case ePrintUnitCentimetre: return value * r * 100000.0f / 2.54f / 100000.0f;
    case ePrintUnitInch: return value * r;
    case ePrintUnitMillimetre: return value * r * 100000.0f / 25.4f / 100000.0f;
    default: return value;
  }
}

// Takes its argument by value, so the caller's string keeps its form. The closing backslash
// matters twice: TakeOutputFile joins folder and name without adding one, and folder comparisons
// need both sides in the same form.
CString QueueFilesFolderForm(CString folder) {
  VXFileSystem::AppendBackslash(folder);
  return folder;
}

// Ignores case and a missing closing backslash, so "C:\Out" and "c:\out\" count as one folder.
// Relative paths are not resolved here; callers pass full paths.
bool QueueFilesSameFolder(const CString& a, const CString& b) {
  return QueueFilesFolderForm(a).CompareNoCase(QueueFilesFolderForm(b)) == 0;
}

// The display DC the page image draws against, deleted with the scope.
struct QueueFilesDisplay {
  QueueFilesDisplay() { dc.Attach(::CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr)); }
  ~QueueFilesDisplay() { dc.DeleteDC(); }
  CDC dc;
};

}  // namespace

CString CPQDelegate::SafeFileName(const CString& name) {
  std::u16string out(name.GetString());
  // Separators go too, so a variable's value cannot add a folder level to the name: "a/b:c"
  // becomes "a_b_c". After that a dot name is special only when it is the whole name, which is why
  // the next test compares all of it.
  for (char16_t& c : out)
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) c = u'_';
  if (out == u".." || out == u".") out = u"_";
  return CString(out.c_str());
}

// Compares full paths, so that ".." parts are resolved before the test. Typed "C:\Out\{name}" has
// the base "C:\Out\"; an expansion to "C:\Out\..\x" resolves to "C:\x" and is refused, while
// "C:\Out\a\b" passes.
bool CPQDelegate::ExpandedFolderStaysInside(const CString& typed, const CString& expanded) {
  // The part of the typed folder before its first variable is where it must stay.
  std::u16string_view text(typed.GetString());
  const size_t variable = text.find(u'{');
  std::u16string_view fixed = text.substr(0, variable);
  const size_t cut = fixed.rfind(u'\\');
  // The cut goes back to the last backslash before the variable, since a partly typed folder name
  // is no folder yet: "C:\Out\pre{name}" also gives "C:\Out\". Without a variable the whole text
  // is cut this way, which leaves the parent of the last part.
  const CString base = CString(std::u16string(fixed.substr(0, cut == std::u16string_view::npos ? 0 : cut + 1)).c_str());
  const CString full = VXFileSystem::FullPath(expanded);
  // A folder that starts with a variable has no typed part to stay inside, so there is nothing to
  // compare.
  if (base.IsEmpty()) return true;
  CString rest;
  return QueueFilesSameFolder(VXFileSystem::FullPath(base), full) ||
         VXFileSystem::GetRelativePathName(VXFileSystem::FullPath(base), full, rest);
}

bool CPQDelegate::CleanFolder(const CString& folder) {
  CTZLLogfile* log = m_queue->m_log;
  CTZLogfileMethodTracker track(log, kQueueFilesTrackLevel, u"CPQDelegate::CleanFolder", __LINE__, RK_SOURCE_FILE);
  const CString target = QueueFilesFolderForm(VXFileSystem::FullPath(folder));
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  // The refusal is asked for the full path, the same string that is emptied below, so the folder
  // judged and the folder emptied cannot differ. Without the application object the engine is
  // passed as null.
  if (const CString why = RKOutputFolderRefusal(target, app ? app->GetEngine() : nullptr); !why.IsEmpty()) {
    if (log)
      log->AddError(CString(u"PrintQueue: The output folder is not emptied: ") + target + u" (" + why + u")", __LINE__,
                    RK_SOURCE_FILE);
    return false;
  }
  // What stays (a file another program holds open) is logged; the pages are written beside it.
  RKEmptyOutputFolder(target, log);
  return true;
}

// Draws every page of the range into one reused image and has WritePage save it before the next
// page is drawn. False means that setup failed, that FinishRender failed, or that a status other
// than success was set on the way.
bool CPQDelegate::ProcessFile(VXPrintEngine& engine, SPrintJob& job) {
  CTZLLogfile* log = m_queue->m_log;
  CTZLogfileMethodTracker track(log, kQueueFilesTrackLevel, u"CPQDelegate::ProcessFile", __LINE__, RK_SOURCE_FILE);
  VXPERenderContext& target = *job.Target;
  const auto& document = engine.GetTemplate();
  if (!document) return false;
  float width = 0.0f, height = 0.0f;
  document->Props.GetPageSize(width, height);
  const int unit = document->Props.Unit;
  // Rounding up keeps a partly covered last pixel column or row in the image. The scale is applied
  // before the rounding, so the error does not grow with it.
  const int cx = static_cast<int>(std::ceil(QueueFilesPixels(width, unit, target.Resolution.cx) * target.Scale));
  const int cy = static_cast<int>(std::ceil(QueueFilesPixels(height, unit, target.Resolution.cy) * target.Scale));
  VXPIP image;
  if (cx <= 0 || cy <= 0 || !image.Create(cx, cy, 24, RGB(0, 0, 0))) return false;
  // Declared before the page DC, which draws against it, so that it is destroyed after it.
  QueueFilesDisplay display;
  VXPIPDC pageDC(&image, &display.dc, true);
  target.RenderRect = CRect(0, 0, cx, cy);
  // The context's earlier DC is freed here because the pointer is about to be replaced by one to a
  // local object.
  delete target.DC;
  target.DC = &pageDC;
  // The job's target outlives this function but the page DC does not, so the pointer is cleared on
  // every way out. Being declared after the page DC, this runs before that DC is destroyed.
  auto releaseDC = plat::MakeScopeExit([&] { target.DC = nullptr; });
  if (!engine.BeginRender(&target)) return false;
  std::vector<CString> cleaned;
  UINT number = 0;
  // Walks a copy of the page list, whose shared pointers keep the pages alive and the iteration
  // valid whatever rendering does to the engine's own list.
  for (const auto& page : std::vector<std::shared_ptr<VXPrintPage>>(engine.GetPages())) {
    ++number;
    // Pages count from 1. A PageFrom of 0 or 1 skips nothing and a PageTo of 0 sets no end; 2 to 3
    // of five pages renders the second and third and breaks at the fourth.
    if (number < target.PageFrom) continue;
    if (target.PageTo != 0 && number > target.PageTo) break;
    if (log) log->AddFormat(u"PrintQueue: Exporting page %lu.", kQueueFilesInfoLevel, __LINE__, RK_SOURCE_FILE, DWORD(number));
    if (!engine.RenderPage(&target, page)) {
      if (log) log->AddError(u"PrintQueue: Failed to render page.", __LINE__, RK_SOURCE_FILE);
      job.Status = VXPrintQueue::eJobPageRenderFailed;
      break;
    }
    // A cancelled render can leave the page incomplete, so it is dropped before a file is taken
    // for it.
    if (target.Aborted) break;
    pageDC.Update();
    if (!WritePage(engine, job, image, cleaned) || target.Aborted) break;
  }
  // Reached after every break as well, so a successful BeginRender is always paired with
  // FinishRender.
  const bool finished = engine.FinishRender(&target);
  return finished && job.Status == VXPrintQueue::eJobSucceeded;
}

// The order matters: folder, then file name, then image changes, then the save. A page that gets
// no folder or file costs no image work, and the name is already reserved when the save starts.
bool CPQDelegate::WritePage(VXPrintEngine& engine, SPrintJob& job, VXPIP& image, std::vector<CString>& cleaned) {
  CTZLLogfile* log = m_queue->m_log;
  VXPERenderContext& target = *job.Target;
  CString folder, path;
  if (!PrepareOutputFolder(engine, job, folder, cleaned) || !TakeOutputFile(engine, job, folder, path)) return false;
  ApplyImageOptions(target, image);
  // The same lookup as in TakeOutputFile, so the format saved agrees with the extension the file
  // was given.
  const QueueFilesFormat& format = QueueFilesFormatOf(target.OutputFormat);
  image.SetJPEGParams(static_cast<short>(target.Quality), 0.1, false, false);
  image.SetJPEGChromaSubsampling(1, 1, 1, 1, 1, 1);
  if (!image.Save(path, static_cast<VXPIP::EFormat>(format.code), false, 75, 0.1, true)) {
    if (log) {
      CString text;
      text.Format(u"PrintQueue: Failed to save output file. %ld '%s'", LONG(image.GetLastError()),
                  image.GetLastErrorMessage().GetString());
      log->AddError(text, __LINE__, RK_SOURCE_FILE);
    }
    // Without this a failed page would leave an empty file behind, and a later run would have to
    // number around it.
    VXFileSystem::DeleteFileW(path, false);  // the name taken for it, still empty
    job.Status = VXPrintQueue::eJobSaveFailed;
    job.StatusText = image.GetLastErrorMessage();
    return false;
  }
  // Progress for image files is posted here, after the save, because OnRenderPage posts for
  // printers only. The page has been rendered by now, so no 1 is added to the count as it is
  // there.
  const UINT current = static_cast<UINT>(target.PagesRendered);
  m_queue->m_currentPage = current;
  auto record = std::make_unique<SPrintQueueMsg>();
  record->JobId = job.Id;
  record->Value1 = current;
  record->Value2 = static_cast<UINT>(engine.GetPages().size());
  m_queue->PostStatus(VXPrintQueue::eEventPage, std::move(record));
  return true;
}

// Runs for every page, since the variables may expand to a different folder each time. The order
// is expand, check, create, then empty if the target asks for it.
bool CPQDelegate::PrepareOutputFolder(VXPrintEngine& engine, SPrintJob& job, CString& folder,
                                      std::vector<CString>& cleaned) {
  CTZLLogfile* log = m_queue->m_log;
  VXPERenderContext& target = *job.Target;
  if (!engine.ExpandVariables(target.OutputFolder, folder, false, false)) return false;
  if (log) log->AddFormat(u"PrintQueue: Output folder: '%s'", kQueueFilesInfoLevel, __LINE__, RK_SOURCE_FILE, folder.GetString());
  // Emptiness is tested on the expanded text, before FullPath turns it into some full path and
  // hides that nothing was named.
  const bool inside = !folder.IsEmpty() && ExpandedFolderStaysInside(target.OutputFolder, folder);
  folder = QueueFilesFolderForm(VXFileSystem::FullPath(folder));
  if (!inside || !VXFileSystem::CreateDirectoryW(folder)) {
    if (log) log->AddError(u"PrintQueue: Failed to create or access output folder.", __LINE__, RK_SOURCE_FILE);
    job.Status = VXPrintQueue::eJobOutputFolderFailed;
    job.StatusText = folder;
    return false;
  }
  if (!target.EmptyOutputFolder) return true;
  // Each folder is emptied at most once a job; otherwise the second page would remove the file the
  // first one had just written there.
  if (std::any_of(cleaned.begin(), cleaned.end(), [&](const CString& done) { return QueueFilesSameFolder(done, folder); }))
    return true;
  cleaned.push_back(folder);
  if (CleanFolder(folder)) return true;
  // A folder that may not be emptied ends the job: its pages would mix with what is there.
  job.Status = VXPrintQueue::eJobOutputFolderFailed;
  job.StatusText = folder;
  return false;
}

// Expects the folder with its closing backslash. On success an empty file exists under the
// returned path, and the caller must either write it or delete it.
bool CPQDelegate::TakeOutputFile(VXPrintEngine& engine, SPrintJob& job, const CString& folder, CString& path) {
  CTZLLogfile* log = m_queue->m_log;
  VXPERenderContext& target = *job.Target;
  CString name;
  if (!engine.ExpandVariables(target.FileName, name, false, false)) return false;
  name = SafeFileName(name);
  path = folder + name;
  target.OutputPath = path;
  const CString extension = QueueFilesFormatOf(target.OutputFormat).extension;
  // The output format decides the extension: a name expanded to "scan.tif" with a JPEG output
  // becomes "scan.jpg".
  if (!VXFileSystem::GetExtFromFileName(name).IsEmpty()) VXFileSystem::RemoveExtension(path);
  path += extension;
  const CString shared = path;
  bool fromShared = false;
  for (UINT counter = 1;; ++counter) {
    // CREATE_NEW tests and takes the name in one step, failing if it exists. The handle is closed
    // at once because the file's presence is enough to hold the name until the image is saved.
    const HANDLE file = ::CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
      break;
    }
    const DWORD error = ::GetLastError();
    // Only these errors are read as a name in use and lead to another try; others, such as a
    // missing path, would fail for each name alike. A folder that denies all writing therefore
    // ends at the counter limit with eJobNoUniqueName.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
      if (log) log->AddError(u"PrintQueue: Failed to create output file.", __LINE__, RK_SOURCE_FILE);
      job.Status = VXPrintQueue::eJobOutputFileFailed;
      job.StatusText = path;
      return false;
    }
    if (counter > kQueueFilesMaxCounter) {
      if (log) log->AddError(u"PrintQueue: Failed to create unique file name.", __LINE__, RK_SOURCE_FILE);
      job.Status = VXPrintQueue::eJobNoUniqueName;
      job.StatusText = path;
      return false;
    }
    CString suffix;
    suffix.Format(u"-%lu", DWORD(counter));
    // Each try adds its number to the last one's ("p-1", "p-1-2" ...); a few
    // dozen pages in, that passes the longest name a folder can hold, and
    // from there the numbers go on the shared name alone ("p-81").
    CString next = fromShared ? shared : path;
    // The extension was appended above, so the last dot belongs to the file name and the number
    // lands before it: "p.jpg" becomes "p-1.jpg", not "p.jpg-1".
    next.Insert(next.ReverseFind(u'.'), suffix);
    if (!fromShared && QueueFilesNameTooLong(next)) {
      fromShared = true;
      next = shared;
      next.Insert(next.ReverseFind(u'.'), suffix);
    }
    path = next;
  }
  if (log) log->AddFormat(u"PrintQueue: Output file name: '%s'.", kQueueFilesInfoLevel, __LINE__, RK_SOURCE_FILE, path.GetString());
  return true;
}

// Changes the page's pixels in place, tone first, then sharpening, then the colour profile. A
// setting of 0 skips its step.
void CPQDelegate::ApplyImageOptions(const VXPERenderContext& target, VXPIP& image) {
  // Values outside the range are pulled to its ends, so 150 acts as 100 and -130 as -100; this
  // also keeps the cast to short from overflowing.
  auto clamp = [](int value) { return static_cast<short>(std::clamp(value, -100, 100)); };
  if (target.Brightness) image.AdjustBrightness(clamp(target.Brightness));
  if (target.Contrast) image.AdjustContrast(clamp(target.Contrast));
  if (target.Saturation) image.AdjustHSV(0, clamp(target.Saturation), 0);
  struct Sharpening {
    int level;
    double radius;
    unsigned char amount, threshold;
  };
  constexpr Sharpening kSharpening[] = {{10, 0.5, 100, 5}, {20, 1.0, 100, 4}, {30, 1.0, 200, 5}, {40, 2.0, 200, 5}};
  // Levels match exactly: 20 sharpens with radius 1.0 and amount 100, while 0 or 25 matches no row
  // and leaves the image as it is.
  for (const auto& s : kSharpening)
    if (s.level == target.Sharpen) image.UnsharpMask(s.radius, s.amount, s.threshold, false);
  VXBlob profile;
  switch (target.ColorProfile) {
    case VXPERenderContext::eProfileProgramRGB: profile = VXPIP::GetsRGBProfile(); break;
    case VXPERenderContext::eProfileProPhotoRGB: profile = VXPIP::GetProPhotoProfile(); break;
    case VXPERenderContext::eProfileAdobeRGB: profile = VXPIP::GetAdobeRGBProfile(); break;
    case VXPERenderContext::eProfileCustom:
      if (!target.CustomProfile.IsEmpty()) VXPIP::LoadICCProfile(target.CustomProfile.GetString(), profile);
      break;
    default: break;
  }
  // The profile stays empty when none is chosen or no custom path is set, and the image is then
  // saved unconverted.
  if (profile.Size() > 0)
    image.ApplyICCProfile(profile, static_cast<VXPIP::EProfileIntentType>(target.RenderIntent), true, false);
}
