// VXAnnoContainerPropertyWnd: the templates, the window, the fill of the
// grid and the tag dialog (see VXAnnoContainerPropertyWnd.h); the edits
// are in VXAnnoContainerPropertyWndEdit.cpp.
#include "src/app/viewer/VXAnnoContainerPropertyWnd.h"

#include <algorithm>
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoObject.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoShapeBase.h"
#include "annotations/VXAnnoText.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "gui/RKPaintManager.h"
#include "gui/VXGUIWndHelper.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dialogs/DlgAnnoTag.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/viewer/RKViewerAnnoContainer.h"
#include "src/app/workspaces/RKWorkspaceManager.h"
#include "ui/WinUser.h"

namespace {

using PropWnd = VXAnnoContainerPropertyWnd;
using Schema = VXPropertySchema;

// This name goes with the line number into each exception entry the destructor logs.
constexpr const char16_t* kPropWndSource = u"VXAnnoContainerPropertyWnd";

// One row describes one property of the grid. The constructor of CProps walks the table twice,
// first to register the templates and later to store their defaults, and ApplyReadOnly walks it
// again to lock rows, so a property added here takes part in all three.
struct SPropWndTemplate {
  Schema::EType type;
  int id;
  // With a resource manager this key is handed over for the template's texts; without one it
  // serves as both the key and the visible name.
  const char16_t* key;
  DWORD flags;
  // The container the property is grouped under. FillGrid shows or leaves out whole containers, so
  // this decides for which kind of object the row appears.
  int container;
};

// In the order of registration (the text colour after the outline width).
constexpr SPropWndTemplate kPropWndTemplates[] = {
    {Schema::TypeString, PropWnd::ePropLayerName, u"anno.layer.name", 0, PropWnd::eContainerLayer},
    {Schema::TypeInteger, PropWnd::ePropLayerAlpha, u"anno.layer.alpha", 0x100, PropWnd::eContainerLayer},
    {Schema::TypeReal, PropWnd::ePropLocX, u"anno.base.loc.x", 0, PropWnd::eContainerBase},
    {Schema::TypeReal, PropWnd::ePropLocY, u"anno.base.loc.y", 0, PropWnd::eContainerBase},
    {Schema::TypeReal, PropWnd::ePropScaleX, u"anno.base.scale.x", 0, PropWnd::eContainerBase},
    {Schema::TypeReal, PropWnd::ePropScaleY, u"anno.base.scale.y", 0, PropWnd::eContainerBase},
    {Schema::TypeReal, PropWnd::ePropAngle, u"anno.base.angle", 0, PropWnd::eContainerBase},
    {Schema::TypeInteger, PropWnd::ePropAlpha, u"anno.base.alpha", 0x100, PropWnd::eContainerBase},
    {Schema::TypeString, PropWnd::ePropTag, u"anno.base.tag", 0x8000, PropWnd::eContainerBase},
    {Schema::TypeString, PropWnd::ePropDescription, u"anno.base.description", 0, PropWnd::eContainerBase},
    {Schema::TypeString, PropWnd::ePropStickerId, u"anno.sticker.id", 0x4, PropWnd::eContainerSticker},
    {Schema::TypeString, PropWnd::ePropStickerName, u"anno.sticker.name", 0x10004, PropWnd::eContainerSticker},
    {Schema::TypeString, PropWnd::ePropStickerDesc, u"anno.sticker.desc", 0x10004, PropWnd::eContainerSticker},
    {Schema::TypeColor, PropWnd::ePropFrameColor, u"anno.shape.framecolor", 0, PropWnd::eContainerShape},
    {Schema::TypeColor, PropWnd::ePropFillColor, u"anno.shape.fillcolor", 0, PropWnd::eContainerShape},
    {Schema::TypeInteger, PropWnd::ePropFrameWidth, u"anno.shape.framewidth", 0, PropWnd::eContainerShape},
    {Schema::TypeString, PropWnd::ePropText, u"anno.textbox.text", 0x1, PropWnd::eContainerText},
    {Schema::TypeColor, PropWnd::ePropOutlineColor, u"anno.textbox.olcolor", 0, PropWnd::eContainerText},
    {Schema::TypeInteger, PropWnd::ePropOutlineWidth, u"anno.textbox.olwidth", 0, PropWnd::eContainerText},
    {Schema::TypeColor, PropWnd::ePropTextColor, u"anno.textbox.color", 0, PropWnd::eContainerText},
    {Schema::TypeRectReal, PropWnd::ePropInnerMargin, u"anno.textbox.innermargin", 0, PropWnd::eContainerText},
    {Schema::TypeFont, PropWnd::ePropFont, u"anno.textbox.font", 0, PropWnd::eContainerText},
    {Schema::TypeStringChoice, PropWnd::ePropHAlign, u"anno.textbox.halign", 0, PropWnd::eContainerText},
    {Schema::TypeStringChoice, PropWnd::ePropVAlign, u"anno.textbox.valign", 0, PropWnd::eContainerText},
    {Schema::TypeBool, PropWnd::ePropScaleWithText, u"anno.textbox.scalewt", 0x10, PropWnd::eContainerText},
    {Schema::TypeString, PropWnd::ePropPersons, u"anno.faces.tags", 0x1, PropWnd::eContainerPersons},
};

// The containers' captions; the layer's has none.
constexpr const char16_t* kPropWndContainerNames[] = {
    nullptr,
    u"VXR_VIEWER_ANNO_CONTAINERNAME_BASE",
    u"VXR_VIEWER_ANNO_CONTAINERNAME_STICKER",
    u"VXR_VIEWER_ANNO_CONTAINERNAME_SHAPE",
    u"VXR_VIEWER_ANNO_CONTAINERNAME_TEXT",
    u"VXR_VIEWER_ANNO_CONTAINERNAME_PERSONS",
};

// Read-only while the database is: the layer, the base values but the
// sticker's, the shape and the text's colours, text and widths.
bool PropWndFollowsDatabase(int id) {
  // Both tests are ranges over the id enumeration, so its order matters: an id inserted between
  // two of these bounds follows the database's state without being named here.
  return (id >= PropWnd::ePropLayerName && id <= PropWnd::ePropDescription) ||
         (id >= PropWnd::ePropFrameColor && id <= PropWnd::ePropOutlineWidth);
}

// The cast answers null both when there is no application object and when it is of another class,
// so callers have a single case to test.
COrvidaApp* PropWndApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A closed engine counts as none. Callers may therefore use the result without asking IsOpen
// again, but must expect null.
CRKEngine5* PropWndEngine() {
  COrvidaApp* app = PropWndApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// Without a resource manager the text is empty, so a caption may be blank but its caller needs no
// test.
CString PropWndString(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->GetString(id) : CString();
}

// The lock sits on the template, not on the value: it outlasts a refill and stays until the next
// call for the same property. A missing property or template is passed over.
void PropWndReadOnly(VXProperty* property, bool readOnly) {
  if (property && property->Template()) property->Template()->SetReadOnly(readOnly);
}

// A value shown as a whole number: a single-precision product, truncated.
__int64 PropWndPercent(float value) { return static_cast<__int64>(std::trunc(value * 100.0f)); }

}  // namespace

// ---- the property set

VXAnnoContainerPropertyWnd::CProps::CProps() {
  // The order of the steps below matters: templates first, since properties and containers are
  // looked up by id afterwards, then start values and limits, then the defaults, which are copied
  // from the start values.
  CRKResManager* resources = CRKResManager::Instance();
  for (const SPropWndTemplate& row : kPropWndTemplates) {
    if (resources)
      resources->AddObjectPropertiesTemplate(this, row.type, row.id, row.key, 0, row.flags, row.container);
    else
      AddTemplate(row.type, row.id, row.container, row.key, 0, row.flags, row.key, u"");
  }
  // The container id is also the index into kPropWndContainerNames, so the ids must stay
  // consecutive and in the order of that array. The layer's null entry leaves its caption
  // untouched.
  for (int id = eContainerLayer; id <= eContainerPersons; ++id)
    if (VXPropertyContainer* container = VXPGetPropertyContainer(id); container && kPropWndContainerNames[id])
      container->Name() = PropWndString(kPropWndContainerNames[id]);

  // The helpers look a property up by id and skip it when it or its template is missing, so one
  // failed registration does not stop the rest of the set-up.
  const auto property = [this](int id) { return VXPGetProperty(id); };
  const auto limitsInt = [&](int id, __int64 low, __int64 high) {
    if (VXProperty* p = property(id); p && p->Template()) p->Template()->SetMinMaxInt(low, high);
  };
  const auto limitsReal = [&](int id, float low, float high) {
    if (VXProperty* p = property(id); p && p->Template()) p->Template()->SetMinMaxReal(low, high);
  };
  if (VXProperty* p = property(ePropLayerName)) p->SetString(u"");
  if (VXProperty* p = property(ePropLayerAlpha)) p->SetInt(100);
  limitsInt(ePropLayerAlpha, 0, 100);
  for (int id : {ePropLocX, ePropLocY, ePropScaleX, ePropScaleY, ePropAngle})
    if (VXProperty* p = property(id)) p->SetReal(0.0);
  // The location is limited to 0 to 1, while the scale has a lower limit just above zero, so that
  // a typed scale of 0 lies outside the range.
  limitsReal(ePropLocX, 0.0f, 1.0f);
  limitsReal(ePropLocY, 0.0f, 1.0f);
  limitsReal(ePropScaleX, 0.00001f, 9999.99f);
  limitsReal(ePropScaleY, 0.00001f, 9999.99f);
  // A full turn is left out: 359.99 is the largest angle, and 360 has to be entered as 0.
  limitsReal(ePropAngle, 0.0f, 359.99f);
  if (VXProperty* p = property(ePropAlpha)) p->SetInt(100);
  // Opacity is edited in percent, whereas the objects hold a fraction; FillObject and FillLayer
  // convert it with PropWndPercent.
  limitsInt(ePropAlpha, 0, 100);
  for (int id : {ePropTag, ePropDescription, ePropStickerId, ePropStickerName, ePropStickerDesc, ePropText,
                 ePropPersons})
    if (VXProperty* p = property(id)) p->SetString(u"");
  if (VXProperty* p = property(ePropFrameColor)) p->SetColor(0);
  if (VXProperty* p = property(ePropFillColor)) p->SetColor(0xFFFFFF);
  for (int id : {ePropOutlineColor, ePropTextColor})
    if (VXProperty* p = property(id)) p->SetColor(0);
  // An emptied colour is a value of its own (transparent), not a refused text.
  for (int id : {ePropFrameColor, ePropFillColor, ePropOutlineColor, ePropTextColor})
    if (VXProperty* p = property(id); p && p->Template()) p->Template()->SetOptional(true);
  if (VXProperty* p = property(ePropFrameWidth)) p->SetInt(1);
  limitsInt(ePropFrameWidth, 1, 1000);
  if (VXProperty* p = property(ePropOutlineWidth)) p->SetInt(0);
  limitsInt(ePropOutlineWidth, 1, 1000);
  // The RectF serves as four separate margins, not as a position and a size: X and Y are left and
  // top, Width and Height are right and bottom. The element names must be listed in that same
  // order.
  if (VXProperty* p = property(ePropInnerMargin)) {
    p->SetRectF(Gdiplus::RectF(0.2f, 0.2f, 0.2f, 0.2f));
    if (p->Template()) {
      p->Template()->SetMinMaxReal(0.0f, 1000.0f);
      p->Template()->Properties().ExtraList = {
          PropWndString(u"VXR_VIEWER_ANNO_PROPS_ELEMNAMES_LEFT"), PropWndString(u"VXR_VIEWER_ANNO_PROPS_ELEMNAMES_TOP"),
          PropWndString(u"VXR_VIEWER_ANNO_PROPS_ELEMNAMES_RIGHT"),
          PropWndString(u"VXR_VIEWER_ANNO_PROPS_ELEMNAMES_BOTTOM")};
    }
  }
  if (VXProperty* p = property(ePropFont)) {
    Schema::SFontDef font;
    font.FaceName = u"Tahoma";
    font.Size = 12;
    p->SetFont(font);
  }
  // A choice without a selection gets the first entry of its list, so that the default stored
  // further down is a real choice. An empty list leaves the property unselected.
  for (int id : {ePropHAlign, ePropVAlign}) {
    VXProperty* p = property(id);
    if (!p || !p->Template()) continue;
    Schema::SStringChoiceItem choice;
    if (!p->GetSelectedStringChoice(choice) && !p->Template()->Properties().Choices.empty())
      p->SetStringChoice(p->Template()->Properties().Choices.front());
  }
  if (VXProperty* p = property(ePropScaleWithText)) p->SetBool(true);
  // These two texts can run over several lines, so their rows are given three.
  for (int id : {ePropText, ePropPersons})
    if (VXProperty* p = property(id); p && p->Template()) p->Template()->Properties().Lines = 3;
  // The default is a copy of the value set above, so a start value changed after this loop would
  // not reach it. For example, the frame width's default is 1 because SetInt(1) ran before.
  for (const SPropWndTemplate& row : kPropWndTemplates) {
    VXProperty* p = property(row.id);
    if (!p || !p->Template()) continue;
    // The layer name, the sticker's three values and the text belong to one particular layer or
    // object, so they get no default.
    const bool noDefault = row.id == ePropLayerName || (row.id >= ePropStickerId && row.id <= ePropStickerDesc) ||
                           row.id == ePropText;
    if (!noDefault) p->Template()->SetDefault(p->Data());
  }
  // The sticker's rows only inform and are locked for good. This holds as long as their ids stay
  // outside the ranges in PropWndFollowsDatabase; otherwise ApplyReadOnly would unlock them
  // whenever the database is writable.
  for (int id : {ePropStickerId, ePropStickerName, ePropStickerDesc}) PropWndReadOnly(property(id), true);
}

// ---- the window

BEGIN_MESSAGE_MAP(VXAnnoContainerPropertyWnd, VXAnnoContainerBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
ON_MESSAGE(VXAnnoContainerPropertyWnd::kEditedMessage, OnObjectEdited)
ON_MESSAGE(VXAnnoContainerPropertyWnd::kRefillMessage, OnRefill)
END_MESSAGE_MAP()

VXAnnoContainerPropertyWnd::VXAnnoContainerPropertyWnd(VXAnnoContainerWnd* pOwner)
    : VXAnnoContainerBaseWnd(pOwner, true), m_pGrid(std::make_unique<VXPropertyXTPGrid>()) {}

// Takes the windows down from the inside out: the tag dialog, which has this window as its parent,
// then the grid, then the window itself. The last step is done here because the message handlers
// of this class are gone once the base destructor runs.
VXAnnoContainerPropertyWnd::~VXAnnoContainerPropertyWnd() {
  // An exception leaving a destructor would end the program, so it is logged here and goes no
  // further. The grid and the window are still destroyed afterwards.
  try {
    if (m_pTagDialog && m_pTagDialog->m_hWnd) m_pTagDialog->DestroyWindow();
    m_pTagDialog.reset();
  } catch (...) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, kPropWndSource);
  }
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->DestroyWindow();
  m_pGrid.reset();
  if (m_hWnd) DestroyWindow();
}

// Answering -1 makes the creation of the window fail, so a panel without its grid never comes up.
int VXAnnoContainerPropertyWnd::OnCreate(LPCREATESTRUCTW lpCreateStruct) {
  if (VXAnnoContainerBaseWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_pGrid->Create(CRect(0, 0, 0, 0), this, kGridId)) return -1;
  // The height of the help area is read under the same key that SaveSettings writes; without a
  // settings store the default applies.
  int help = kDefaultHelpHeight;
  if (VXSettingsStore* store = VXSettingsStore::Instance())
    help = store->GetInt32UM(CRKWorkspaceManager::MakeSettingsKey(kSettingsIndex, kKeyHelpHeight), kDefaultHelpHeight);
  m_pGrid->SetHelpHeight(help);
  // One validator is set up for the persons and one for the base values, each bound to its
  // container in m_props. The containers exist by now because the constructor of CProps registered
  // them.
  m_pGrid->AddValidator(new PGTPGridValidatorACP(m_pGrid.get(), m_props.VXPGetPropertyContainer(eContainerPersons), this));
  m_pGrid->AddValidator(new PGTPGridValidatorACP(m_pGrid.get(), m_props.VXPGetPropertyContainer(eContainerBase), this));
  m_pGrid->SetDelegate(new VXPropertyGridDelegate<VXAnnoContainerPropertyWnd>(this, &VXAnnoContainerPropertyWnd::OnGridButton));
  // ApplyColors does nothing before the grid has a window, so it has to follow Create.
  ApplyColors();
  // The grid starts hidden and disabled, the same state FillGrid restores when there is no active
  // layer. The first fill with a layer shows it.
  m_pGrid->ShowWindow(SW_HIDE);
  m_pGrid->EnableWindow(FALSE);
  return 0;
}

void VXAnnoContainerPropertyWnd::OnSize(UINT nType, int cx, int cy) {
  VXAnnoContainerBaseWnd::OnSize(nType, cx, cy);
  // A strip of kSplitterHeight stays free below the grid. When the window is lower than that
  // strip, the height becomes 0 instead of negative.
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->MoveWindow(0, 0, cx, std::max(cy - kSplitterHeight, 0));
}

void VXAnnoContainerPropertyWnd::OnSetFocus(CWnd* pOldWnd) {
  VXAnnoContainerBaseWnd::OnSetFocus(pOldWnd);
  if (m_pGrid && m_pGrid->m_hWnd) m_pGrid->SetFocus();
}

// While the focus is in the grid or one of its children, the grid gets a command first, so that it
// acts on the field being edited. What the grid declines, or all commands when the focus is
// elsewhere, takes the base class's route.
BOOL VXAnnoContainerPropertyWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (m_pGrid && m_pGrid->m_hWnd && VXGUIWndHelper::HasFocusRecurse(m_pGrid.get()) &&
      m_pGrid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
    return TRUE;
  return VXAnnoContainerBaseWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// The height is asked from the live grid, so this must be called before the grid's window is
// destroyed; later it saves nothing.
void VXAnnoContainerPropertyWnd::SaveSettings() {
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  if (VXSettingsStore* store = VXSettingsStore::Instance())
    store->SetInt32UM(CRKWorkspaceManager::MakeSettingsKey(kSettingsIndex, kKeyHelpHeight), m_pGrid->GetHelpHeight());
}

// Runs at creation and again after each change of the settings. The second argument of ColorOf is
// the colour used as the fallback, and the line colour is derived from the background, so the two
// stay in step.
void VXAnnoContainerPropertyWnd::ApplyColors() {
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  const COLORREF back = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, COLORREF(0x2D2D2D));
  const COLORREF text = CAppSettings::ColorOf(CAppSettings::ePrefPanelTextDark, COLORREF(0xD0D0D0));
  m_pGrid->SetCustomColors(back, text, CRKPaintManager::LightenColor(back, 32), back, text, text);
  m_pGrid->Invalidate(FALSE);
}

// A change this window sent itself is ignored: a refill would reload the rows in the middle of the
// user's edit. Changes from other senders refill the whole grid.
void VXAnnoContainerPropertyWnd::OnObjectChanged(VXAnnoObject*, DWORD, void* pSender) {
  if (pSender != this) FillGrid();
}

void VXAnnoContainerPropertyWnd::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType == eAppEventSettingsChanged) {
    ApplyColors();
    if (m_hWnd) Invalidate(FALSE);
  } else if (event.m_nType == eAppEventEngine && event.m_pEvent &&
             event.m_pEvent->Major() == kThesaurusEventGroup) {
    // The dialog is kept between uses along with its suggestions, so these thesaurus events clear
    // them. Before the first EditTag there is no dialog and nothing to clear.
    const UINT code = event.m_pEvent->Minor();
    if (m_pTagDialog && (code == 100 || code == 110 || code == 120 || code == 200)) m_pTagDialog->ClearSuggestions();
  } else if (event.m_nType == rktask::kAppEventTaskUndone &&
             event.m_strText.CompareNoCase(rktask::kIdAnnotations) == 0) {
    // The view has loaded the snapshot back by now: the grid shows it.
    FillGrid();
  }
}

VXAnnoContainer* VXAnnoContainerPropertyWnd::Container() const {
  return GetOwnerPanel() ? GetOwnerPanel()->GetContainer() : nullptr;
}

// Null has several causes: no panel, no container, no active layer, or no focused object in that
// layer. A focused object in another layer does not count.
VXAnnoObject* VXAnnoContainerPropertyWnd::GetFocusedObject() const {
  VXAnnoContainer* container = Container();
  VXAnnoLayer* layer = container ? container->GetActiveLayer() : nullptr;
  return layer ? layer->GetFocusedObject() : nullptr;
}

// Without an open engine the answer is false, so the rows are then not locked on the database's
// account.
bool VXAnnoContainerPropertyWnd::IsDatabaseReadOnly() const {
  CRKEngine5* engine = PropWndEngine();
  return engine && engine->IsReadOnly();
}

// ---- persons

CString VXAnnoContainerPropertyWnd::JoinPersonNames(std::vector<CString> tags, const CString& strSeparator) {
  // The vector is taken by value, so sorting leaves the caller's order alone. Compare respects
  // case, which puts "Zoe" before "anna". Duplicates are kept.
  std::sort(tags.begin(), tags.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
  CString joined;
  for (const CString& tag : tags) {
    // Testing the joined text rather than a counter keeps empty tags from leaving a separator at
    // the front, since sorting moves them there. With ";" the tags "Bob", "" and "Anna" give
    // "Anna; Bob".
    if (!joined.IsEmpty()) joined += strSeparator + u" ";
    joined += tag;
  }
  return joined;
}

// Collects the face regions of every layer, not just the active one, so the persons row describes
// the whole image. The separator comes from the database, or is a semicolon when none is open.
CString VXAnnoContainerPropertyWnd::GetPersonNames() const {
  VXAnnoContainer* container = Container();
  if (!container) return CString();
  std::vector<CString> tags;
  for (const VXAnnoLayer* layer : container->Layers())
    for (const VXAnnoObject* object : layer->Objects())
      if (CRKViewerAnnoContainer::IsFaceRegion(object)) tags.push_back(object->GetTag());
  CRKEngine5* engine = PropWndEngine();
  const CString separator = engine ? engine->Metabase().SepChar() : CString(u";");
  return JoinPersonNames(std::move(tags), separator);
}

// ---- the fill

void VXAnnoContainerPropertyWnd::ColorToProperty(const Gdiplus::Color& color, VXProperty& property) {
  // A COLORREF has no alpha, so full transparency is stored as null, the emptied colour of the
  // grid. Any other alpha is not carried over: ARGB 0x80FF0000 is shown as plain red.
  if (color.GetAlpha() == 0)
    property.SetNull(true);
  else
    property.SetColor(DWORD(color.ToCOLORREF()));
}

// The way back from ColorToProperty: null becomes the fully transparent colour, and everything
// else comes out opaque, because SetFromCOLORREF sets the alpha to 255.
Gdiplus::Color VXAnnoContainerPropertyWnd::ColorFromProperty(const VXProperty& property) {
  if (property.IsNull()) return Gdiplus::Color(Gdiplus::ARGB(0));
  Gdiplus::Color color;
  color.SetFromCOLORREF(COLORREF(property.GetColor()));
  return color;
}

// Underline and strikeout keep their bits on both sides, while bold (1) and italic (2) are
// translated one by one. A text style of 3 thus sets StyleBold and StyleItalic.
// FontStyleFromProperty must mirror any change made here.
DWORD VXAnnoContainerPropertyWnd::FontStyleToProperty(int nTextStyle) {
  const DWORD style = DWORD(nTextStyle);
  DWORD result = style & (Schema::SFontDef::StyleUnderline | Schema::SFontDef::StyleStrikeOut);
  if (style & 1) result |= Schema::SFontDef::StyleBold;
  if (style & 2) result |= Schema::SFontDef::StyleItalic;
  return result;
}

int VXAnnoContainerPropertyWnd::FontStyleFromProperty(DWORD dwPropertyStyle) {
  int result = int(dwPropertyStyle & (Schema::SFontDef::StyleUnderline | Schema::SFontDef::StyleStrikeOut));
  if (dwPropertyStyle & Schema::SFontDef::StyleBold) result |= 1;
  if (dwPropertyStyle & Schema::SFontDef::StyleItalic) result |= 2;
  return result;
}

void VXAnnoContainerPropertyWnd::ApplyReadOnly(bool bReadOnlyDb) {
  for (const SPropWndTemplate& row : kPropWndTemplates)
    if (PropWndFollowsDatabase(row.id)) PropWndReadOnly(m_props.VXPGetProperty(row.id), bReadOnlyDb);
}

// Rebuilds the grid from the container's present state. It chooses the property containers to
// show, writes the values into m_props and only then loads the grid, so the rows start out with
// current values.
void VXAnnoContainerPropertyWnd::FillGrid() {
  if (!m_pGrid || !m_pGrid->m_hWnd) return;
  // This can run before the test for a container, since GetPersonNames answers an empty text
  // without one.
  const CString persons = GetPersonNames();
  VXAnnoContainer* container = Container();
  VXAnnoLayer* layer = container ? container->GetActiveLayer() : nullptr;
  // With no active layer the rows are removed as well as hidden, so FindItemByID cannot find a row
  // of the former image.
  if (!layer) {
    m_pGrid->ResetContent();
    m_pGrid->ShowWindow(SW_HIDE);
    m_pGrid->EnableWindow(FALSE);
    return;
  }
  // The database's state now, not when the window was made.
  const bool readOnlyDb = IsDatabaseReadOnly();
  // Must come before FillObject, which sets the angle's lock once more for the object at hand; the
  // other way round, a writable database would unlock the angle of an object that cannot rotate.
  ApplyReadOnly(readOnlyDb);
  std::vector<VXPropertyContainer*> shown;
  // The grid shows either the focused object or, when nothing is focused, the layer itself, never
  // both.
  VXAnnoObject* focused = layer->GetFocusedObject();
  if (focused) {
    FillObject(*focused, readOnlyDb);
    shown.push_back(m_props.VXPGetPropertyContainer(eContainerBase));
    // A sticker and the shape kinds add their own container and the text; an object of another
    // class shows the base values only.
    switch (focused->ClassID()) {
      case VXAnnoObject::classSticker:
        shown.push_back(m_props.VXPGetPropertyContainer(eContainerSticker));
        shown.push_back(m_props.VXPGetPropertyContainer(eContainerText));
        break;
      case VXAnnoObject::classShape:
      case VXAnnoObject::classCallout:
      case VXAnnoObject::classPolygon:
        shown.push_back(m_props.VXPGetPropertyContainer(eContainerShape));
        shown.push_back(m_props.VXPGetPropertyContainer(eContainerText));
        break;
      default: break;
    }
  } else {
    FillLayer(*layer);
    shown.push_back(m_props.VXPGetPropertyContainer(eContainerLayer));
  }
  // The persons row comes last and is left out when no face region has a name.
  if (!persons.IsEmpty()) {
    m_props.VXPGetProperty(ePropPersons)->SetString(persons);
    shown.push_back(m_props.VXPGetPropertyContainer(eContainerPersons));
  }
  // A lookup that found no container has put a null pointer in the list; these are dropped before
  // the grid loads it.
  shown.erase(std::remove(shown.begin(), shown.end(), nullptr), shown.end());
  m_pGrid->LoadContainers(shown, true);
  m_pGrid->ShowWindow(SW_SHOW);
  m_pGrid->EnableWindow(TRUE);
}

void VXAnnoContainerPropertyWnd::FillLayer(VXAnnoLayer& layer) {
  m_props.VXPGetProperty(ePropLayerName)->SetString(layer.Name());
  // The fraction becomes a whole percentage by truncation: 0.5 gives 50, and 0.555 gives 55, not
  // 56.
  m_props.VXPGetProperty(ePropLayerAlpha)->SetInt(PropWndPercent(layer.GetAlpha()));
}

void VXAnnoContainerPropertyWnd::FillObject(VXAnnoObject& object, bool bReadOnlyDb) {
  CProps& p = m_props;
  const Gdiplus::PointF location = object.GetLocation();
  const Gdiplus::SizeF scale = object.GetScale();
  p.VXPGetProperty(ePropLocX)->SetReal(location.X);
  p.VXPGetProperty(ePropLocY)->SetReal(location.Y);
  p.VXPGetProperty(ePropScaleX)->SetReal(scale.Width);
  p.VXPGetProperty(ePropScaleY)->SetReal(scale.Height);
  p.VXPGetProperty(ePropAngle)->SetReal(object.GetAngle());
  // The angle needs two permissions: a writable database and an object with featureRotate. The
  // lock is set on each fill because the one template serves all objects in turn.
  PropWndReadOnly(p.VXPGetProperty(ePropAngle), bReadOnlyDb || !(object.GetFeatures() & VXAnnoObject::featureRotate));
  p.VXPGetProperty(ePropAlpha)->SetInt(PropWndPercent(object.GetAlpha()));
  p.VXPGetProperty(ePropTag)->SetString(object.GetTag());
  p.VXPGetProperty(ePropDescription)->SetString(object.GetDescription());

  const int kind = object.ClassID();
  if (kind == VXAnnoObject::classSticker) {
    p.VXPGetProperty(ePropStickerId)->SetString(object.ClassData());
    VXAnnoRessourceManager::SSticker sticker;
    // For an unknown sticker the name and description are emptied, or those of the sticker shown
    // before would remain.
    const bool known = VXAnnoRessourceManager::Instance().GetSticker(object.ClassData(), sticker);
    p.VXPGetProperty(ePropStickerName)->SetString(known ? sticker.Name : CString());
    p.VXPGetProperty(ePropStickerDesc)->SetString(known ? sticker.Desc : CString());
  }
  // The cast gives access to the shape's values; the class ids limit the block to the kinds for
  // which FillGrid shows the shape container.
  if (auto* shape = dynamic_cast<VXAnnoShape*>(&object);
      shape && (kind == VXAnnoObject::classShape || kind == VXAnnoObject::classCallout ||
                kind == VXAnnoObject::classPolygon)) {
    ColorToProperty(shape->GetFrameColor(), *p.VXPGetProperty(ePropFrameColor));
    ColorToProperty(shape->GetFillColor(), *p.VXPGetProperty(ePropFillColor));
    // The grid edits whole widths, so a frame of 2.7 is shown as 2.
    p.VXPGetProperty(ePropFrameWidth)->SetInt(static_cast<__int64>(std::trunc(shape->GetFrameWidth())));
    const VXAnnoShapeBase::EType type = shape->GetShapeType();
    // An open line has no area to fill, so the fill colour is hidden for polylines and Bezier
    // curves. SetHidden gets false as well as true, which brings the row back for the next shape.
    const bool noFill = kind == VXAnnoObject::classPolygon &&
                        (type == VXAnnoShapeBase::typePolyline || type == VXAnnoShapeBase::typeBezier);
    if (VXProperty* fill = p.VXPGetProperty(ePropFillColor); fill && fill->Template())
      fill->Template()->SetHidden(noFill);
  }
  // The wider base class is used here, as stickers show the text container too. An object without
  // a text ends the fill at this point.
  auto* base = dynamic_cast<VXAnnoShapeBase*>(&object);
  const VXAnnoText* text = base ? base->Text() : nullptr;
  if (!text) return;
  p.VXPGetProperty(ePropText)->SetString(text->GetExpression());
  ColorToProperty(text->GetOutlineColor(), *p.VXPGetProperty(ePropOutlineColor));
  ColorToProperty(text->GetFillColor(), *p.VXPGetProperty(ePropTextColor));
  p.VXPGetProperty(ePropOutlineWidth)->SetInt(static_cast<__int64>(std::trunc(text->GetOutlineWidth())));
  p.VXPGetProperty(ePropInnerMargin)->SetRectF(text->GetInnerMargin());
  Schema::SFontDef font;
  font.FaceName = text->GetFontFace();
  font.Size = LONG(std::trunc(text->GetFontSize()));
  font.Style = FontStyleToProperty(text->GetFontStyle());
  p.VXPGetProperty(ePropFont)->SetFont(font);
  (void)p.VXPGetProperty(ePropHAlign)->SetStringChoiceFromData(DWORD(text->GetHorzAlignment()));
  (void)p.VXPGetProperty(ePropVAlign)->SetStringChoiceFromData(DWORD(text->GetVertAlignment()));
  p.VXPGetProperty(ePropScaleWithText)->SetBool(base->GetScaleText());
}

// ---- the tag

bool VXAnnoContainerPropertyWnd::EditTag() {
  // The dialog is made on first use and then kept, so its suggestions survive until OnAppEvent
  // clears them.
  if (!m_pTagDialog) m_pTagDialog = std::make_unique<CDlgAnnoTag>(this);
  // The tag row exists only while the grid shows an object; with a layer or nothing shown, no
  // dialog opens.
  VXPropertyXTPGridItem* item = m_pGrid ? m_pGrid->FindItemByID(ePropTag) : nullptr;
  if (!item) return false;
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // The row's rectangle is relative to the grid's view, the client area to this window, so each is
  // converted by its own window. The dialog opens directly below the row, 10 pixels left of the
  // panel: a left edge at 500 gives 490.
  CRect row = item->GetItemRect();
  m_pGrid->GetGridView().ClientToScreen(&row);
  m_pTagDialog->m_nPosX = client.left - 10;
  m_pTagDialog->m_nPosY = row.bottom;
  m_pTagDialog->m_strTag = item->GetValue();
  // Cancelling leaves the property and its row as they were, and the false result keeps callers
  // from committing.
  if (m_pTagDialog->DoModal() != IDOK) return false;
  return SetTagItemText(m_pTagDialog->m_strTag);
}

// Writes the text into the property first and then refreshes the row from it. Nothing is committed
// here; callers follow up with CommitTagItem.
bool VXAnnoContainerPropertyWnd::SetTagItemText(const CString& strText) {
  VXPropertyXTPGridItem* item = m_pGrid ? m_pGrid->FindItemByID(ePropTag) : nullptr;
  if (!item || !item->GetProperty()) return false;
  item->GetProperty()->SetString(strText);
  m_pGrid->UpdateItemValue(item);
  return true;
}

void VXAnnoContainerPropertyWnd::CommitTagItem() {
  // The row is looked up again instead of being passed in: a modal dialog handles messages while
  // it is open, and one of them may have refilled the grid.
  if (VXPropertyXTPGridItem* item = m_pGrid ? m_pGrid->FindItemByID(ePropTag) : nullptr) item->CommitProperty();
}

bool VXAnnoContainerPropertyWnd::OnGridButton(int nButton, VXPropertyXTPGridItem* pItem, VXPropertyGridButtonRecord*) {
  if (nButton != 0) return false;
  // The tests run from left to right, so the dialog opens only for the tag's row. Button 0 is
  // answered with true even if nothing was edited.
  if (!pItem || pItem->GetID() != UINT(ePropTag) || !EditTag()) return true;
  CommitTagItem();
  return true;
}

// The object only decides how its tag is edited; the row belongs to what the grid shows. The
// caller must therefore have the object focused and the grid filled before this call.
void VXAnnoContainerPropertyWnd::EditObjectTag(VXAnnoObject* pObject) {
  VXPropertyXTPGridItem* item = m_pGrid ? m_pGrid->FindItemByID(ePropTag) : nullptr;
  if (!item || !pObject) return;
  // A face region's tag is a person's name and is edited in the dialog with its suggestions; the
  // row is selected first so that the user sees what the dialog belongs to. Other tags are typed
  // directly in the row.
  if (CRKViewerAnnoContainer::IsFaceRegion(pObject)) {
    m_pGrid->SetFocus();
    item->Select();
    if (EditTag()) CommitTagItem();
    return;
  }
  m_pGrid->FocusItem(item, true);
}
