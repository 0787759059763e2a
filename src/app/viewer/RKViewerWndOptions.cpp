// CRKViewerWnd: the option record with its defaults and ranges, its storing
// under the per-user and the per-workspace-and-mode keys, and the view
// option commands with their check marks.
#include <cmath>
#include <variant>

#include "base/RKException.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKDXWnd.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/workspaces/RKWorkspaceManager.h"

namespace {

using OptionsProps = CRKViewerWnd::CProperties;
using OptionsType = VXPropertySchema::EType;
using OptionsInt = __int64;

// One option of the record with its default and, where it has one, its
// range (min <= max).
struct ViewerOption {
  // Must agree with the alternative held in value: the schema and OptionsInRange go by type, while
  // OptionsSetDefault goes by the alternative.
  OptionsType type;
  int id;
  // The group the option is stored with: LoadViewerProperties and StoreViewerProperties move the
  // eGlobal and the eMode container as wholes, each under its own key.
  int container;
  std::variant<OptionsInt, double, bool, COLORREF, CSize> value;
  // A max below min means the option has no range. A row that leaves both off, such as
  // eHistogramGadget with its default 3, gets no schema bounds and is accepted with whatever value
  // it holds.
  double min = 0, max = -1;
};

// The ranges: a value read from the store outside them is not one the
// viewer can use (a grid layout, overlay or mode it lacks, a zoom its
// windows refuse, a Delete-key action it does not know).
const ViewerOption kViewerOptions[] = {
    {VXPropertySchema::TypeColor, OptionsProps::eBackground, OptionsProps::eGlobal, COLORREF{0x191919}},
    {VXPropertySchema::TypeColor, OptionsProps::eStripBase, OptionsProps::eGlobal, COLORREF{0x191919}},
    {VXPropertySchema::TypeColor, OptionsProps::eGridColor, OptionsProps::eGlobal, COLORREF{0x008000}},
    {VXPropertySchema::TypeColor, OptionsProps::eStripAccent, OptionsProps::eGlobal, COLORREF{0x00C0C0}},
    {VXPropertySchema::TypeInteger, OptionsProps::eDeleteAction, OptionsProps::eGlobal, OptionsInt{2}, 0, 8},
    {VXPropertySchema::TypeInteger, OptionsProps::eDeleteActionCtrl, OptionsProps::eGlobal, OptionsInt{1}, 0, 8},
    {VXPropertySchema::TypeInteger, OptionsProps::eDeleteActionShift, OptionsProps::eGlobal, OptionsInt{4}, 0, 8},
    {VXPropertySchema::TypeInteger, OptionsProps::eDeleteActionCtrlShift, OptionsProps::eGlobal, OptionsInt{8}, 0, 8},
    {VXPropertySchema::TypeInteger, OptionsProps::eGridLayout, OptionsProps::eMode, OptionsInt{0}, 0, 10},
    {VXPropertySchema::TypeBool, OptionsProps::eMaximizeOnHold, OptionsProps::eMode, false},
    {VXPropertySchema::TypeBool, OptionsProps::eGreyscale, OptionsProps::eMode, false},
    // 0 is fit to the window.
    {VXPropertySchema::TypeReal, OptionsProps::eZoom, OptionsProps::eMode, 0.0, 0, CRKDXWnd::kMaxZoom},
    {VXPropertySchema::TypeInteger, OptionsProps::eModeIndex, OptionsProps::eMode, OptionsInt{1}, 0, 3},
    {VXPropertySchema::TypeInteger, OptionsProps::eGridMode, OptionsProps::eMode, OptionsInt{0}, 0, 2},
    {VXPropertySchema::TypeBool, OptionsProps::eAnnotations, OptionsProps::eMode, true},
    {VXPropertySchema::TypeBool, OptionsProps::eVisualProxy, OptionsProps::eMode, false},
    {VXPropertySchema::TypeBool, OptionsProps::eLinkWindows, OptionsProps::eMode, true},
    {VXPropertySchema::TypeInteger, OptionsProps::eHistogramGadget, OptionsProps::eMode, OptionsInt{3}},
    {VXPropertySchema::TypeInteger, OptionsProps::eCollectionsGadget, OptionsProps::eMode, OptionsInt{17}},
    {VXPropertySchema::TypeInteger, OptionsProps::eTextGadget, OptionsProps::eMode, OptionsInt{5}},
    {VXPropertySchema::TypeSize, OptionsProps::eTextGadgetSize, OptionsProps::eMode, CSize(300, 150)},
    {VXPropertySchema::TypeInteger, OptionsProps::eDashboardGadget, OptionsProps::eMode, OptionsInt{33}},
    {VXPropertySchema::TypeInteger, OptionsProps::eFileNameGadget, OptionsProps::eMode, OptionsInt{0x10081}},
    {VXPropertySchema::TypeInteger, OptionsProps::eStripPane, OptionsProps::eMode, OptionsInt{16}},
    {VXPropertySchema::TypeSize, OptionsProps::eStripSizeHorizontal, OptionsProps::eMode, CSize(100, 100)},
    {VXPropertySchema::TypeSize, OptionsProps::eStripSizeVertical, OptionsProps::eMode, CSize(100, 100)},
    {VXPropertySchema::TypeInteger, OptionsProps::eCategoryPane, OptionsProps::eMode, OptionsInt{5}},
    {VXPropertySchema::TypeSize, OptionsProps::eCategoryPaneSize, OptionsProps::eMode, CSize(300, 0)},
    {VXPropertySchema::TypeInteger, OptionsProps::eFavouritesPane, OptionsProps::eMode, OptionsInt{3}},
    {VXPropertySchema::TypeSize, OptionsProps::eFavouritesPaneSize, OptionsProps::eMode, CSize(240, 0)},
    {VXPropertySchema::TypeInteger, OptionsProps::eAnnotationPane, OptionsProps::eMode, OptionsInt{5}},
    {VXPropertySchema::TypeSize, OptionsProps::eAnnotationPaneSize, OptionsProps::eMode, CSize(240, 0)},
    {VXPropertySchema::TypeBool, OptionsProps::eStatusBar, OptionsProps::eMode, true},
    {VXPropertySchema::TypeBool, OptionsProps::eStayOnTop, OptionsProps::eMode, false},
    {VXPropertySchema::TypeBool, OptionsProps::eGridOnly, OptionsProps::eMode, false},
};

// Writes the row's default through the setter that fits the type held in the variant. The
// constructor uses it to fill a new record and ResetOutOfRange to replace a refused value.
void OptionsSetDefault(VXProperty& property, const ViewerOption& option) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        // The last branch takes whatever the tests before it leave over, which is CSize. A type
        // added to the variant needs its own test ahead of it, or its value would go to SetSize.
        if constexpr (std::is_same_v<T, OptionsInt>)
          property.SetInt(value);
        else if constexpr (std::is_same_v<T, double>)
          property.SetReal(value);
        else if constexpr (std::is_same_v<T, bool>)
          property.SetBool(value);
        else if constexpr (std::is_same_v<T, COLORREF>)
          property.SetColor(static_cast<DWORD>(value));
        else
          property.SetSize(value);
      },
      option.value);
}

// Tells whether the property holds a value its row allows. With a range, a null value counts as
// outside, so ResetOutOfRange gives it the default; without one, null passes and stays null.
bool OptionsInRange(const VXProperty& property, const ViewerOption& option) {
  // Has to come first: colours, switches and sizes have no range and would otherwise be read with
  // GetInt below.
  if (option.max < option.min) return true;
  if (property.IsNull()) return false;
  // Integers are compared as doubles so that one pair of bounds serves both kinds. The integer
  // ranges in the table are small enough to be exact.
  const double value = option.type == VXPropertySchema::TypeReal ? property.GetReal() : double(property.GetInt());
  // Both ends belong to the range: for eZoom, 0 and kMaxZoom pass, while a NaN or an infinity is
  // refused.
  return std::isfinite(value) && value >= option.min && value <= option.max;
}

CRKViewerWnd::CProperties& OptionsProperties(CRKViewerWnd& viewer) { return viewer.GetProperties(); }

// Flips kHidden alone. The edge and the other flags of a hidden pane or gadget stay in the value,
// so a second call brings it back where it was.
void OptionsToggleBit(OptionsProps& p, int id) { p.SetInt(id, p.Int(id) ^ OptionsProps::kHidden); }

// The strip's place: hidden, bottom, right, top, left, hidden.
void OptionsStepStrip(OptionsProps& p) {
  const __int64 flags = p.Int(OptionsProps::eStripPane);
  constexpr __int64 kPositions = OptionsProps::ePaneLeft | OptionsProps::ePaneRight | OptionsProps::ePaneTop |
                                 OptionsProps::ePaneBottom;
  // The flags that are neither an edge nor kHidden. The steps from a visible strip put them back
  // beside the new edge.
  const __int64 rest = flags & ~(kPositions | OptionsProps::kHidden);
  // Also the result for a visible strip whose flags name no edge at all: none of the tests below
  // applies and it goes to the bottom.
  __int64 next = OptionsProps::ePaneBottom;
  // Tested before the edges, because the step that hides the strip leaves ePaneLeft set beside
  // kHidden. With the left edge tested first, a hidden strip would be hidden again at each step
  // and never come back.
  if (flags & OptionsProps::kHidden)
    next = OptionsProps::ePaneBottom;
  else if (flags & OptionsProps::ePaneBottom)
    next = rest | OptionsProps::ePaneRight;
  else if (flags & OptionsProps::ePaneRight)
    next = rest | OptionsProps::ePaneTop;
  else if (flags & OptionsProps::ePaneTop)
    next = rest | OptionsProps::ePaneLeft;
  else if (flags & OptionsProps::ePaneLeft)
    next = rest | OptionsProps::ePaneLeft | OptionsProps::kHidden;
  p.SetInt(OptionsProps::eStripPane, next);
}

// Steps through three states held in two high bits: 0x10000, then 0x20000, then neither bit with
// kHidden set, then 0x10000 again. The lower bits apart from kHidden are carried along unchanged.
void OptionsStepFileName(OptionsProps& p) {
  constexpr __int64 kFirst = 0x10000, kSecond = 0x20000;
  __int64 flags = p.Int(OptionsProps::eFileNameGadget);
  // The hidden state has neither bit, so it falls to the last branch, which clears kHidden and
  // starts again at kFirst. The default 0x10081 has kFirst set, so its first step leads to
  // kSecond.
  if (flags & kSecond)
    flags = (flags & ~kSecond) | OptionsProps::kHidden;
  else if (flags & kFirst)
    flags = (flags & ~(kFirst | OptionsProps::kHidden)) | kSecond;
  else
    flags = (flags & ~(kFirst | OptionsProps::kHidden)) | kFirst;
  p.SetInt(OptionsProps::eFileNameGadget, flags);
}

// What OnOptionCommand does once the record has changed. Each kind leads to ApplyProperties:
// eThenReload passes true for its second argument, and eThenStayOnTop adds a SetDisplayMode call.
// The values are compared for equality, so they cannot be combined like flags.
enum EOptionsThen : int { eThenApply = 0, eThenReload = 1, eThenStayOnTop = 2 };

// One command: what it changes, what follows, and its check mark (-1: none).
struct OptionsCommand {
  // Has to be unique in the table, as OptionsCommandOf stops at the first match.
  UINT id;
  // A plain function pointer, so the lambdas in the table can capture nothing. They reach their
  // state through the two arguments alone.
  void (*change)(CRKViewerWnd& viewer, OptionsProps& p);
  int then;
  // Null for a command without a mark, in which case SetCheck is not called. The record comes in
  // as const because this runs on user interface updates, which must not change options.
  int (*check)(const OptionsProps& p);
};

// Looks at the pane's own kHidden bit and not at eGridOnly, so a pane keeps its check mark while
// the grid-only view covers for it.
int OptionsShownCheck(const OptionsProps& p, int id) { return (p.Int(id) & OptionsProps::kHidden) ? 0 : 1; }

void OptionsShowPane(OptionsProps& p, int id) {
  // Grid only keeps the panels from showing whatever their own flags say (see LayOutPanel), so it
  // has to end for the switched pane to be seen.
  p.SetBool(OptionsProps::eGridOnly, false);
  OptionsToggleBit(p, id);
}

// The order of the rows has no effect. The first one steps eGridMode through 0, 1, 2 and back to
// 0, since (2 + 1) % 3 is 0, which keeps it inside the range 0 to 2 that kViewerOptions sets.
const OptionsCommand kOptionsCommands[] = {
    {CRKViewerWnd::eCmdShowGrid,
     [](CRKViewerWnd&, OptionsProps& p) { p.SetInt(OptionsProps::eGridMode, (p.Int(OptionsProps::eGridMode) + 1) % 3); },
     eThenApply, nullptr},
    {CRKViewerWnd::eCmdShowGridOff, [](CRKViewerWnd&, OptionsProps& p) { p.SetInt(OptionsProps::eGridMode, 0); },
     eThenApply, nullptr},
    {CRKViewerWnd::eCmdShowGridRot, [](CRKViewerWnd&, OptionsProps& p) { p.SetInt(OptionsProps::eGridMode, 1); },
     eThenApply, [](const OptionsProps& p) { return p.Int(OptionsProps::eGridMode) == 1 ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowGrid10, [](CRKViewerWnd&, OptionsProps& p) { p.SetInt(OptionsProps::eGridMode, 2); },
     eThenApply, [](const OptionsProps& p) { return p.Int(OptionsProps::eGridMode) == 2 ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowVisualProxy,
     [](CRKViewerWnd&, OptionsProps& p) {
       p.SetBool(OptionsProps::eVisualProxy, !p.Bool(OptionsProps::eVisualProxy));
       // Read again after the switch, so this applies just when the proxy has been turned on:
       // annotations are not wanted with it, and their pane is hidden. Turning the proxy off does
       // not bring the pane back.
       if (p.Bool(OptionsProps::eVisualProxy))
         p.SetInt(OptionsProps::eAnnotationPane, p.Int(OptionsProps::eAnnotationPane) | OptionsProps::kHidden);
     },
     eThenReload, [](const OptionsProps& p) { return p.Bool(OptionsProps::eVisualProxy) ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowGrayscale,
     [](CRKViewerWnd&, OptionsProps& p) { p.SetBool(OptionsProps::eGreyscale, !p.Bool(OptionsProps::eGreyscale)); },
     eThenReload, [](const OptionsProps& p) { return p.Bool(OptionsProps::eGreyscale) ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowHistogram,
     [](CRKViewerWnd&, OptionsProps& p) {
       // Gadgets carry the same kHidden bit in their flags as the panes do, so the same toggle and
       // the same check function serve both.
       OptionsToggleBit(p, OptionsProps::eHistogramGadget);
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eHistogramGadget); }},
    {CRKViewerWnd::eCmdShowText,
     [](CRKViewerWnd&, OptionsProps& p) {
       OptionsToggleBit(p, OptionsProps::eTextGadget);
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eTextGadget); }},
    {CRKViewerWnd::eCmdShowCols,
     [](CRKViewerWnd&, OptionsProps& p) {
       OptionsToggleBit(p, OptionsProps::eCollectionsGadget);
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eCollectionsGadget); }},
    {CRKViewerWnd::eCmdShowDashboard,
     [](CRKViewerWnd&, OptionsProps& p) {
       OptionsToggleBit(p, OptionsProps::eDashboardGadget);
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eDashboardGadget); }},
    {CRKViewerWnd::eCmdShowFileName, [](CRKViewerWnd&, OptionsProps& p) { OptionsStepFileName(p); }, eThenApply,
     [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eFileNameGadget); }},
    {CRKViewerWnd::eCmdShowStrip,
     [](CRKViewerWnd&, OptionsProps& p) {
       // The strip steps on from edge to edge instead of toggling, so its check mark stays on
       // through the four edges and goes off when the step reaches kHidden.
       OptionsStepStrip(p);
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eStripPane); }},
    {CRKViewerWnd::eCmdShowStatusBar,
     [](CRKViewerWnd&, OptionsProps& p) {
       // The status bar is a plain switch without edge or flags, hence Bool and SetBool in place
       // of OptionsToggleBit.
       p.SetBool(OptionsProps::eStatusBar, !p.Bool(OptionsProps::eStatusBar));
       p.SetBool(OptionsProps::eGridOnly, false);
     },
     eThenApply, [](const OptionsProps& p) { return p.Bool(OptionsProps::eStatusBar) ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowStayOnTop,
     [](CRKViewerWnd&, OptionsProps& p) { p.SetBool(OptionsProps::eStayOnTop, !p.Bool(OptionsProps::eStayOnTop)); },
     eThenStayOnTop, [](const OptionsProps& p) { return p.Bool(OptionsProps::eStayOnTop) ? 1 : 0; }},
    {CRKViewerWnd::eCmdShowCats, [](CRKViewerWnd&, OptionsProps& p) { OptionsShowPane(p, OptionsProps::eCategoryPane); },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eCategoryPane); }},
    {CRKViewerWnd::eCmdShowFavorites,
     [](CRKViewerWnd&, OptionsProps& p) { OptionsShowPane(p, OptionsProps::eFavouritesPane); }, eThenApply,
     [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eFavouritesPane); }},
    {CRKViewerWnd::eCmdShowAnnotations,
     [](CRKViewerWnd& viewer, OptionsProps& p) {
       // While the visual proxy is on, the user gets a message and the pane's flags stay as they
       // are. This agrees with the proxy command, which hides the pane.
       if (p.Bool(OptionsProps::eVisualProxy)) {
         CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_VIEWER_ANNO_PROXY", &viewer, CRKResManager::kButtonOK);
         // Leaves the change function alone; OnOptionCommand still goes on to apply the unchanged
         // record.
         return;
       }
       OptionsShowPane(p, OptionsProps::eAnnotationPane);
     },
     eThenApply, [](const OptionsProps& p) { return OptionsShownCheck(p, OptionsProps::eAnnotationPane); }},
    {CRKViewerWnd::eCmdShowGridOnly,
     [](CRKViewerWnd&, OptionsProps& p) { p.SetBool(OptionsProps::eGridOnly, !p.Bool(OptionsProps::eGridOnly)); },
     eThenApply, [](const OptionsProps& p) { return p.Bool(OptionsProps::eGridOnly) ? 1 : 0; }},
    {CRKViewerWnd::eCmdLinkWindows,
     [](CRKViewerWnd&, OptionsProps& p) { p.SetBool(OptionsProps::eLinkWindows, !p.Bool(OptionsProps::eLinkWindows)); },
     eThenApply, [](const OptionsProps& p) { return p.Bool(OptionsProps::eLinkWindows) ? 1 : 0; }},
};

// Returns null for an id outside the table, which OnOptionCommand turns into "not handled". The
// pointer leads into the static table and stays valid.
const OptionsCommand* OptionsCommandOf(UINT id) {
  for (const OptionsCommand& command : kOptionsCommands)
    if (command.id == id) return &command;
  return nullptr;
}

}  // namespace

// Builds the record from kViewerOptions: each row gives a template, its bounds if it has any, and
// the default value. A new option therefore needs its row there, and the record is usable before
// anything has been loaded.
CRKViewerWnd::CProperties::CProperties() {
  for (const ViewerOption& option : kViewerOptions) {
    const std::shared_ptr<VXPropertySchema> schema = AddInternalTemplate(option.type, option.id, option.container, 0);
    // Rows without a range have min 0 and max -1 and are left unbounded in the schema.
    if (schema && option.min <= option.max) {
      if (option.type == VXPropertySchema::TypeReal)
        schema->SetMinMaxReal(float(option.min), float(option.max));
      else
        schema->SetMinMaxInt(static_cast<__int64>(option.min), static_cast<__int64>(option.max));
    }
    // Looked up only after the template for the id has been added.
    if (VXProperty* property = VXPGetProperty(option.id)) OptionsSetDefault(*property, option);
  }
}

// A missing or null option reads as 0, not as its table default. For pane flags that means shown
// with no edge, and for eGridMode it means off.
__int64 CRKViewerWnd::CProperties::Int(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetInt() : 0;
}

// Missing and null both read as false, even for options that are on by default such as eStatusBar.
bool CRKViewerWnd::CProperties::Bool(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() && property->GetBool();
}

// The fallback 0.0 is a valid zoom and means fit to the window.
double CRKViewerWnd::CProperties::Real(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetReal() : 0.0;
}

// Writes without looking at the table's range, so callers must keep to it themselves, as the grid
// command does with its % 3. An unknown id is ignored.
void CRKViewerWnd::CProperties::SetInt(int id, __int64 value) {
  if (VXProperty* property = VXPGetProperty(id)) property->SetInt(value);
}

void CRKViewerWnd::CProperties::SetBool(int id, bool value) {
  if (VXProperty* property = VXPGetProperty(id)) property->SetBool(value);
}

// A refused value goes back to the row's default, not to the nearest bound: an eDeleteAction of 9
// becomes 2, not 8.
void CRKViewerWnd::CProperties::ResetOutOfRange() {
  for (const ViewerOption& option : kViewerOptions)
    if (VXProperty* property = VXPGetProperty(option.id); property && !OptionsInRange(*property, option))
      OptionsSetDefault(*property, option);
}

// Loading and storing both build their key here, so that they meet under the same one for a given
// mode.
CString CRKViewerWnd::ModePropertiesKey(int nMode) {
  return CRKWorkspaceManager::MakeSettingsKey(static_cast<LONG>(nMode), u"viewer.props");
}

// Reads in two stages, the global group and then the mode's group, with a range check after each.
// The second key depends on an option of the record, so the stages cannot be swapped or joined.
void CRKViewerWnd::LoadViewerProperties(CProperties& props) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (VXPropertyContainer* global = props.VXPGetPropertyContainer(CProperties::eGlobal))
    store->GetU(kGlobalPropertiesKey, *global, props.VXPGetSchemaContainer());
  // The mode's key comes from the record as it stands: a value read there
  // outside its range would name another key.
  props.ResetOutOfRange();
  // eModeIndex belongs to the very group read here. The key is made from the index held before the
  // read, which for a new record is the default 1.
  if (VXPropertyContainer* mode = props.VXPGetPropertyContainer(CProperties::eMode))
    store->GetUM(ModePropertiesKey(int(props.Int(CProperties::eModeIndex))), *mode, props.VXPGetSchemaContainer());
  // The second check covers what the mode's key has just delivered, a changed eModeIndex or
  // eGridLayout for instance.
  props.ResetOutOfRange();
  // Loading always ends with this option off, whatever was stored. It has to follow the read of
  // the mode's group, which could turn it on.
  props.SetBool(CProperties::eMaximizeOnHold, false);
}

void CRKViewerWnd::StoreViewerProperties(const CProperties& props) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // Gathers the results of both writes, so that a failure leads to one log entry. The caller
  // learns nothing of it, as the function returns no value.
  bool stored = true;
  if (const VXPropertyContainer* global = props.VXPGetPropertyContainer(CProperties::eGlobal))
    stored = store->SetU(kGlobalPropertiesKey, *global) && stored;
  // The store call stands to the left of the &&, so the mode's options are written even when the
  // global ones could not be.
  if (const VXPropertyContainer* mode = props.VXPGetPropertyContainer(CProperties::eMode))
    stored = store->SetUM(ModePropertiesKey(int(props.Int(CProperties::eModeIndex))), *mode) && stored;
  if (!stored)
    COrvidaApp::LogToProgram(true, u"CRKViewerWnd: the viewer's options cannot be stored.", __LINE__, RK_SOURCE_FILE);
}

// Serves both the update of a command's menu or toolbar state and its execution. True means the
// command has been dealt with here; false leaves it to the caller to look further.
bool CRKViewerWnd::OnOptionCommand(UINT nID, int nCode, void* pExtra) {
  if (nID == eCmdShowClipping) {
    if (nCode == CN_UPDATE_COMMAND_UI_CODE && pExtra) static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
    return nCode == CN_UPDATE_COMMAND_UI_CODE || nCode == CN_COMMAND;
  }
  const OptionsCommand* command = OptionsCommandOf(nID);
  if (!command) return false;
  CProperties& props = OptionsProperties(*this);
  // An update reads the record and changes only the user interface item; without an item to fill
  // it reports the command as not handled.
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    if (!cmdUI) return false;
    cmdUI->Enable(TRUE);
    if (command->check) cmdUI->SetCheck(command->check(props));
    return true;
  }
  if (nCode != CN_COMMAND) return false;
  // The record is changed first and applied afterwards, since ApplyProperties is handed this same
  // object.
  command->change(*this, props);
  // The member is a copy of the option and is refreshed before ApplyProperties, so that the two
  // agree by the time the options take effect.
  if (nID == eCmdLinkWindows) m_bLinkWindows = props.Bool(CProperties::eLinkWindows);
  ApplyProperties(props, command->then == eThenReload, true);
  // The display mode itself stays the same; it is set once more because eStayOnTop has changed.
  // This comes after the options have been applied.
  if (command->then == eThenStayOnTop) SetDisplayMode(m_nDisplayMode, false);
  return true;
}
