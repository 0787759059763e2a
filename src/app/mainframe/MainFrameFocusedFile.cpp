// CMainFrame's panes of the focused file: 509 with its folder, name, date
// and time, 510 with its rating stars and colour-label bar, both markup the
// status bar draws. The rest of the frame is in MainFrame.cpp.
#include <cmath>

#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMetabase.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/markup/MarkupHelper.h"
#include "ui/XTPStatusBar.h"
#include "win32/Nls.h"

namespace {

constexpr LONG kFocusedFileRejectedImage = 150;
constexpr double kFocusedFileStarSize = 18.0;

CRKEngine5* FocusedFileEngine() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// Folder, name, date and time of the file: empty when the engine knows no
// such file or no location of it.
CString FocusedFileText(UINT fileId, COLORREF textColor) {
  CRKEngine5* engine = FocusedFileEngine();
  if (!engine || !engine->IsOpen()) return {};
  CRKCatFile5 file;
  CRKURI location;
  if (engine->GetFile(fileId, &file) != 10001 || engine->GetFileURI(fileId, location) != 10001) return {};
  const CString folder =
      VXXML::EscapeString(ShownPath(VXFileSystem::GetPathFromFileName(CString(location.WindowsPath().c_str()))));
  const CString name = VXXML::EscapeString(ShownName(file.Properties().Name));
  const COleDateTime when = file.GetEffectiveDate();
  CString text;
  text.Format(u"<TextBlock VerticalAlignment='Center' HorizontalAlignment='Left' TextTrimming='WordEllipsis' >"
              u"<Run Foreground='%s'>%s</Run>%s | %s %s</TextBlock>",
              CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(textColor, 50)).GetString(), folder.GetString(),
              name.GetString(), VXNLSLocale::Date(when, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT).GetString(),
              VXNLSLocale::Time(when, 0, nullptr, LOCALE_USER_DEFAULT).GetString());
  return text;
}

CString FocusedFileStars(int rating, COLORREF textColor, CWnd* frame) {
  CString stars;
  if (rating > 0) {
    CString star = u"<TextBlock Padding='0,0,1,0' VerticalAlignment='Center' HorizontalAlignment='Left' "
                   u"FontSize='{fs}' Foreground='{textcolor}'>*</TextBlock>";
    star.Replace(u"{fs}", CMarkupHelper::FormatFontSize(kFocusedFileStarSize, frame));
    for (int i = 0; i < rating; ++i) stars += star;
  } else if (rating == -1) {
    stars.Format(u"<Border Padding='0,0,4,0'><Image VerticalAlignment='Center' Source='%d'></Image></Border>",
                 static_cast<int>(kFocusedFileRejectedImage));
  }
  stars.Replace(u"{textcolor}", CRKPaintManager::HTMLColor(textColor));
  return stars;
}

// The label's bar, or an empty text block for no label or one the
// engine's label list does not name.
CString FocusedFileLabel(CRKEngine5& engine, const CString& label, int rating) {
  if (label.IsEmpty()) return u"<TextBlock></TextBlock>";
  for (const CRKEngine5::SLabelDef& def : engine.XMPGetLabelDefs()) {
    if (def.Name != label) continue;
    CString bar = u"\t<Border Padding='48,0,0,0' Margin='{lblmarginleft},4,4,6' BorderThickness='0'>"
                  u"\t\t<Border.Background>\t\t\t<LinearGradientBrush EndPoint='0.5,1' StartPoint='0.5, 0'>"
                  u"\t\t\t<GradientStop Color='{lblhi}' Offset='0'/>\t\t\t\t<GradientStop Color='{lbllo}' Offset='1'/>"
                  u"\t\t\t</LinearGradientBrush>\t\t</Border.Background>        <TextBlock></TextBlock>\t</Border>";
    CString margin;
    margin.Format(u"%ld", static_cast<LONG>(rating != 0 ? 4 : 0));
    bar.Replace(u"{lblhi}", CRKPaintManager::HTMLColor(CRKPaintManager::LightenColor(def.Color, 32)));
    bar.Replace(u"{lbllo}", CRKPaintManager::HTMLColor(CRKPaintManager::DarkenColor(def.Color, 50)));
    bar.Replace(u"{lblmarginleft}", margin);
    return bar;
  }
  return u"<TextBlock></TextBlock>";
}

}  // namespace

void CMainFrame::ShowFocusedFileInfo(UINT nFileID) {
  if (!m_pStatusBar->GetSafeHwnd()) return;
  CXTPStatusBarPane* textPane = m_pStatusBar->FindPane(kPaneFocusedFile);
  CXTPStatusBarPane* ratingPane = m_pStatusBar->FindPane(kPaneFocusedRating);
  if (textPane) textPane->SetText(nFileID ? FocusedFileText(nFileID, textPane->GetTextColor()).GetString() : u"");
  if (!ratingPane) return;
  CRKEngine5* engine = FocusedFileEngine();
  if (!nFileID || !engine || !engine->IsOpen()) {
    ratingPane->SetText(u"");
    return;
  }
  double value = 0;
  engine->Metabase().GetRating(nFileID, value);
  const int rating = static_cast<int>(std::trunc(value));
  CString label;
  engine->Metabase().GetLabel(nFileID, label);
  CString text = u"<StackPanel Orientation='Horizontal' Height='{height}' VerticalAlignment='Center' "
                 u"HorizontalAlignment='Left' Margin='4,0,0,0'>\t{star}\t{label}</StackPanel>";
  CString height;
  height.Format(u"%d", ratingPane->GetRect().Height());
  text.Replace(u"{star}", FocusedFileStars(rating, ratingPane->GetTextColor(), this));
  text.Replace(u"{height}", height);
  text.Replace(u"{label}", FocusedFileLabel(*engine, label, rating));
  ratingPane->SetText(text);
}
