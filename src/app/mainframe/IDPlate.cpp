// CIDPlate: the ID plate's settings, reload, painting and messages (see IDPlate.h).
#include "src/app/mainframe/IDPlate.h"

#include <algorithm>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/query/RKVarParser.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "imaging/VXPIP.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/RKVarContext.h"
#include "ui/WinUser.h"

namespace {

// Paints a strip with a gradient and a picture or a text at each end, driven by a set of typed
// properties. The constructor registers the property templates, sets the defaults and then reads
// the stored values over them; the order matters, because a default needs its registered property
// and a stored value must win over the default. Reload turns the file settings into pictures and
// makes the variable context when a text needs one, and OnPaint draws from that state. An
// application event of the right kind refreshes the context, reloads and repaints at once.
typedef VXPropertySchema IDPlateSchema;

// Ties a setting's text key to its numeric id, value type and schema options. A new setting needs
// a row here as well as an id in EProps, because SetDefaults skips an id that has no property.
struct SIDPlateTemplate {
  const char16_t* key;
  int id;
  IDPlateSchema::EType type;
  DWORD options;
};

// In the order they are registered.
constexpr SIDPlateTemplate kIDPlateTemplates[] = {
    {u"idplate.visible", CIDPlate::ePropVisible, IDPlateSchema::TypeBool, IDPlateSchema::OptionBoolYesNo},
    {u"idplate.height", CIDPlate::ePropHeight, IDPlateSchema::TypeInteger, 0},
    {u"idplate.colors.backgrounddk", CIDPlate::ePropBackgroundDark, IDPlateSchema::TypeColor, 0},
    {u"idplate.colors.backgroundlt", CIDPlate::ePropBackgroundLight, IDPlateSchema::TypeColor, 0},
    {u"idplate.left.text", CIDPlate::ePropLeftText, IDPlateSchema::TypeString, IDPlateSchema::OptionMultiline},
    {u"idplate.left.font", CIDPlate::ePropLeftFont, IDPlateSchema::TypeFont, 0},
    {u"idplate.left.textcolor", CIDPlate::ePropLeftTextColor, IDPlateSchema::TypeColor, 0},
    {u"idplate.left.filename", CIDPlate::ePropLeftFileName, IDPlateSchema::TypeFileName, 0},
    {u"idplate.right.text", CIDPlate::ePropRightText, IDPlateSchema::TypeString, IDPlateSchema::OptionMultiline},
    {u"idplate.right.font", CIDPlate::ePropRightFont, IDPlateSchema::TypeFont, 0},
    {u"idplate.right.textcolor", CIDPlate::ePropRightTextColor, IDPlateSchema::TypeColor, 0},
    {u"idplate.right.filename", CIDPlate::ePropRightFileName, IDPlateSchema::TypeFileName, 0},
};

constexpr int kIDPlateDefaultHeight = 60;
// Used for the default light background, made from the dark one, and for the plate's edge lines.
constexpr LONG kIDPlateLighten = 32;
// The plate's own picture, used as the left picture when it is installed.
constexpr const char16_t* kIDPlateMakerPicture = u"Bitmaps\\quelltar_idplate.png";
// The text stays this far inside the plate.
constexpr int kIDPlateTextMarginX = 8, kIDPlateTextMarginY = 4;

COrvidaApp* IDPlateApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

// SetDefaults and the fallback in DrawPlateText both build their fonts here from the same
// literals, Arial 20 italic and Tahoma 10; a change of one place needs the same change in the
// other.
VXPropertySchema::SFontDef IDPlateFont(const char16_t* face, LONG points, DWORD style) {
  VXPropertySchema::SFontDef font;
  font.FaceName = face;
  font.Size = points;
  font.Style = style;
  return font;
}

// The application setting's colour, or the fallback before there are settings.
COLORREF IDPlateAppColor(int id, COLORREF fallback) {
  COrvidaApp* app = IDPlateApp();
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}

CString IDPlateResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(CIDPlate, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_CONTEXTMENU()
ON_COMMAND(CIDPlate::kCmdPreferences, OnPreferences)
ON_UPDATE_COMMAND_UI(CIDPlate::kCmdPreferences, OnUpdatePreferences)
END_MESSAGE_MAP()

CIDPlate::CIDPlate() : m_leftImage(std::make_unique<VXPIP>()), m_rightImage(std::make_unique<VXPIP>()) {
  RegisterTemplates();
  SetDefaults();
  if (VXPropertyContainer* container = VXPGetPropertyContainer(0))
    VXSettingsStore::Instance()->GetU(kStoreKey, *container, VXPGetSchemaContainer());
}

// Defined here because the header only forward-declares VXPIP and CRKVarContext, and unique_ptr
// needs the complete types to delete them.
CIDPlate::~CIDPlate() = default;

void CIDPlate::RegisterTemplates() {
  CRKResManager* resources = CRKResManager::Instance();
  for (const SIDPlateTemplate& entry : kIDPlateTemplates) {
    // Both ways register the same type, id, key and options, so the plate has its properties even
    // when there is no resource manager.
    if (resources)
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, entry.options, 0);
    else
      AddTemplate(entry.type, entry.id, 0, entry.key, 0, entry.options, nullptr, nullptr);
  }
  // The file mask can be set only after the loop above, since the two file-name properties must
  // exist before their templates can be reached.
  const CString imageMask = IDPlateResourceText(u"VXR_FILEDIALOG_MASK_IMAGE");
  for (int id : {ePropLeftFileName, ePropRightFileName})
    if (VXProperty* property = VXPGetProperty(id)) property->Template()->Properties().Extra1 = imageMask;
}

// Each default becomes its template's default, the value a reset gives.
void CIDPlate::SetDefaults() {
  // Both colours are read once, while the plate is constructed, so a later change of the
  // application's panel colours does not move these defaults.
  const COLORREF dark = IDPlateAppColor(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40));
  const COLORREF text = IDPlateAppColor(CAppSettings::ePrefPanelTextDark, RGB(0xFF, 0xFF, 0xFF));
  CString makerPicture;
  if (COrvidaApp* app = IDPlateApp()) {
    CString folder = app->GetProgramFolder();
    if (!folder.IsEmpty() && folder.Right(1) != u"\\") folder += u"\\";
    if (VXFileSystem::FileExistsStatic(folder + kIDPlateMakerPicture)) makerPicture = folder + kIDPlateMakerPicture;
  }
  // The value is applied first, because the template's default is taken from the property's own
  // data. An id without a property is skipped.
  const auto set = [this](int id, auto&& apply) {
    if (VXProperty* property = VXPGetProperty(id)) {
      apply(*property);
      property->Template()->SetDefault(property->Data());
    }
  };
  set(ePropVisible, [](VXProperty& p) { p.SetBool(true); });
  set(ePropHeight, [](VXProperty& p) {
    p.SetInt(kIDPlateDefaultHeight);
    p.Template()->SetMinMaxInt(kMinHeight, kMaxHeight);
  });
  set(ePropBackgroundDark, [&](VXProperty& p) { p.SetColor(static_cast<DWORD>(dark)); });
  set(ePropBackgroundLight,
      [&](VXProperty& p) { p.SetColor(static_cast<DWORD>(CRKPaintManager::LightenColor(dark, kIDPlateLighten))); });
  set(ePropLeftText, [](VXProperty& p) { p.SetString(IDPlateResourceText(u"VXR_APP_IDPLATE_DEFCAPTION")); });
  set(ePropLeftFont, [](VXProperty& p) { p.SetFont(IDPlateFont(u"Arial", 20, VXPropertySchema::SFontDef::StyleItalic)); });
  set(ePropLeftTextColor, [&](VXProperty& p) { p.SetColor(static_cast<DWORD>(text)); });
  set(ePropLeftFileName, [&](VXProperty& p) { p.SetString(makerPicture); });
  set(ePropRightText, [](VXProperty& p) { p.SetString(IDPlateResourceText(u"VXR_APP_IDPLATE_DEFTEXT")); });
  set(ePropRightFont, [](VXProperty& p) { p.SetFont(IDPlateFont(u"Tahoma", 10, 0)); });
  set(ePropRightTextColor, [&](VXProperty& p) { p.SetColor(static_cast<DWORD>(text)); });
  set(ePropRightFileName, [](VXProperty& p) { p.SetString(u""); });
}

// Visible unless a setting says otherwise: a missing or null property counts as visible.
bool CIDPlate::IsPlateVisible() const {
  const VXProperty* property = VXPGetProperty(ePropVisible);
  return !property || property->IsNull() || property->GetBool();
}

int CIDPlate::GetPlateHeight() const {
  const VXProperty* property = VXPGetProperty(ePropHeight);
  const __int64 height = property && !property->IsNull() ? property->GetInt() : kIDPlateDefaultHeight;
  // Clamped while still 64 bits wide, so that a huge value cannot wrap when it is narrowed: 5
  // gives 16, 1000 gives 256, and a missing or null setting gives 60.
  return static_cast<int>(std::clamp<__int64>(height, kMinHeight, kMaxHeight));
}

// A missing and a null property both give an empty string, so callers need to test for nothing
// else.
CString CIDPlate::Text(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetString() : CString();
}

void CIDPlate::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType != eAppEventSettingsChanged && event.m_nType != eAppEventDatabaseOpened) return;
  // Refreshed before the repaint below, because DrawSide expands the variables through this
  // context.
  if (m_varContext) m_varContext->RefreshAppContext();
  Reload();
  // An event can arrive while the plate has no window, and then there is nothing to repaint.
  // RDW_UPDATENOW paints before the call returns, without waiting for the message loop.
  if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CIDPlate::Reload() {
  LoadPicture(*m_leftImage, ePropLeftFileName);
  LoadPicture(*m_rightImage, ePropRightFileName);
  // The pictures above are loaded at each reload, but the context is made at most once and is kept
  // even when both texts lose their variables.
  if (m_varContext) return;
  const char16_t prefix = CRKVarParser::GetVarPrefix();
  // A text without the variable prefix has nothing to expand, so a plate with plain texts never
  // makes a context.
  if (Text(ePropLeftText).Find(prefix) < 0 && Text(ePropRightText).Find(prefix) < 0) return;
  COrvidaApp* app = IDPlateApp();
  m_varContext = std::make_unique<CRKVarContext>(app ? app->GetEngine() : nullptr, CRKVarContext::eContextApp);
  // The plate is read on the picture: its paths and names as a person reads them.
  m_varContext->m_parser->SetShownPaths(true);
}

// A picture that cannot be had leaves the side to its text.
void CIDPlate::LoadPicture(VXPIP& picture, int fileId) {
  try {
    // Unloading comes first, so that a file setting that was emptied, or whose file is gone, does
    // not leave the former picture on the plate.
    picture.Unload();
    const CString file = Text(fileId);
    if (!file.IsEmpty() && VXFileSystem::FileExistsStatic(file)) picture.Load(file);
  } catch (...) {
  }
}

int CIDPlate::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
  Reload();
  return 0;
}

void CIDPlate::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  // CPaintDC is already made here, so the update region is validated even on this early return and
  // WM_PAINT does not come again at once.
  if (client.IsRectEmpty()) return;
  // Everything is drawn off screen and copied in one go at the end, so the gradient does not flash
  // through before texts and pictures are on it.
  VXGUIOffScreenDC offscreen(&paint, client);
  CDC& dc = offscreen;
  // A colour whose property is missing becomes 0, which is black.
  const auto color = [this](int id) {
    const VXProperty* property = VXPGetProperty(id);
    return static_cast<COLORREF>(property ? property->GetColor() : 0);
  };
  const COLORREF light = color(ePropBackgroundLight), dark = color(ePropBackgroundDark);
  CRKPaintManager::Instance().GradientFill(&dc, &client, light, dark, FALSE);
  DrawSide(dc, client, true);
  DrawSide(dc, client, false);
  // The edge is drawn last, because pictures start right at the plate's border and would cover it.
  dc.Draw3dRect(&client, CRKPaintManager::LightenColor(light, kIDPlateLighten),
                CRKPaintManager::DarkenColor(dark, kIDPlateLighten));
  offscreen.BitBlt(&paint, 0, 0, 0, 0, 0, 0);
}

void CIDPlate::DrawSide(CDC& dc, const CRect& client, bool left) {
  const VXPIP& picture = left ? *m_leftImage : *m_rightImage;
  // A picture replaces its side's text completely; the text setting is not even read then.
  if (picture.HasImage()) {
    DrawPlateImage(dc, client, picture, left);
    return;
  }
  CString text = Text(left ? ePropLeftText : ePropRightText);
  if (text.IsEmpty()) return;
  if (m_varContext) {
    CString expanded;
    // When the parser fails, the text is drawn as it was typed, with its variables unexpanded.
    if (m_varContext->m_parser->Parse(text, expanded, true, false, false)) text = expanded;
  }
  CRect rect = client;
  // The margin holds for texts only: of a plate 60 high, 52 remain for the text, while a picture
  // may use the full height.
  rect.DeflateRect(kIDPlateTextMarginX, kIDPlateTextMarginY);
  const int colorId = left ? ePropLeftTextColor : ePropRightTextColor;
  const VXProperty* color = VXPGetProperty(colorId);
  DrawPlateText(dc, rect, text, left ? ePropLeftFont : ePropRightFont,
                static_cast<COLORREF>(color ? color->GetColor() : 0), left);
}

// An empty font setting falls back to its template's default.
void CIDPlate::DrawPlateText(CDC& dc, const CRect& rect, const CString& text, int fontId, COLORREF color, bool left) {
  VXPropertySchema::SFontDef definition;
  if (const VXProperty* property = VXPGetProperty(fontId); property && !property->IsNull())
    definition = property->GetFont();
  if (definition.FaceName.IsEmpty())
    definition = fontId == ePropLeftFont ? IDPlateFont(u"Arial", 20, VXPropertySchema::SFontDef::StyleItalic)
                                         : IDPlateFont(u"Tahoma", 10, 0);
  CFont font;
  definition.CreateFontW(font, &dc);
  // The font object dies with this function and must not be deleted while it is selected, so the
  // former font is selected back below.
  CFont* oldFont = dc.SelectObject(&font);
  const COLORREF oldColor = dc.SetTextColor(color);
  // Without this, each letter would stand on a filled box instead of on the gradient.
  const int oldMode = ::SetBkMode(dc.GetSafeHdc(), TRANSPARENT);
  // DT_VCENTER works only together with DT_SINGLELINE. A text without a line feed is therefore
  // centred vertically, and one with a line feed starts at the top and wraps.
  UINT format = text.Find(u'\n') >= 0 ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER);
  if (!left) format |= DT_RIGHT;
  CRect drawn = rect;
  ::DrawTextW(dc.GetSafeHdc(), text.GetString(), text.GetLength(), &drawn, format);
  ::SetBkMode(dc.GetSafeHdc(), oldMode);
  dc.SetTextColor(oldColor);
  dc.SelectObject(oldFont);
}

// A picture taller than the plate starts at its top and is cut at its bottom.
void CIDPlate::DrawPlateImage(CDC& dc, const CRect& client, const VXPIP& picture, bool left) {
  // In a plate 60 high, a picture 40 high gives d = 10 and starts 10 below the top. One 100 high
  // gives d = -20, starts at the top, and its height is cut to 60 below.
  const int d = (client.Height() - picture.Height()) / 2;
  const int y = d < 0 ? client.top : client.top + d;
  const int x = left ? client.left : client.right - picture.Width();
  const int width = std::min(picture.Width(), client.Width());
  const int height = std::min(picture.Height(), client.bottom - y);
  picture.AlphaBlend(&dc, x, y, width, height, 0, 0, 255, true);
}

// Tells Windows that the background is done: OnPaint covers the whole client area, and erasing
// first would only flicker.
BOOL CIDPlate::OnEraseBkgnd(CDC*) { return TRUE; }

void CIDPlate::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  // The whole plate is repainted, not just the uncovered strip, because the gradient spans the
  // client area and the right side hangs on the right edge.
  Invalidate(TRUE);
}

void CIDPlate::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  SetFocus();
}

void CIDPlate::OnContextMenu(CWnd*, CPoint point) {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(kContextMenu, point.x, point.y, nullptr, 0);
}

// The program settings at the plate's own page.
void CIDPlate::OnPreferences() {
  // The cast gives null when there is no main window or it is of another class; the command then
  // does nothing.
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowPreferences(kPreferencesPage);
}

void CIDPlate::OnUpdatePreferences(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
