// VXFileWndInfoTip: the info tip template set (see VXFileWndInfoTip.h).
#include "src/app/filewnd/VXFileWndInfoTip.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/core/RKURI.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKVarParser.h"
#include "gui/RKPaintManager.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/WinUser.h"
#include "win32/ScopeExit.h"

namespace {

// Turns a stored set of templates into the XAML page of a file's info tip. The set is loaded on
// the first build: from the settings store, else from a presets file, else from two built-in
// lines, and the last two are written back to the store. A build picks the template that fits the
// file's extension, runs its lines through the caller's variable parser and wraps each result in a
// bordered text block. Steps that read or write the set run under a guard that logs what is thrown
// and answers false, so a damaged stream yields no partial set.
constexpr const char16_t* kInfoTipSource = u"VXFileWndInfoTip";
constexpr UINT kInfoTipStreamSize = 4096, kInfoTipStreamGrowth = 4096;
constexpr WORD kInfoTipVersion = 1;
// The fewest bytes a template (its head) and a line (its head and the
// shortest string, a length word) take: a count beyond what is left of the
// stream is refused before anything is made for it.
constexpr LONGLONG kInfoTipTemplateBytes = 2 + 4 + 4 + 4 + 4, kInfoTipLineBytes = 2 + 4 * 4 + 4;
constexpr int kInfoTipMinPoints = 4, kInfoTipMaxPoints = 100, kInfoTipPointsWithoutSettings = 12;
// Both limits are exceeded, not met: a screen 1920 wide at 96 dpi keeps the ordinary file, while
// one 2560 wide, or any at 120 dpi, asks for the high-resolution one.
constexpr int kInfoTipNormalDpi = 96, kInfoTipLargeScreen = 2000;
constexpr LONG kInfoTipBorderLighten = 10;
constexpr DWORD kInfoTipEngineSuccess = 10001;

// Left open on purpose: whoever starts a page with this must end it with the closing StackPanel
// and Page tags.
constexpr char16_t kInfoTipPage[] =
    u"<Page xmlns='http://schemas.microsoft.com/winfx/2006/xaml/presentation' "
    u"xmlns:x='http://schemas.microsoft.com/winfx/2006/xaml'>";
// Takes the text colour, then the text. The {fs} mark stays in the finished block until
// ReplaceFontSize fills it for the whole page; it is added after the parser has run, so the parser
// never sees it as a variable.
constexpr char16_t kInfoTipTextBlock[] =
    u"<TextBlock Padding='4 4 4 4' Foreground='%s' TextWrapping='Wrap' FontSize='{fs}' "
    u"VerticalAlignment='Top'>%s</TextBlock>";

void InfoTipLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kInfoTipSource); }

// Null when there is no application object or it is of another class, so callers test it before
// use.
COrvidaApp* InfoTipApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* InfoTipEngine() {
  COrvidaApp* app = InfoTipApp();
  return app ? app->GetEngine() : nullptr;
}

// What a step throws is logged under the operation's name; false then.
template <typename Step>
bool InfoTipGuarded(const char16_t* what, int line, Step&& step) {
  try {
    // The step's own false passes through without a log entry; only an exception is logged here.
    return step();
  } catch (const CRKException& e) {
    InfoTipLog(CString(u"VXFileWndInfoTip::") + what + u": " + CString(e.GetErrorMessage().c_str()), line);
  } catch (const std::exception& e) {
    InfoTipLog(CString(u"VXFileWndInfoTip::") + what + u": " + CString(e.what()), line);
  } catch (...) {
    InfoTipLog(CString(u"VXFileWndInfoTip::") + what + u": ...", line);
  }
  return false;
}

// T fixes how many bytes are consumed, so callers name the stored type explicitly, even for a
// value they drop.
template <typename T>
T InfoTipRead(CRKFile& stream) {
  T value{};
  stream >> value;
  return value;
}

// A count of records of at least size bytes each that the rest of the stream can hold.
DWORD InfoTipCount(CRKFile& stream, LONGLONG size) {
  // The count is checked before any record is read. With 22 bytes a line, a count of 3 needs 66
  // bytes, so it throws when 60 are left; the guard around Load turns that into false. The product
  // is taken in 64 bits, where even the largest DWORD count cannot overflow.
  const DWORD count = InfoTipRead<DWORD>(stream);
  LONGLONG position = 0;
  stream.GetFilePosition(position);
  if (static_cast<LONGLONG>(count) * size > stream.GetFileSize() - position)
    throw std::length_error("a count of " + std::to_string(count) + " records does not fit the rest of the stream");
  return count;
}

VXFileWndInfoTip::SLine InfoTipReadLine(CRKFile& stream) {
  VXFileWndInfoTip::SLine line;
  InfoTipRead<WORD>(stream);  // the line's version, not compared
  // Field order is the stream format: it must match what Store writes for a line.
  stream >> line.Reserved1 >> line.Reserved2 >> line.Reserved3 >> line.Reserved4 >> line.Markup;
  return line;
}

VXFileWndInfoTip::STemplate InfoTipReadTemplate(CRKFile& stream) {
  VXFileWndInfoTip::STemplate tip;
  InfoTipRead<WORD>(stream);  // the template's version, not compared
  stream >> tip.Reserved >> tip.FormatId >> tip.Width;
  const DWORD lines = InfoTipCount(stream, kInfoTipLineBytes);
  for (DWORD i = 0; i < lines; ++i) tip.Lines.push_back(InfoTipReadLine(stream));
  return tip;
}

int InfoTipSettingInt(int id, int fallback) {
  COrvidaApp* app = InfoTipApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  // The fallback serves alike for no application, no settings, an unknown id and a property
  // holding null.
  return property && !property->IsNull() ? static_cast<int>(property->GetInt()) : fallback;
}

// The resource text as markup: a translation's "&" or "<" stays text.
CString InfoTipHint() {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? VXXML::EscapeString(resources->GetString(u"VXR_PANEL_FILEWNDTIP_CONFIGURE_HINT")) : CString();
}

// A format record of the id lists the extension (without regard to case).
bool InfoTipFormatHasExtension(const VXPlugInManager& manager, int formatId, const CString& extension) {
  const VXPIConfigFormatList& formats = manager.Formats();
  const auto format = std::find_if(formats.begin(), formats.end(), [formatId](const SVXPIConfigFormat& f) {
    return static_cast<int>(f.Id) == formatId;
  });
  // An id that the plug-in manager does not list matches no extension.
  if (format == formats.end()) return false;
  return std::any_of(format->Extensions.begin(), format->Extensions.end(),
                     [&extension](const CString& e) { return e.CompareNoCase(extension) == 0; });
}

}  // namespace

// Keeps the size within 4 to 100 points: 2 becomes 4 and 250 becomes 100.
int VXFileWndInfoTip::FontPoints(int setting) { return std::clamp(setting, kInfoTipMinPoints, kInfoTipMaxPoints); }

// ---- the stream

bool VXFileWndInfoTip::Load(CRKFile& stream) {
  // The old set goes first, so after a failed load the object is empty rather than holding earlier
  // templates. Records gather in a local list and are swapped in only once all were read.
  m_templates.clear();
  std::vector<STemplate> read;
  const bool ok = InfoTipGuarded(u"Load", __LINE__, [&] {
    InfoTipRead<WORD>(stream);  // the list's version, not compared
    const DWORD count = InfoTipCount(stream, kInfoTipTemplateBytes);
    for (DWORD i = 0; i < count; ++i) read.push_back(InfoTipReadTemplate(stream));
    return true;
  });
  if (ok) m_templates.swap(read);
  return ok;
}

bool VXFileWndInfoTip::Store(CRKFile& stream) const {
  return InfoTipGuarded(u"Store", __LINE__, [&] {
    // Each level starts with its own version word, which the reading side consumes without
    // comparing. Adding or moving a field here needs the same change in the matching read
    // function, and in the minimum record sizes.
    stream << kInfoTipVersion << static_cast<DWORD>(m_templates.size());
    for (const STemplate& tip : m_templates) {
      stream << kInfoTipVersion << tip.Reserved << tip.FormatId << tip.Width << static_cast<DWORD>(tip.Lines.size());
      for (const SLine& line : tip.Lines)
        stream << kInfoTipVersion << line.Reserved1 << line.Reserved2 << line.Reserved3 << line.Reserved4
               << line.Markup;
    }
    return true;
  });
}

// ---- the working copy and its seeds

void VXFileWndInfoTip::LoadTemplates() {
  const bool done = InfoTipGuarded(u"LoadTemplates", __LINE__, [&] {
    // Tried in this order, stopping at the first that answers true. A blob that reads well but
    // holds no templates counts as a miss, so the presets file is tried next.
    if (!LoadFromBlob() && !LoadFromSystemFile()) UseBuiltInTemplate();
    // Set only after a source was settled; if something threw before this, the next build tries to
    // load again.
    m_bLoaded = true;
    return true;
  });
  if (!done) Reset();
}

// True when the blob gave at least one template.
bool VXFileWndInfoTip::LoadFromBlob() {
  CRKMemFile stream(false, kInfoTipStreamSize, kInfoTipStreamGrowth);
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store || !store->GetFileU(kSettingsKey, &stream)) return false;
  // Load reads from the current position, so the stream is put back to its start after being
  // filled.
  stream.Seek(0, CRKFile::eSeekBegin);
  return Load(stream) && !m_templates.empty();
}

// True when a system file exists (whether or not it could be read: the set
// then keeps what it held, as the blob left it).
bool VXFileWndInfoTip::LoadFromSystemFile() {
  const CString path = SystemFilePath();
  if (path.IsEmpty() || !VXFileSystem::FileExistsStatic(path)) return false;
  // The guard's answer is dropped: once the file exists, a failure to open or read it is logged or
  // passed over and the built-in template is not used.
  InfoTipGuarded(u"LoadTemplates", __LINE__, [&] {
    CRKFile file;
    if (!file.Open(path.GetString(), true, 0)) {
      InfoTipLog(u"VXFileWndInfoTip::LoadTemplates: the template file " + path + u" cannot be opened.", __LINE__);
      return false;
    }
    // Read through a second object because Load empties its own set before reading; this set
    // changes only when the whole file was good.
    VXFileWndInfoTip system;
    if (!system.Load(file)) return false;
    m_templates = system.m_templates;
    // Stored at once, so that later loads find the set in the settings and do not read the file.
    SaveTemplates();
    return true;
  });
  return true;
}

void VXFileWndInfoTip::UseBuiltInTemplate() {
  Reset();
  STemplate tip;
  // One line names the file, the other holds the hint, already escaped because line markup goes
  // into the page as it stands.
  tip.Lines.resize(2);
  tip.Lines[0].Markup = u"{File.FullName}";
  tip.Lines[1].Markup = InfoTipHint();
  m_templates.push_back(tip);
  SaveTemplates();
}

// A dense or wide screen takes the high-resolution file when it is there.
CString VXFileWndInfoTip::SystemFilePath() {
  COrvidaApp* app = InfoTipApp();
  if (!app) return CString();
  // These values stand when no screen context can be had, and they lead to the ordinary file.
  int dpi = kInfoTipNormalDpi, width = 1000;
  if (HDC dc = ::GetDC(nullptr)) {
    dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
    width = ::GetDeviceCaps(dc, HORZRES);
    ::ReleaseDC(nullptr, dc);
  }
  const CString folder = app->GetPresetsFolder();
  if (dpi > kInfoTipNormalDpi || width > kInfoTipLargeScreen) {
    const CString highRes = folder + kSystemFileHighRes;
    // Only the high-resolution file is tested here; the ordinary path is returned untested, and
    // LoadFromSystemFile checks that it exists.
    if (VXFileSystem::FileExistsStatic(highRes)) return highRes;
  }
  return folder + kSystemFile;
}

void VXFileWndInfoTip::SaveTemplates() {
  const bool saved = InfoTipGuarded(u"SaveTemplates", __LINE__, [&] {
    CRKMemFile stream(false, kInfoTipStreamSize, kInfoTipStreamGrowth);
    // When Store fails nothing is written, so the settings keep their earlier blob and the set in
    // memory stays. Only an exception that reaches the outer guard leads to the Reset below.
    if (!Store(stream)) return true;
    stream.Seek(0, CRKFile::eSeekBegin);
    VXSettingsStore* store = VXSettingsStore::Instance();
    if (!store || !store->SetFileU(kSettingsKey, &stream))
      InfoTipLog(u"VXFileWndInfoTip::SaveTemplates: the templates could not be stored.", __LINE__);
    return true;
  });
  if (!saved) Reset();
}

// Back to the unloaded state: the next build or width query calls LoadTemplates again.
void VXFileWndInfoTip::Reset() {
  m_templates.clear();
  m_bLoaded = false;
  m_nLastWidth = kNewWidth;
}

// ---- choosing and building

bool VXFileWndInfoTip::SelectTemplate(UINT fileId, const STemplate*& out) const {
  // The first template is the default for every early return below. The pointer leads into
  // m_templates and holds only until the set changes.
  out = m_templates.empty() ? nullptr : &m_templates.front();
  if (m_templates.empty()) return false;
  CRKEngine5* engine = InfoTipEngine();
  CRKURI location;
  // Without an engine, a plug-in manager or a location for the file there is no extension to
  // match, so the default stands and the answer is still true.
  if (!engine || !engine->PlugInManager() || engine->GetFileURI(fileId, location) != kInfoTipEngineSuccess)
    return true;
  const CString extension(location.ExtPart().c_str());
  for (const STemplate& tip : m_templates) {
    // Templates for no particular format, and those without lines, are never chosen by extension.
    // The first match in stored order wins: with formats 0, 7 and 9, where 7 and 9 both list the
    // extension, 7 is taken.
    if (tip.FormatId == 0 || tip.Lines.empty()) continue;
    if (InfoTipFormatHasExtension(*engine->PlugInManager(), tip.FormatId, extension)) {
      out = &tip;
      return true;
    }
  }
  return true;
}

int VXFileWndInfoTip::BuildTip(CString& out, UINT fileId, CRKVarContext* context, bool noBackground) {
  return BuildTipMarkup(out, fileId, CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupBackground, RGB(50, 50, 50)),
                        CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupText, RGB(200, 200, 200)), context,
                        noBackground);
}

// The text is inserted without escaping, so callers must pass valid markup. With noBackground the
// border names no colour, and the background argument is unused.
CString VXFileWndInfoTip::BuildLine(const CString& text, COLORREF background, COLORREF textColor, bool noBackground) {
  CString line;
  if (noBackground)
    line = u"<Border Margin='2'>";
  else
    line.Format(u"<Border Background='%s' Margin='2'>",
                CRKPaintManager::HTMLColor(CRKPaintManager::LightenColor(background, kInfoTipBorderLighten)).GetString());
  CString block;
  block.Format(kInfoTipTextBlock, CRKPaintManager::HTMLColor(textColor).GetString(), text.GetString());
  return line + block + u"</Border>";
}

void VXFileWndInfoTip::ReplaceFontSize(CString& page) {
  CString points;
  points.Format(u"%lupt", static_cast<ULONG>(FontPoints(
                              InfoTipSettingInt(CAppSettings::ePrefInfoPopupFontSize, kInfoTipPointsWithoutSettings))));
  // Replaces the mark in all blocks at once, so it must run after the last line was added; a
  // setting of 2 gives "4pt".
  page.Replace(u"{fs}", points);
}

// The values of the variables are escaped as the parser inserts them, so a
// file's own texts show as written; the template's markup stays markup.
int VXFileWndInfoTip::BuildTipMarkup(CString& out, UINT fileId, COLORREF background, COLORREF textColor,
                                     CRKVarContext* context, bool noBackground) {
  if (!m_bLoaded) LoadTemplates();
  const STemplate* tip = nullptr;
  // Width 0 tells the caller that there is no tip; out is left as it was.
  if (!SelectTemplate(fileId, tip) || !tip) return 0;
  CString page = kInfoTipPage;
  CString panel;
  if (noBackground)
    panel.Format(u"<StackPanel Margin='1' Width='%ld' >", static_cast<LONG>(tip->Width));
  else
    panel.Format(u"<StackPanel Margin='1' Width='%ld' Background='%s'>", static_cast<LONG>(tip->Width),
                 CRKPaintManager::HTMLColor(background).GetString());
  page += panel;
  CRKVarParser* parser = context ? context->m_parser.get() : nullptr;
  const bool wasLive = parser && parser->GetLiveMode();
  if (parser) parser->SetLiveMode(false);
  // Whatever a variable does, the parser leaves in the mode it came in.
  const auto restore = plat::MakeScopeExit([&] {
    if (parser) parser->SetLiveMode(wasLive);
  });
  int shown = 0;
  for (const SLine& line : tip->Lines) {
    if (line.Markup.IsEmpty()) continue;
    // Without a parser the line's markup is shown as written, variables unreplaced.
    CString text = line.Markup;
    if (parser) parser->Parse(line.Markup, text, true, true, false);
    // A line whose variables all came out empty is dropped, so it leaves no blank box in the tip.
    if (text.IsEmpty()) continue;
    ++shown;
    page += BuildLine(text, background, textColor, noBackground);
  }
  // A tip never comes out blank: if no line was shown, the configure hint takes their place.
  if (shown == 0) page += BuildLine(InfoTipHint(), background, textColor, noBackground);
  page += u"</StackPanel></Page>";
  ReplaceFontSize(page);
  out = page;
  m_nLastWidth = tip->Width;
  return tip->Width;
}

// Wraps one given text in the same page and line style, but sets no panel width and leaves
// m_nLastWidth alone. The text must already be valid markup.
CString VXFileWndInfoTip::BuildTextTip(const CString& text) {
  if (!m_bLoaded) LoadTemplates();
  const COLORREF background = CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupBackground, RGB(50, 50, 50));
  const COLORREF textColor = CAppSettings::ColorOf(CAppSettings::ePrefInfoPopupText, RGB(200, 200, 200));
  CString panel;
  panel.Format(u"<StackPanel Margin='0' Background='%s'>", CRKPaintManager::HTMLColor(background).GetString());
  CString page = CString(kInfoTipPage) + panel + BuildLine(text, background, textColor, false) + u"</StackPanel></Page>";
  ReplaceFontSize(page);
  return page;
}

int VXFileWndInfoTip::GetDefaultWidth() {
  if (!m_bLoaded) LoadTemplates();
  // Looks for the first template with format 0 wherever it stands in the set, unlike
  // SelectTemplate, whose default is simply the first one.
  const auto general = std::find_if(m_templates.begin(), m_templates.end(),
                                    [](const STemplate& tip) { return tip.FormatId == 0; });
  return general == m_templates.end() ? kDefaultWidth : general->Width;
}
