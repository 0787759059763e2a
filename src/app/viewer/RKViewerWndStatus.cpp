// CRKViewerWnd: the status bar under the pictures: the current file's place
// in the list with the marked count, its rating and label, its path, a line
// of file data chosen by its format with the zoom, and the link indicator.
// Every pane is markup; the wording comes from the resource file.
#include <algorithm>

#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKVarParser.h"
#include "gui/RKPaintManager.h"
#include "plugincore/VXPlugInManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/RKVarContext.h"
#include "src/app/viewer/RKViewerImageWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/AfxRes.h"
#include "ui/XTPStatusBar.h"

namespace {

// Fills the viewer's status bar from the current file, the marked count and the zoom.
// CreateStatusBar builds the bar once and gives each pane an id; UpdateStatusBar later finds the
// panes by those ids and sets their texts, building the rating and data panes through
// StatusRatingMarkup and StatusDataMarkup. The data pane takes a resource template, lets the
// parser of a cached variable context expand it, then adds the zoom. That context is tied to one
// engine, and MakeStatusContext rebuilds it when the engine changes. A file id of 0 means there is
// no current file.
const COLORREF kStatusTextColour = COLORREF(0xDCDCDC);
constexpr DWORD kStatusStyles = 0x56008200;  // child, visible, clipping, along the bottom with a top border
constexpr LONG kStatusRejectedImage = 150;
// Stands in the resource texts where a separator belongs; StatusDataMarkup swaps it for the
// coloured bar.
constexpr const char16_t* kStatusSepMarker = u"!sep!";

// Gives an empty string while there is no resource manager, so callers can format the result
// without a test.
CString ViewerStatusString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// Null when the running application is not a COrvidaApp, so the result has to be tested before
// use.
CRKEngine5* ViewerStatusEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// The extension of a Windows path, without its dot; empty without one.
CString ViewerStatusExtension(const CString& path) {
  // A dot counts only after the last slash: in "C:\a.b\file" the dot is at 4 and the slash at 6,
  // so the result is empty. With neither present both are -1 and the result is empty too.
  const int dot = path.ReverseFind(u'.');
  const int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return dot > slash ? path.Mid(dot + 1) : CString();
}

// The comparison ignores case. An empty class, as left when the file's location or the plug-in
// manager is missing, gets the default template.
const char16_t* ViewerStatusDataTemplate(const CString& formatClass) {
  if (formatClass.CompareNoCase(u"image") == 0) return u"VXR_VIEWER_SB_DATA_IMAGE";
  if (formatClass.CompareNoCase(u"mp3") == 0) return u"VXR_VIEWER_SB_DATA_MP3";
  if (formatClass.CompareNoCase(u"pdf") == 0) return u"VXR_VIEWER_SB_DATA_PDF";
  return u"VXR_VIEWER_SB_DATA_DEFAULT";
}

// One pass is not enough for longer runs: four separators become two, then one. Each pass shortens
// the text, so the loop ends as long as the separator is not empty, which the caller's fixed
// format ensures. Separators with other text between them, even a space, are left alone.
void ViewerStatusRemoveDoubled(CString& text, const CString& separator) {
  const CString doubled = separator + separator;
  while (text.Find(doubled) >= 0) text.Replace(doubled, separator);
}

}  // namespace

// Can be called again: an existing window ends it at once, while a bar object whose window could
// not be created is kept and tried again.
void CRKViewerWnd::CreateStatusBar() {
  if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) return;
  MakeStatusContext();
  if (const TEXTMETRICW* metrics = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal))
    m_nStatusBarHeight = int(metrics->tmHeight) + 8;
  if (!m_pStatusBar) m_pStatusBar = std::make_unique<CXTPStatusBar>();
  if (!m_pStatusBar->Create(this, kStatusStyles, AFX_IDW_STATUS_BAR)) return;
  // The pane texts are tags; without this they would not be laid out as markup.
  m_pStatusBar->EnableMarkup(TRUE);
  // The order of the rows is the order in which the panes are added. The link pane has a width of
  // 100 and the others start at 0.
  static constexpr struct {
    UINT id;
    int left, right;
    int width;
  } kPanes[] = {{ePanePosition, 4, 4, 0}, {ePaneRating, 0, 0, 0}, {ePanePath, 4, 4, 0}, {ePaneData, 4, 4, 0}, {ePaneLink, 0, 0, 100}};
  for (const auto& layout : kPanes) {
    CXTPStatusBarPane* pane = m_pStatusBar->AddIndicator(layout.id);
    if (!pane) continue;
    pane->SetPadding(layout.left, 0, layout.right, 0);
    pane->SetWidth(layout.width);
    pane->SetTextColor(kStatusTextColour);
    if (layout.id == ePaneLink) pane->SetStyle(pane->GetStyle() | SBPS_POPOUT);
  }
}

// Cheap to call before each use, since it returns while the engine is unchanged. The context
// pointer is tested as well because a null engine could equal m_pVarEngine before a context was
// ever made.
void CRKViewerWnd::MakeStatusContext() {
  CRKEngine5* engine = ViewerStatusEngine();
  if (m_pVarContext && m_pVarEngine == engine) return;
  // Destroys the old context before the new one is built; the assignment alone would have both
  // alive for a moment.
  m_pVarContext.reset();
  m_pVarContext = std::make_unique<CRKVarContext>(engine, CRKVarContext::eContextEngine | CRKVarContext::eContextApp);
  m_pVarEngine = engine;
  // A person reads these texts: paths in their POSIX form.
  if (m_pVarContext->m_parser) m_pVarContext->m_parser->SetShownPaths(true);
}

// Builds the rating and label parts separately, then puts both into one horizontal panel of the
// given height. Without an engine or a file the defaults remain, so the pane shows the texts for
// no rating and no label.
CString CRKViewerWnd::StatusRatingMarkup(int height) const {
  CRKEngine5* engine = ViewerStatusEngine();
  const UINT file = GetCurrentFileId();
  double rating = 0;
  CString label;
  if (engine && file) {
    engine->Metabase().GetRating(file, rating);
    engine->Metabase().GetLabel(file, label);
  }
  // The fraction is dropped: 4.8 gives four stars, and 0.5 gives 0 and so the no-rating text.
  // Exactly -1 after this step selects the rejected image.
  const int stars = int(rating);
  const CString textColour = CRKPaintManager::HTMLColor(kStatusTextColour);
  CString star;
  if (stars >= 1) {
    for (int i = 0; i < stars; ++i)
      star += u"<TextBlock Padding='0,0,1,0' VerticalAlignment='Center' HorizontalAlignment='Left' FontSize='24' "
              u"Foreground='{textcolor}'>*</TextBlock>";
  } else if (stars == -1) {
    star.Format(u"<Border Padding='0,0,4,0'><Image VerticalAlignment='Center' Source='%d'></Image></Border>",
                int(kStatusRejectedImage));
  } else {
    // Resource wording is escaped here because it lands inside markup, where a "<" or "&" would be
    // read as syntax.
    star.Format(u"<Border Padding='0,0,4,0'><TextBlock VerticalAlignment='Center'>%s</TextBlock></Border>",
                VXXML::EscapeString(ViewerStatusString(u"VXR_VIEWER_NORATING")).GetString());
  }
  star.Replace(u"{textcolor}", textColour);
  CString labelMarkup;
  if (label.IsEmpty()) {
    labelMarkup.Format(u"<TextBlock Padding='4,0,4,0' VerticalAlignment='Center'>%s</TextBlock>",
                       VXXML::EscapeString(ViewerStatusString(u"VXR_VIEWER_NOLABEL")).GetString());
  } else {
    const CRKEngine5::SLabelDef* def = nullptr;
    // The engine cannot be null here: the label is read only when there is one, and an empty label
    // took the other branch. Names must match exactly, and the first match wins.
    for (const CRKEngine5::SLabelDef& each : engine->XMPGetLabelDefs())
      if (each.Name == label) {
        def = &each;
        break;
      }
    if (!def) {
      // A label without a definition has no colour to draw, so its place is held by an empty block
      // and its name is not shown.
      labelMarkup = u"<TextBlock></TextBlock>";
    } else {
      labelMarkup =
          u"\t<Border Padding='48,0,0,0' Margin='{lblmarginleft},4,4,6' BorderThickness='0'>\t\t<Border.Background>"
          u"\t\t\t<LinearGradientBrush EndPoint='0.5,1' StartPoint='0.5, 0'>\t\t\t<GradientStop Color='{lblhi}' "
          u"Offset='0'/>\t\t\t\t<GradientStop Color='{lbllo}' Offset='1'/>\t\t\t</LinearGradientBrush>\t\t"
          u"</Border.Background>        <TextBlock></TextBlock>\t</Border>";
      CString margin;
      // The left margin is 0 when the whole-number rating is 0, and 4 otherwise, also for the
      // rejected value -1.
      margin.Format(u"%ld", LONG(stars == 0 ? 0 : 4));
      labelMarkup.Replace(u"{textcolor}", textColour);
      // The swatch runs from the label colour lightened by 32 at the top to the same colour
      // darkened by 50 at the bottom.
      labelMarkup.Replace(u"{lblhi}", CRKPaintManager::HTMLColor(CRKPaintManager::LightenColor(def->Color, 32)));
      labelMarkup.Replace(u"{lbllo}", CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(def->Color, 50)));
      labelMarkup.Replace(u"{lblmarginleft}", margin);
    }
  }
  CString heightText;
  heightText.Format(u"%d", height);
  CString markup =
      u"<StackPanel Orientation='Horizontal' Height='{height}' VerticalAlignment='Center' HorizontalAlignment='Left' "
      u"Margin='4,0,0,0'>\t{star}\t{label}</StackPanel>";
  markup.Replace(u"{height}", heightText);
  // The parts last: their texts may hold braces of their own.
  const int starAt = markup.Find(u"{star}");
  // Cuts out the six characters of "{star}" and sets the part in their place; the "{label}" step
  // below skips seven. Renaming a marker in the template means changing these lengths too.
  markup = markup.Left(starAt) + star + markup.Mid(starAt + 6);
  const int labelAt = markup.Find(u"{label}");
  return markup.Left(labelAt) + labelMarkup + markup.Mid(labelAt + 7);
}

// Chooses the template by the format class of the file's extension, expands it for the file,
// appends the zoom and tidies the separators last. It is not const because it may rebuild the
// variable context and sets the file in it.
CString CRKViewerWnd::StatusDataMarkup() {
  CRKEngine5* engine = ViewerStatusEngine();
  const UINT file = GetCurrentFileId();
  CString formatClass;
  CRKURI location;
  // The tests run left to right, so the plug-in manager is asked only once a location has been
  // obtained. If one fails, formatClass stays empty.
  if (engine && file && engine->GetFileURI(file, location) == 10001u && engine->PlugInManager()) {
    UINT id = 0;
    CString tag;
    engine->PlugInManager()->GetFormatTagFromExtension(ViewerStatusExtension(CString(location.WindowsPath().c_str())), id, tag,
                                                       formatClass);
  }
  CString separator;
  separator.Format(u" <Run Foreground='%s'>|</Run> ",
                   CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(kStatusTextColour, 50)).GetString());
  CString text = ViewerStatusString(ViewerStatusDataTemplate(formatClass));
  MakeStatusContext();
  if (file && m_pVarContext && m_pVarContext->m_parser) {
    m_pVarContext->SetFile(file, true);
    // The values the parser puts in are escaped for the markup; the
    // template's own markup stays (a camera model "A<B" is text).
    CString expanded;
    // Parse writes into a string of its own, so the template survives in text when it returns
    // false.
    if (m_pVarContext->m_parser->Parse(text, expanded, true, true, false)) text = expanded;
  }
  CString zoom;
  // The first image window decides for the whole bar. With no image window the zoom stays empty.
  if (!m_imageWnds.empty()) {
    if (m_imageWnds.front()->GetFit()) {
      zoom = ViewerStatusString(u"VXR_VIEWER_ZOOM_STAT_FTW");
    } else {
      zoom = ViewerStatusString(u"VXR_VIEWER_ZOOM_STAT");
      // Adding 0.5 before the cut to int rounds to the nearest percent: a factor of 0.666 gives
      // 67.1 and shows 67.
      zoom.Replace(u"{0}", VXNLSLocale().Number(int(m_properties.Real(CProperties::eZoom) * 100.0 + 0.5)));
    }
  }
  text.Replace(kStatusSepMarker, separator);
  // A template that begins with a separator, or whose first value came out empty, would otherwise
  // start with a bar that divides nothing. This must follow the replacement above, as it looks for
  // the finished separator.
  if (text.Find(separator) == 0) text = text.Mid(separator.GetLength());
  CString markup;
  markup.Format(u"<TextBlock VerticalAlignment='Center' HorizontalAlignment='Left' TextTrimming='WordEllipsis'>%s%s</TextBlock>",
                text.GetString(), zoom.GetString());
  // The markers from the template are gone by now; this pass catches those that came in with the
  // zoom text.
  markup.Replace(kStatusSepMarker, separator);
  // Empty values leave neighbouring separators behind, and so does a template ending in one before
  // a zoom text that starts with one. Running after the two are joined covers both cases.
  ViewerStatusRemoveDoubled(markup, separator);
  return markup;
}

// Does nothing during destruction, with the bar switched off in the properties, or before its
// window exists, so callers need not check these themselves.
void CRKViewerWnd::UpdateStatusBar() {
  if (m_bDestroying || !m_properties.Bool(CProperties::eStatusBar) || !m_pStatusBar || !m_pStatusBar->GetSafeHwnd())
    return;
  CRKEngine5* engine = ViewerStatusEngine();
  const UINT file = GetCurrentFileId();
  const VXNLSLocale locale;
  // Each pane is looked up and tested on its own, since CreateStatusBar goes on without a pane
  // that could not be added.
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(ePanePosition)) {
    CString text = ViewerStatusString(u"VXR_VIEWER_SB_POS");
    // The index counts from 0 and the text from 1: index 4 among 12 files with 3 marked fills in
    // 5, 12 and 3. Without a file the position is 0.
    text.Replace(u"{0}", locale.Number(file ? GetCurrentIndex() + 1 : 0));
    text.Replace(u"{1}", locale.Number(int(m_files.size())));
    text.Replace(u"{2}", locale.Number(m_nMarked));
    pane->SetText(text);
  }
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(ePanePath)) {
    CString path;
    CRKURI location;
    // The path stays empty without an engine, a file or a location, which clears the text of the
    // previous file.
    if (engine && file && engine->GetFileURI(file, location) == 10001u) path = ShownPath(location.WindowsPath());
    CString text;
    text.Format(u"<TextBlock VerticalAlignment='Center' HorizontalAlignment='Left' TextTrimming='WordEllipsis'>%s</TextBlock>",
                VXXML::EscapeString(path).GetString());
    pane->SetText(text);
  }
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(ePaneRating)) {
    // A pane that has not been laid out can have no height yet; the height derived from the font
    // serves until then.
    const int height = pane->GetRect().Height() > 0 ? pane->GetRect().Height() : m_nStatusBarHeight;
    pane->SetText(StatusRatingMarkup(height));
  }
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(ePaneData)) pane->SetText(StatusDataMarkup());
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(ePaneLink))
    pane->SetText(m_bLinkWindows ? ViewerStatusString(u"VXR_VIEWER_SB_LINK_ON") : CString());
  // Each pane whose text changed laid the bar out and repaints itself.
}
