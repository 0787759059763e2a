// VXFileWnd::CProperties: the file window's settings schema, its defaults
// and where each container is kept (see VXFileWnd.h; the window itself is
// in VXFileWnd.cpp).
#include <vector>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/workspaces/RKWorkspaceManager.h"

namespace {

// Builds a settings schema on construction and moves its three containers to and from the settings
// stores. Templates are registered first, two groups by separate methods, then the containers are
// named and each default is written into both the property and its template. LoadContainers and
// StoreContainer work on the finished schema: the view container has a key for each view, the
// colours and UI containers one fixed key each. The typed getters read a value or answer the
// caller's fallback, and the derived default colours are computed through GetColor as well.
typedef VXPropertySchema FileWndPropSchema;
typedef VXFileWnd::CProperties FileWndProps;

// One row registers one template. It meets its row in kFileWndPropDefaults only through the id, so
// a new row here needs one there too, or it gets no default from this schema.
struct SFileWndPropTemplate {
  const char16_t* key;
  int id;
  FileWndPropSchema::EType type;
  // Decides the key the value is stored under: filewnd.backcolor, id 10, goes with kKeyColors,
  // filewnd.ui.kb.ldblclk, id 1800, with kKeyUI.
  int container;
  DWORD options;
};

constexpr FileWndPropSchema::EType kFWColor = FileWndPropSchema::TypeColor;
constexpr FileWndPropSchema::EType kFWBool = FileWndPropSchema::TypeBool;
constexpr FileWndPropSchema::EType kFWChoice = FileWndPropSchema::TypeStringChoice;
constexpr DWORD kFWBoolOptions = FileWndPropSchema::OptionBoolYesNo;  // 16
constexpr DWORD kFWBlendOptions = 256;
constexpr int kFWLook = FileWndProps::eContainerColors, kFWUI = FileWndProps::eContainerUI;

// The look and behaviour, in the order they are registered.
constexpr SFileWndPropTemplate kFileWndPropTemplates[] = {
    {u"filewnd.backcolor", 10, kFWColor, kFWLook, 0},
    {u"filewnd.textcolor", 11, kFWColor, kFWLook, 0},
    {u"filewnd.labelblend", 25, FileWndPropSchema::TypeInteger, kFWLook, kFWBlendOptions},
    {u"filewnd.hladjust", 20, kFWChoice, kFWLook, 0},
    {u"filewnd.group.bar.normal", 30, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.normaltext", 40, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.focused", 50, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.focusedtext", 60, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.selected", 70, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.selectedtext", 80, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.selectedfocused", 90, kFWColor, kFWLook, 0},
    {u"filewnd.group.bar.selectedfocusedtext", 100, kFWColor, kFWLook, 0},
    {u"filewnd.group.container.backcolor", 150, kFWColor, kFWLook, 0},
    {u"filewnd.panel.text", 300, kFWColor, kFWLook, 0},
    {u"filewnd.panel.normal", 210, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dhi.normal", 400, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dsh.normal", 500, kFWColor, kFWLook, 0},
    {u"filewnd.panel.framecolor.normal", 550, kFWColor, kFWLook, 0},
    {u"filewnd.panel.selected", 220, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dhi.selected", 410, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dsh.selected", 510, kFWColor, kFWLook, 0},
    {u"filewnd.panel.framecolor.selected", 551, kFWColor, kFWLook, 0},
    {u"filewnd.panel.focused", 230, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dhi.focused", 420, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dsh.focused", 520, kFWColor, kFWLook, 0},
    {u"filewnd.panel.framecolor.focused", 552, kFWColor, kFWLook, 0},
    {u"filewnd.panel.selectedfocused", 240, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dhi.selectedfocused", 430, kFWColor, kFWLook, 0},
    {u"filewnd.panel.3dsh.selectedfocused", 530, kFWColor, kFWLook, 0},
    {u"filewnd.panel.framecolor.selectedfocused", 553, kFWColor, kFWLook, 0},
    {u"filewnd.panel.thumbframe.enabled", 610, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.panel.thumbframe.color", 600, kFWColor, kFWLook, 0},
    {u"filewnd.panel.thumbback.enabled", 710, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.panel.thumbback.color", 700, kFWColor, kFWLook, 0},
    {u"filewnd.panel.fill", 200, kFWChoice, kFWLook, 0},
    {u"filewnd.grid.alternatecolors", 1400, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.grid.text", 900, kFWColor, kFWLook, 0},
    {u"filewnd.grid.normal", 800, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dhi.normal", 1000, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dsh.normal", 1100, kFWColor, kFWLook, 0},
    {u"filewnd.grid.selected", 810, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dhi.selected", 1010, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dsh.selected", 1110, kFWColor, kFWLook, 0},
    {u"filewnd.grid.focused", 820, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dhi.focused", 1020, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dsh.focused", 1120, kFWColor, kFWLook, 0},
    {u"filewnd.grid.selectedfocused", 830, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dhi.selectedfocused", 1030, kFWColor, kFWLook, 0},
    {u"filewnd.grid.3dsh.selectedfocused", 1130, kFWColor, kFWLook, 0},
    {u"filewnd.grid.thumbframe.enabled", 1210, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.grid.thumbframe.color", 1200, kFWColor, kFWLook, 0},
    {u"filewnd.grid.thumbback.enabled", 1310, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.grid.thumbback.color", 1300, kFWColor, kFWLook, 0},
    {u"filewnd.caption.backcolor.dark", 1550, kFWColor, kFWLook, 0},
    {u"filewnd.caption.backcolor.light", 1560, kFWColor, kFWLook, 0},
    {u"filewnd.caption.backcolor.filtered", 1561, kFWColor, kFWLook, 0},
    {u"filewnd.caption.backcolor.searching", 1562, kFWColor, kFWLook, 0},
    {u"filewnd.caption.textcolor", 1570, kFWColor, kFWLook, 0},
    {u"filewnd.caption.textcolor.highlight", 1580, kFWColor, kFWLook, 0},
    {u"filewnd.caption.textcolor.dimmed", 1590, kFWColor, kFWLook, 0},
    {u"filewnd.caption.textcolor.filtered", 1591, kFWColor, kFWLook, 0},
    {u"filewnd.caption.showcolorbar", 1595, kFWBool, kFWLook, kFWBoolOptions},
    {u"filewnd.ui.kb.ldblclk", 1800, kFWChoice, kFWUI, 0},
    {u"filewnd.ui.kb.ldblclk.ctrl", 1801, kFWChoice, kFWUI, 0},
    {u"filewnd.ui.kb.ldblclk.shift", 1802, kFWChoice, kFWUI, 0},
    {u"filewnd.ui.kb.ldblclk.shiftctrl", 1803, kFWChoice, kFWUI, 0},
};

// How a default of the look is made.
enum EFileWndDefault { eFWFixed, eFWAppColor, eFWInt, eFWBool, eFWChoice, eFWLighten, eFWDarken };
// One row gives one property its default, and how says the way value and source are read: {25,
// eFWInt, 50, 0} sets the number 50, {410, eFWLighten, 16, 220} lightens the colour of property
// 220 by 16, and a choice row reads neither.
struct SFileWndPropDefault {
  int id;
  EFileWndDefault how;
  DWORD value;  // the colour, number or bool; the application setting's id; the amount
  int source;   // a derived colour's source property
};

// In the order they are set: a derived colour's source comes first.
constexpr SFileWndPropDefault kFileWndPropDefaults[] = {
    {10, eFWAppColor, CAppSettings::ePrefPanelBackgroundDark, 0},
    {11, eFWAppColor, CAppSettings::ePrefPanelTextDark, 0},
    {20, eFWChoice, 0, 0},
    {25, eFWInt, 50, 0},
    {30, eFWFixed, RGB(95, 95, 95), 0},
    {40, eFWFixed, RGB(192, 192, 192), 0},
    {50, eFWFixed, RGB(192, 192, 192), 0},
    {60, eFWFixed, RGB(0, 0, 0), 0},
    {70, eFWFixed, RGB(220, 220, 220), 0},
    {80, eFWFixed, RGB(0, 0, 0), 0},
    {90, eFWFixed, RGB(220, 220, 220), 0},
    {100, eFWFixed, RGB(0, 0, 0), 0},
    {150, eFWFixed, RGB(51, 51, 51), 0},
    {210, eFWFixed, RGB(41, 41, 41), 0},
    {220, eFWFixed, RGB(64, 0, 0), 0},
    {230, eFWFixed, RGB(192, 192, 192), 0},
    {240, eFWFixed, RGB(92, 0, 0), 0},
    {300, eFWFixed, RGB(149, 149, 149), 0},
    {400, eFWFixed, RGB(41, 41, 41), 0},
    {410, eFWLighten, 16, 220},
    {420, eFWLighten, 16, 230},
    {430, eFWLighten, 16, 240},
    {500, eFWFixed, RGB(16, 16, 16), 0},
    {510, eFWDarken, 16, 220},
    {520, eFWDarken, 16, 230},
    {530, eFWDarken, 16, 240},
    {550, eFWDarken, 32, 210},
    {551, eFWDarken, 32, 220},
    {552, eFWFixed, RGB(255, 255, 9), 0},
    {553, eFWFixed, RGB(255, 255, 9), 0},
    {600, eFWFixed, RGB(128, 0, 0), 0},
    {610, eFWBool, 0, 0},
    {700, eFWFixed, RGB(0, 0, 0), 0},
    {710, eFWBool, 0, 0},
    {200, eFWChoice, 0, 0},
    {800, eFWFixed, RGB(95, 95, 95), 0},
    {810, eFWFixed, RGB(89, 125, 150), 0},
    {820, eFWFixed, RGB(99, 168, 162), 0},
    {830, eFWFixed, RGB(138, 0, 0), 0},
    {900, eFWFixed, RGB(234, 234, 234), 0},
    {1000, eFWFixed, RGB(119, 119, 119), 0},
    {1010, eFWFixed, RGB(103, 139, 166), 0},
    {1020, eFWFixed, RGB(111, 146, 170), 0},
    {1030, eFWFixed, RGB(152, 0, 0), 0},
    {1100, eFWFixed, RGB(51, 51, 51), 0},
    {1110, eFWFixed, RGB(83, 115, 140), 0},
    {1120, eFWFixed, RGB(78, 108, 131), 0},
    {1130, eFWFixed, RGB(100, 0, 0), 0},
    {1200, eFWFixed, RGB(128, 0, 0), 0},
    {1210, eFWBool, 0, 0},
    {1300, eFWFixed, RGB(0, 0, 0), 0},
    {1310, eFWBool, 0, 0},
    {1400, eFWBool, 1, 0},
    {1550, eFWFixed, RGB(50, 50, 50), 0},
    {1560, eFWFixed, RGB(70, 70, 70), 0},
    {1561, eFWFixed, RGB(15, 80, 160), 0},
    {1562, eFWFixed, RGB(160, 15, 80), 0},
    {1570, eFWFixed, RGB(192, 192, 192), 0},
    {1580, eFWFixed, RGB(255, 128, 0), 0},
    {1590, eFWFixed, RGB(128, 128, 128), 0},
    {1591, eFWFixed, RGB(192, 192, 192), 0},
    {1595, eFWBool, 1, 0},
    {1800, eFWChoice, 0, 0},
    {1801, eFWChoice, 0, 0},
    {1802, eFWChoice, 0, 0},
    {1803, eFWChoice, 0, 0},
};

// The id of filewnd.ui.kb.ldblclk.shift in the template table.
constexpr int kFileWndHiddenChoice = 1802;
constexpr int kFileWndLabelBlendMax = 100;

// The application setting's colour as it stands now; black before there are settings.
COLORREF FileWndAppColor(int id) {
  // An application of another class, or none, becomes null here. Each later step passes the null
  // on, so a missing application, settings object or property, or a null value, all end in black.
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : RGB(0, 0, 0);
}

// The template's default choice, else its first; else the value stays empty.
void FileWndSelectChoice(VXProperty& property) {
  // The property must have a template, which is dereferenced here.
  const FileWndPropSchema& schema = *property.Template();
  FileWndPropSchema::SStringChoiceItem choice;
  if (schema.GetDefaultStringChoice(choice))
    property.SetStringChoice(choice);
  else if (!schema.Properties().Choices.empty())
    property.SetStringChoice(schema.Properties().Choices.front());
}

CString FileWndResourceText(const char16_t* id) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a manager the text is empty, and so is the container name BuildSchema makes of it.
  return resources ? resources->GetString(id) : CString();
}

}  // namespace

VXFileWnd::CProperties::CProperties() { BuildSchema(); }

// The order matters. The lookups after the registration skip whatever they do not find, so
// defaults set before the templates exist would be lost without a sign.
void VXFileWnd::CProperties::BuildSchema() {
  RegisterInternalTemplates();
  RegisterLookTemplates();
  if (VXPropertyContainer* colors = VXPGetPropertyContainer(eContainerColors))
    colors->Name() = FileWndResourceText(u"FILEWND_SETTINGS_PROPERTYSET_NAME_COLORS");
  if (VXPropertyContainer* ui = VXPGetPropertyContainer(eContainerUI))
    ui->Name() = FileWndResourceText(u"FILEWND_SETTINGS_PROPERTYSET_NAME_UI");
  SetInternalDefaults();
  SetLookDefaults();
  // This property was registered and given its default like its neighbours; only the hidden flag
  // sets it apart.
  if (VXProperty* hidden = VXPGetProperty(kFileWndHiddenChoice)) hidden->Template()->SetHidden(true);
}

// Registers the window's own state by id and type alone, without a resource key and without the
// resource manager.
void VXFileWnd::CProperties::RegisterInternalTemplates() {
  const struct {
    int id;
    FileWndPropSchema::EType type;
  } internal[] = {
      {ePropLayoutId, FileWndPropSchema::TypeString},  {ePropSortName, FileWndPropSchema::TypeString},
      {ePropSortDescending, kFWBool},                  {ePropRememberLayout, kFWBool},
      {ePropGroupLevels, FileWndPropSchema::TypeInteger}, {ePropShowGroups, kFWBool},
      {ePropFlatten, kFWBool},                         {ePropPauseCount, FileWndPropSchema::TypeInteger},
  };
  // All go to the view container, so they are kept for each view rather than once for the
  // application.
  for (const auto& entry : internal) AddInternalTemplate(entry.type, entry.id, eContainerView, 0);
}

// A key the resource file lacks still gets its template, captioned
// "#MISSING (key)" by the resource manager, with this schema's default.
void VXFileWnd::CProperties::RegisterLookTemplates() {
  // Fetched once for the whole loop: either all rows go through the manager or all take the path
  // without it.
  CRKResManager* resources = CRKResManager::Instance();
  for (const SFileWndPropTemplate& entry : kFileWndPropTemplates) {
    if (resources) {
      resources->AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, 0, entry.options, entry.container);
      continue;
    }
    // Without a manager the schema still gets all its templates. The caption has the same form, as
    // in "#MISSING (filewnd.backcolor)", and serves for all three text arguments.
    CString missing;
    missing.Format(u"#MISSING (%s)", entry.key);
    AddTemplate(entry.type, entry.id, entry.container, missing, 0, entry.options, missing, missing);
  }
}

// The layout id starts as null while the sort name starts as an empty text, so IsNull can tell a
// layout that was never set from one that was.
void VXFileWnd::CProperties::SetInternalDefaults() {
  const auto set = [this](int id, auto&& apply) {
    if (VXProperty* property = VXPGetProperty(id)) {
      apply(*property);
      // Data is read after apply has run, so the template's default is the value just set and not
      // the one before it.
      property->Template()->SetDefault(property->Data());
    }
  };
  set(ePropLayoutId, [](VXProperty& p) { p.SetNull(true); });
  set(ePropSortName, [](VXProperty& p) { p.SetString(u""); });
  set(ePropSortDescending, [](VXProperty& p) { p.SetBool(false); });
  set(ePropGroupLevels, [](VXProperty& p) { p.SetInt(1); });
  set(ePropShowGroups, [](VXProperty& p) { p.SetBool(false); });
  set(ePropFlatten, [](VXProperty& p) { p.SetBool(false); });
  set(ePropRememberLayout, [](VXProperty& p) { p.SetBool(true); });
  set(ePropPauseCount, [](VXProperty& p) { p.SetInt(1000); });
}

// Each value becomes its template's default, so that a reset restores
// exactly it (a derived colour included).
void VXFileWnd::CProperties::SetLookDefaults() {
  // Rows run in table order, and a derived colour reads what its source holds at that moment. Row
  // 410 lightens property 220, which an earlier row set to RGB(64, 0, 0); moved ahead of that row
  // it would start from whatever 220 held before.
  for (const SFileWndPropDefault& entry : kFileWndPropDefaults) {
    VXProperty* property = VXPGetProperty(entry.id);
    if (!property) continue;
    switch (entry.how) {
      case eFWFixed: property->SetColor(entry.value); break;
      // The row's value is the id of an application setting here, not a colour. The colour is
      // copied once, so a later change of that setting does not reach this default until a schema
      // is built anew.
      case eFWAppColor: property->SetColor(static_cast<DWORD>(FileWndAppColor(static_cast<int>(entry.value)))); break;
      case eFWInt: property->SetInt(entry.value); break;
      case eFWBool: property->SetBool(entry.value != 0); break;
      case eFWChoice: FileWndSelectChoice(*property); break;
      case eFWLighten:
      case eFWDarken: {
        const COLORREF source = GetColor(entry.source, RGB(0, 0, 0));
        const LONG amount = static_cast<LONG>(entry.value);
        // The amount comes straight from the row: 16 for the 3dhi and 3dsh colours, 32 for frame
        // colours 550 and 551.
        property->SetColor(static_cast<DWORD>(entry.how == eFWLighten ? CRKPaintManager::LightenColor(source, amount)
                                                                       : CRKPaintManager::DarkenColor(source, amount)));
        break;
      }
    }
    // Only this property gets a range, 0 to 100.
    if (entry.id == ePropLabelBlend) property->Template()->SetMinMaxInt(0, kFileWndLabelBlendMax);
    // After the switch, so that it covers each kind of row and takes the value the switch has just
    // set.
    property->Template()->SetDefault(property->Data());
  }
}

// Loading and storing both take the key from here, so a view finds again what it stored. A change
// to the text would leave the settings already stored under the old key unread.
CString VXFileWnd::CProperties::ViewKey(int viewKeyId) {
  return CRKWorkspaceManager::MakeSettingsKey(viewKeyId, u"filewnd.settings.0");
}

// True only when each load that was tried succeeded. A container that does not exist is passed
// over and does not count as a failure.
bool VXFileWnd::CProperties::LoadContainers(int viewKeyId) {
  bool all = true;
  if (VXPropertyContainer* view = VXPGetPropertyContainer(eContainerView))
    all = VXSettingsStore::DBIDInstance()->GetU(ViewKey(viewKeyId), *view, VXPGetSchemaContainer()) && all;
  // The call stands to the left of "&& all", so it runs whatever came before. If the view's load
  // answers false, the colours and the UI are still loaded and the result stays false; with "all"
  // on the left the first failure would skip the rest.
  if (VXPropertyContainer* colors = VXPGetPropertyContainer(eContainerColors))
    all = VXSettingsStore::Instance()->GetU(kKeyColors, *colors, VXPGetSchemaContainer()) && all;
  if (VXPropertyContainer* ui = VXPGetPropertyContainer(eContainerUI))
    all = VXSettingsStore::Instance()->GetU(kKeyUI, *ui, VXPGetSchemaContainer()) && all;
  return all;
}

// Stores one container and leaves the others alone. viewKeyId counts for the view container only.
// False means a missing container, an unknown number or a store that failed. Each case must name
// the same store and key as LoadContainers.
bool VXFileWnd::CProperties::StoreContainer(int container, int viewKeyId) {
  const VXPropertyContainer* properties = VXPGetPropertyContainer(container);
  if (!properties) return false;
  switch (container) {
    case eContainerView: return VXSettingsStore::DBIDInstance()->SetU(ViewKey(viewKeyId), *properties);
    case eContainerColors: return VXSettingsStore::Instance()->SetU(kKeyColors, *properties);
    case eContainerUI: return VXSettingsStore::Instance()->SetU(kKeyUI, *properties);
    default: return false;
  }
}

// The fallback stands in for a missing or a null property only, so a stored false comes back as
// false even when the fallback is true.
bool VXFileWnd::CProperties::GetBool(int id, bool fallback) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

// As GetBool: a stored 0 is a value and wins over the fallback.
__int64 VXFileWnd::CProperties::GetInt(int id, __int64 fallback) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? property->GetInt() : fallback;
}

// SetLookDefaults reads its source colours through this while it is still setting defaults, so it
// must give the property's present value, not its template's default.
COLORREF VXFileWnd::CProperties::GetColor(int id, COLORREF fallback) const {
  const VXProperty* property = VXPGetProperty(id);
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : fallback;
}
