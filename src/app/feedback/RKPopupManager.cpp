// CRKPopupManager: the notification popups' markup page, their place among
// the open ones, and the toolkit's notifications.
#include "src/app/feedback/RKPopupManager.h"

#include <algorithm>
#include <exception>
#include <map>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/markup/MarkupHelper.h"
#include "src/app/settings/AppSettings.h"
#include "ui/AfxWin.h"
#include "ui/XTPPopupControl.h"

namespace {

// The toolkit's slide animation and its popup theme.
constexpr XTPPopupAnimation kPopupManagerAnimation = xtpPopupAnimationSlide;
constexpr int kPopupManagerTheme = 2;

// Attribute values in single quotes, as the program writes all its markup.
constexpr const char16_t* kPopupManagerPage =
    u"<Border Background='{bcolor}'{bbrush} BorderThickness='{bthick}'>"
    u"<Grid>"
    u"<Grid.ColumnDefinitions><ColumnDefinition Width='100'/><ColumnDefinition Width='*'/></Grid.ColumnDefinitions>"
    u"<StackPanel Grid.Column='0' Margin='5,10,5,0' VerticalAlignment='Top'>"
    u"<Image HorizontalAlignment='Center' Source='{isource}'/>"
    u"<TextBlock Margin='0,10,0,0' HorizontalAlignment='Center' FontWeight='Bold' Foreground='#c0c0c0' "
    u"FontSize='{fs11}'>{appname}</TextBlock>"
    u"</StackPanel>"
    u"<Border Grid.Column='1' Margin='0,10,10,20'>{textblock}</Border>"
    u"</Grid>"
    u"</Border>";

// Takes the place of {textblock} in the page. Its own placeholders are filled only after it has
// been inserted.
constexpr const char16_t* kPopupManagerHeadlined =
    u"<StackPanel>\t<Border Margin='0,0,0,10'>\t<TextBlock TextWrapping='Wrap' Foreground='{tcolor}' "
    u"FontSize='{fs12}' FontWeight='Bold'>{headline}</TextBlock>\t</Border>\t<TextBlock TextWrapping='Wrap' "
    u"Foreground='{tcolor}' FontSize='{fs10}'>{text}</TextBlock></StackPanel>";

// Used when the headline is empty; the lone text is centred vertically in its column.
constexpr const char16_t* kPopupManagerTextOnly =
    u"<StackPanel VerticalAlignment='Center'>\t<TextBlock TextWrapping='Wrap' Foreground='{tcolor}' "
    u"FontSize='{fs10}'>{text}</TextBlock></StackPanel>";

COrvidaApp* PopupManagerApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null when the application, its settings or the property is missing; each caller chooses its own
// fallback.
const VXProperty* PopupManagerPreference(CAppSettings::EPreference pref) {
  COrvidaApp* app = PopupManagerApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(pref) : nullptr;
}

COLORREF PopupManagerColor(CAppSettings::EPreference pref, COLORREF fallback) {
  const VXProperty* colour = PopupManagerPreference(pref);
  return colour ? COLORREF(colour->GetColor()) : fallback;
}

// The line comes from the caller, so that the log entry points to the place of the error and not
// to this helper.
void PopupManagerLogError(const CString& text, int line) {
  COrvidaApp* app = PopupManagerApp();
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddError(text, line, RK_SOURCE_FILE);
}

// Fills every "{name}" of the template in one pass: a value is never read
// again, so a placeholder written in a user's text stays text.
CString PopupManagerFill(const CString& pattern, const std::map<CString, CString>& values) {
  return CMarkupHelper::FillPlaceholders(pattern, values);
}

CString PopupManagerNumber(int value) {
  CString text;
  text.Format(u"%d", value);
  return text;
}

}  // namespace

CRKPopupManager::CRKPopupManager(CWnd* pOwner) : m_pOwner(pOwner) {}

CRKPopupManager::~CRKPopupManager() { CloseAll(); }

// A missing setting counts as off here, while the info popups count an absent switch as on.
bool CRKPopupManager::IsEnabled() {
  const VXProperty* show = PopupManagerPreference(CAppSettings::ePrefShowPopups);
  return show && show->GetBool();
}

void CRKPopupManager::ShowPopup(const CString& strHeadline, const CString& strText, int nImage) {
  CRKPopupOptions options;
  options.strHeadline = strHeadline;
  options.strText = strText;
  // Zero is passed on as an image number; only negative values keep the record's default.
  if (nImage >= 0) options.nImage = nImage;
  Show(options);
}

// Each colour is chosen in three steps: the record's own when its flag is set, else the
// preference, else the record's value again as the fallback.
CString CRKPopupManager::BuildMarkup(const CRKPopupOptions& options) {
  const bool escape = (options.dwFlags & CRKPopupOptions::eFlagEscapeText) != 0;
  const bool border = (options.dwFlags & CRKPopupOptions::eFlagBorder) != 0;
  const COLORREF background = (options.dwFlags & CRKPopupOptions::eFlagBackgroundColor)
                                  ? options.crBackground
                                  : PopupManagerColor(CAppSettings::ePrefPanelBackgroundDark, options.crBackground);
  const COLORREF text = (options.dwFlags & CRKPopupOptions::eFlagTextColor)
                            ? options.crText
                            : PopupManagerColor(CAppSettings::ePrefPanelTextDark, options.crText);
  // Stays empty without a border, so that {bbrush} vanishes from the tag. The leading space keeps
  // the attribute apart from the one before it.
  CString brush;
  if (border) brush.Format(u" BorderBrush='%s'", CRKPaintManager::HTMLColor(options.crBorder).GetString());
  const CString textBlock = options.strHeadline.IsEmpty() ? kPopupManagerTextOnly : kPopupManagerHeadlined;
  // The block goes in by a pass of its own because inserted values are not read again: in a single
  // pass its {tcolor} and {text} would be left unfilled. The user's text enters only with the
  // second pass, so a "{fs10}" typed in a headline stays as typed.
  const CString page = PopupManagerFill(kPopupManagerPage, {{u"{textblock}", textBlock}});
  // The text-only block has no {headline}, so that value goes unused there. Without
  // eFlagEscapeText, headline and text enter the page as markup, and the caller must pass them
  // well formed.
  return PopupManagerFill(
      page, {{u"{bcolor}", CRKPaintManager::HTMLColor(background)},
             {u"{bbrush}", brush},
             {u"{bthick}", border ? PopupManagerNumber(options.nBorderThickness) : CString(u"0")},
             {u"{isource}", PopupManagerNumber(options.nImage)},
             {u"{appname}", kAppName},
             {u"{tcolor}", CRKPaintManager::HTMLColor(text)},
             {u"{headline}", escape ? VXXML::EscapeString(options.strHeadline) : options.strHeadline},
             {u"{text}", escape ? VXXML::EscapeString(options.strText) : options.strText},
             {u"{fs10}", CMarkupHelper::FormatFontSize(10, nullptr)},
             {u"{fs11}", CMarkupHelper::FormatFontSize(11, nullptr)},
             {u"{fs12}", CMarkupHelper::FormatFontSize(12, nullptr)}});
}

// The order of the steps matters: the item is fitted to its content, its size becomes the popup's,
// the place is worked out from that size, and only then is the popup shown.
void CRKPopupManager::Show(const CRKPopupOptions& options) {
  auto popup = std::make_unique<CXTPPopupControl>();
  popup->SetTransparency(options.nTransparency);
  popup->AllowMove((options.dwFlags & CRKPopupOptions::eFlagMovable) != 0);
  popup->SetAnimateDelay(options.nAnimationTime);
  popup->SetShowDelay(options.nDisplayTime);
  popup->SetPopupAnimation(kPopupManagerAnimation);
  popup->SetTheme(kPopupManagerTheme);
  // Logical pixels at 96 dpi become the main window's device pixels.
  CWnd* device = m_pOwner && m_pOwner->GetSafeHwnd() ? m_pOwner : AfxGetMainWnd();
  CClientDC dc(device);
  // Multiplying before dividing keeps the integer result exact to the pixel: a width of 300 at 144
  // dpi gives 300 * 144 / 96 = 450, while 144 / 96 taken first would give 1.
  const CRect itemRect(0, 0, options.nWidth * dc.GetDeviceCaps(LOGPIXELSX) / 96,
                       options.nHeight * dc.GetDeviceCaps(LOGPIXELSY) / 96);
  CXTPPopupItem* item = popup->AddItem(new CXTPPopupItem(&itemRect, BuildMarkup(options)));
  item->FitToContent();
  // The fitted size replaces the one computed from the options, which served only as the starting
  // rectangle.
  popup->SetPopupSize(item->GetRect().Size());
  // The new popup is not in m_popups yet, so it is not counted among the windows it has to avoid.
  popup->SetPopupLocation(PlaceNew(*popup));
  // On failure the unique_ptr deletes the control on return, and the list stays as it was.
  if (!popup->Show(m_pOwner)) {
    PopupManagerLogError(u"CRKPopupManager: the notification popup could not be made", __LINE__);
    return;
  }
  // Only the pointer moves into the list. The control keeps its address even when the vector
  // grows, and Find relies on that address.
  m_popups.push_back(std::move(popup));
}

CPoint CRKPopupManager::PlaceNew(const CXTPPopupControl& popup) const {
  // (-1, -1) means that no position has been remembered, and the toolkit's own location is the
  // start. Once XTP_PCN_POSCHANGED has stored a position, later popups start from there.
  const CPoint anchor = m_ptPosition == CPoint(-1, -1) ? popup.GetPopupLocation() : m_ptPosition;
  std::vector<CRect> open;
  for (const auto& other : m_popups) open.push_back(other->GetPopupRect());
  return RKStackPopupAnchor(anchor, popup.GetPopupSize(), open);
}

void CRKPopupManager::CloseAll() {
  // The list is emptied first: the closed popups' notifications that come
  // later name none of this manager's.
  std::vector<std::unique_ptr<CXTPPopupControl>> popups;
  // A notification arriving during Close finds m_popups empty, so it cannot erase from the vector
  // that the loop below walks through.
  popups.swap(m_popups);
  for (auto& popup : popups) {
    // The try block stands inside the loop, so one popup that fails does not keep the others open.
    // A popup whose Close threw is deleted when the local vector ends.
    try {
      popup->Close();
      popup.reset();
    } catch (const CRKException& e) {
      COrvidaApp* app = PopupManagerApp();
      if (CTZLLogfile* log = app ? app->GetLog() : nullptr) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
    } catch (const std::exception& e) {
      PopupManagerLogError(CString(e.what()), __LINE__);
    }
  }
}

// Compares addresses and does not follow lObject, so the value of a popup already deleted simply
// matches nothing.
std::vector<std::unique_ptr<CXTPPopupControl>>::iterator CRKPopupManager::Find(LPARAM lObject) {
  return std::find_if(m_popups.begin(), m_popups.end(), [&](const std::unique_ptr<CXTPPopupControl>& popup) {
    return reinterpret_cast<LPARAM>(popup.get()) == lObject;
  });
}

LRESULT CRKPopupManager::OnPopupNotify(WPARAM nNotification, LPARAM lObject) {
  // A click brings the item's address, while the other notifications handled below bring the
  // popup's; hence the separate search.
  if (nNotification == XTP_PCN_ITEMCLICK) {
    // The item is looked for among the popups' own, never followed itself.
    for (const auto& popup : m_popups)
      for (int i = 0; i < popup->GetItemCount(); ++i)
        if (reinterpret_cast<LPARAM>(popup->GetItem(i)) == lObject) {
          // The return follows at once because a close reported during this call would erase from
          // m_popups and invalidate both loops.
          popup->Close();
          return 1;
        }
    return 1;
  }
  const auto popup = Find(lObject);
  // Covers popups that CloseAll has already taken out of the list.
  if (popup == m_popups.end()) return 1;
  // Erasing also deletes the control, so a pointer got from GetPopup ends with it. The state is
  // checked because other state changes must leave the popup in the list.
  if (nNotification == XTP_PCN_STATECHANGED && (*popup)->GetPopupState() == xtpPopupStateClosed)
    m_popups.erase(popup);
  else if (nNotification == XTP_PCN_POSCHANGED)
    m_ptPosition = (*popup)->GetPopupLocation();
  return 1;
}

// The index is the order of showing and moves up when a popup leaves: once the first of three has
// closed, the former index 1 is 0. The manager keeps ownership of the result.
CXTPPopupControl* CRKPopupManager::GetPopup(int index) const {
  return index >= 0 && index < GetPopupCount() ? m_popups[static_cast<size_t>(index)].get() : nullptr;
}
