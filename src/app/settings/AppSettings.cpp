// CAppSettings: the preference table in its registration order, the
// defaults (fixed, from the resource file or computed at construction), the
// load and save through the settings store, the pack-and-go keys and the
// small conversions into toolkit values (see AppSettings.h).
#include "src/app/settings/AppSettings.h"

#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "gdi/WinGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXResManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/DataProtection.h"
#include "win32/Gdi.h"

namespace {

using Type = VXPropertySchema::EType;

// The flag words of the table: internal and hidden templates; Yes/No,
// masked, slider and spin editors.
constexpr DWORD kAppSettingsInternal = VXPropertySchema::FlagInternal;
constexpr DWORD kAppSettingsHidden = VXPropertySchema::FlagHidden;
constexpr DWORD kAppSettingsYesNo = VXPropertySchema::OptionBoolYesNo;
constexpr DWORD kAppSettingsMasked = VXPropertySchema::OptionPassword;
constexpr DWORD kAppSettingsSlider = 0x100;
constexpr DWORD kAppSettingsSpin = 0x200;

// Where a default comes from: the value of the table, the resource file's
// items (the choices), or the program's state at construction.
enum class AppSettingsSource { Value, Resource, Computed };

struct SAppSettingsTemplate {
  int id;
  const char16_t* key;  // null: an internal template without key
  Type type;
  DWORD flags;
  DWORD options;
  AppSettingsSource source;
  __int64 value;  // a truth value, a number or a COLORREF
  bool range;
  __int64 minimum, maximum;
};

constexpr SAppSettingsTemplate AppSettingsInternal(int id, Type type, __int64 value, AppSettingsSource source) {
  return {id, nullptr, type, kAppSettingsInternal, 0, source, value, false, 0, 0};
}
constexpr SAppSettingsTemplate AppSettingsYesNo(int id, const char16_t* key, bool value, DWORD flags = 0) {
  return {id, key, Type::TypeBool, flags, kAppSettingsYesNo, AppSettingsSource::Value, value ? 1 : 0, false, 0, 0};
}
constexpr SAppSettingsTemplate AppSettingsColor(int id, const char16_t* key, COLORREF color) {
  return {id, key, Type::TypeColor, 0, 0, AppSettingsSource::Value, static_cast<__int64>(color), false, 0, 0};
}
constexpr SAppSettingsTemplate AppSettingsInt(int id, const char16_t* key, __int64 value, __int64 minimum,
                                              __int64 maximum, DWORD flags = 0, DWORD options = 0) {
  return {id, key, Type::TypeInteger, flags, options, AppSettingsSource::Value, value, true, minimum, maximum};
}
constexpr SAppSettingsTemplate AppSettingsChoice(int id, const char16_t* key, DWORD flags = 0) {
  return {id, key, Type::TypeStringChoice, flags, 0, AppSettingsSource::Resource, 0, false, 0, 0};
}
constexpr SAppSettingsTemplate AppSettingsComputed(int id, const char16_t* key, Type type, bool range = false,
                                                   __int64 minimum = 0, __int64 maximum = 0) {
  return {id, key, type, 0, 0, AppSettingsSource::Computed, 0, range, minimum, maximum};
}
constexpr SAppSettingsTemplate AppSettingsText(int id, const char16_t* key, DWORD options = 0) {
  return {id, key, Type::TypeString, 0, options, AppSettingsSource::Value, 0, false, 0, 0};
}

// Every preference in the order the constructor registers it.
constexpr SAppSettingsTemplate kAppSettingsTemplates[] = {
    AppSettingsInternal(10, Type::TypeString, 0, AppSettingsSource::Computed),
    AppSettingsInternal(11, Type::TypeBool, 1, AppSettingsSource::Value),
    AppSettingsInternal(12, Type::TypeBool, 1, AppSettingsSource::Value),
    AppSettingsYesNo(5000, u"app.ui.sec.apppanel.allow_om", true),
    AppSettingsComputed(1, u"app.settingsstorefilename", Type::TypeFileName),
    AppSettingsChoice(2, u"app.skin"),
    AppSettingsText(3, u"app.user.alias"),
    AppSettingsComputed(80, u"app.shfhtmlpanel", Type::TypePath),
    AppSettingsComputed(81, u"app.shfpresets", Type::TypePath),
    AppSettingsComputed(82, u"app.shfscripts", Type::TypePath),
    AppSettingsYesNo(15, u"app.checkforupdate", true),
    AppSettingsYesNo(16, u"app.showpopups", true),
    AppSettingsYesNo(20, u"app.autoloaddb", true),
    AppSettingsChoice(21, u"app.diagnosisprompt"),
    AppSettingsYesNo(22, u"app.readonlydb", false),
    AppSettingsChoice(25, u"app.backup.prompt"),
    AppSettingsYesNo(30, u"app.userecyclebin", true),
    AppSettingsYesNo(40, u"app.useloaderoverlay", true),
    AppSettingsYesNo(50, u"app.et.verboselogging", false),
    AppSettingsYesNo(60, u"app.preventsleep", true),
    AppSettingsYesNo(100, u"app.movecopystacks", true),
    AppSettingsChoice(110, u"app.autostackcopies"),
    AppSettingsChoice(120, u"app.autoversioncopies"),
    AppSettingsYesNo(400, u"app.preview.showanno", true),
    AppSettingsYesNo(410, u"app.preview.showmci", true),
    AppSettingsYesNo(411, u"app.preview.showmhtml", true),
    AppSettingsYesNo(900, u"app.ui.usegrayscaleicons", false),
    AppSettingsChoice(920, u"app.ui.menusize"),
    AppSettingsChoice(930, u"app.ui.tbsize"),
    AppSettingsChoice(944, u"app.ui.iconsize"),
    AppSettingsChoice(940, u"app.ui.treeiconsize"),
    AppSettingsChoice(950, u"app.ui.tabstyle"),
    AppSettingsYesNo(980, u"app.ui.autohidefast", true),
    AppSettingsColor(2000, u"app.ui.tooltip.background", RGB(230, 230, 230)),
    AppSettingsColor(2100, u"app.ui.tooltip.textcolor", RGB(0, 0, 0)),
    AppSettingsInternal(2200, Type::TypeRect, 4, AppSettingsSource::Value),
    AppSettingsColor(2300, u"app.ui.infopopup.background", RGB(50, 50, 50)),
    AppSettingsColor(2310, u"app.ui.infopopup.textcolor", RGB(200, 200, 200)),
    AppSettingsInt(3320, u"app.ui.infopopup.showtime", 3, 1, 10),
    AppSettingsComputed(3330, u"app.ui.infopopup.fontsize", Type::TypeInteger, true, 6, 99),
    AppSettingsColor(3000, u"app.ui.thumbbackcolor", RGB(0, 0, 0)),
    AppSettingsYesNo(3003, u"app.ui.thumbnailsettings", true),
    AppSettingsInt(3001, u"app.ui.thumbnailsharpen", 100, 0, 200, 0, kAppSettingsSlider),
    AppSettingsInt(3002, u"app.ui.thumbnailvibrance", 25, 0, 100, 0, kAppSettingsSlider),
    AppSettingsYesNo(3004, u"app.ui.thumbnailapplyicc", false),
    AppSettingsInt(4000, u"app.ui.resolution", 240, 72, 99999),
    AppSettingsYesNo(4001, u"app.ui.useimagedpi", true),
    AppSettingsYesNo(4050, u"app.ui.thumbtips", true),
    AppSettingsChoice(4051, u"app.ui.thumbtips.size"),
    AppSettingsYesNo(4100, u"app.ui.rejects.dim", true),
    AppSettingsYesNo(4110, u"app.ui.rejects.usedel", true),
    AppSettingsColor(1000, u"panels.colors.backgrounddark", RGB(50, 50, 50)),
    AppSettingsColor(1001, u"panels.colors.backgrounddark.selected", RGB(80, 80, 80)),
    AppSettingsColor(1010, u"panels.colors.textcolordark", RGB(192, 192, 192)),
    AppSettingsColor(1020, u"panels.colors.highlightcolordark", RGB(255, 128, 0)),
    AppSettingsColor(1030, u"panels.colors.textcolordark.dimmed", RGB(128, 128, 128)),
    AppSettingsColor(1040, u"panels.colors.textcolordark.readonly", RGB(164, 164, 164)),
    AppSettingsComputed(1050, u"panels.colors.backgroundlight", Type::TypeColor),
    AppSettingsComputed(1060, u"panels.colors.textcolorlight", Type::TypeColor),
    AppSettingsColor(1070, u"panels.colors.highlightcolorlight", RGB(0, 0, 255)),
    AppSettingsComputed(1080, u"panels.colors.textcolorlight.dimmed", Type::TypeColor),
    AppSettingsComputed(1090, u"panels.colors.textcolorlight.readonly", Type::TypeColor),
    AppSettingsColor(3100, u"panels.colors.attr.background", RGB(255, 255, 255)),
    AppSettingsColor(3101, u"panels.colors.attr.background.alt", RGB(239, 239, 239)),
    AppSettingsColor(3102, u"panels.colors.attr.background.sel", RGB(49, 156, 255)),
    AppSettingsColor(3105, u"panels.colors.attr.text", RGB(0, 0, 0)),
    AppSettingsColor(3106, u"panels.colors.attr.text.alt", RGB(0, 0, 0)),
    AppSettingsColor(3107, u"panels.colors.attr.text.sel", RGB(255, 255, 255)),
    AppSettingsColor(3108, u"panels.colors.attr.link", RGB(0, 0, 255)),
    AppSettingsColor(3109, u"panels.colors.attr.link.sel", RGB(128, 128, 255)),
    AppSettingsYesNo(3500, u"app.favorites.compactlayout", true),
    AppSettingsYesNo(10000, u"app.viewer.delmoves", true),
    AppSettingsYesNo(10070, u"app.viewer.skipdeleted", false),
    AppSettingsYesNo(10010, u"app.viewer.ssclose", false),
    AppSettingsYesNo(10020, u"app.viewer.fullload", false, kAppSettingsHidden),
    AppSettingsInt(10030, u"app.viewer.fwtip.transparency", 25, 1, 100, 0, kAppSettingsSpin),
    AppSettingsYesNo(10040, u"app.viewer.singlesel", true),
    AppSettingsYesNo(10045, u"app.viewer.singlesel.openstack", true),
    AppSettingsYesNo(10050, u"app.viewer.opencloses", true),
    AppSettingsYesNo(10060, u"app.viewer.selonclose", true),
    AppSettingsYesNo(10080, u"app.viewer.wrap", true),
    AppSettingsInt(10090, u"app.viewer.shlevel", 3, 0, 8, kAppSettingsHidden, kAppSettingsSlider),
    AppSettingsInt(10091, u"app.viewer.shlevel100", 3, 0, 8, kAppSettingsHidden, kAppSettingsSlider),
    AppSettingsYesNo(10100, u"app.viewer.colormanage", true, kAppSettingsHidden),
    AppSettingsInt(10111, u"app.viewer.preloader.max", 0, 0, 25, 0, kAppSettingsSlider),
    AppSettingsComputed(10200, u"app.viewer.face.fontsize", Type::TypeInteger),
    AppSettingsChoice(10210, u"app.viewer.face.source"),
    AppSettingsInt(20000, u"app.processcontrol.corethreads", 0, 0, 32),
    AppSettingsInt(20001, u"app.processcontrol.metareadthreads", 0, 0, 32),
    AppSettingsComputed(30000, u"app.spelling.dicfolder", Type::TypePath),
    AppSettingsComputed(30010, u"app.spelling.userdicfilename", Type::TypeFileName),
    AppSettingsComputed(30020, u"app.spelling.diclang", Type::TypeStringChoice),
    AppSettingsYesNo(30030, u"app.spelling.auto", true),
    AppSettingsText(31000, u"app.protection.pw", kAppSettingsMasked),
    AppSettingsChoice(31010, u"app.protection.style", kAppSettingsInternal),
};

// The pack-and-go keys in the order they are written; a value is either a
// preference's text or one of the application's folders.
struct SAppSettingsPackAndGoKey {
  const char16_t* key;
  int preference;  // 0: the folder below
  CString (COrvidaApp::*folder)();
};
const SAppSettingsPackAndGoKey kAppSettingsPackAndGoKeys[] = {
    {u"pag.app.lang", 0, nullptr},
    {u"pag.folders.presets", CAppSettings::ePrefPresetsFolder, nullptr},
    {u"pag.folders.config", 0, &COrvidaApp::GetConfigFolder},
    {u"pag.folders.scripts", CAppSettings::ePrefScriptsFolder, nullptr},
    {u"pag.folders.apppanel", CAppSettings::ePrefHtmlPanelFolder, nullptr},
    {u"pag.folders.user", 0, &COrvidaApp::GetUserAppDataFolder},
    {u"pag.folders.printing", 0, &COrvidaApp::GetPrintingFolder},
};

constexpr int kAppSettingsBaseDpi = 96;
constexpr int kAppSettingsBaseFontSize = 12;
constexpr int kAppSettingsLargeIcons = 32;
constexpr int kAppSettingsLargeThumbTips = 100;
constexpr int kAppSettingsTipInitialDelay = 1000, kAppSettingsTipReshowDelay = 500, kAppSettingsTipWidth = 300;
constexpr XTPToolTipStyle kAppSettingsPlainTips = xtpToolTipLuna, kAppSettingsMarkupTips = xtpToolTipMarkup;

// The file-protection password is stored in the user's protected form, a
// mark no typed text holds followed by the protected bytes in hexadecimal.
constexpr const char16_t* kAppSettingsProtectedMark = u"\x01ODP:";

bool AppSettingsIsProtected(const CString& text) { return text.Find(kAppSettingsProtectedMark) == 0; }

bool AppSettingsProtect(const CString& clear, CString& stored) {
  std::vector<BYTE> bytes;
  if (plat::ProtectUserData(clear.GetString(), static_cast<size_t>(clear.GetLength()) * sizeof(char16_t), bytes) != 0)
    return false;
  stored = kAppSettingsProtectedMark;
  for (BYTE b : bytes) stored.AppendFormat(u"%02X", static_cast<unsigned int>(b));
  return true;
}

int AppSettingsHexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool AppSettingsUnprotect(const CString& stored, CString& clear) {
  const int start = static_cast<int>(std::char_traits<char16_t>::length(kAppSettingsProtectedMark));
  if ((stored.GetLength() - start) % 2 != 0) return false;
  std::vector<BYTE> bytes;
  for (int i = start; i < stored.GetLength(); i += 2) {
    const int high = AppSettingsHexDigit(stored[i]), low = AppSettingsHexDigit(stored[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<BYTE>(high * 16 + low));
  }
  std::vector<BYTE> data;
  if (plat::UnprotectUserData(bytes.data(), bytes.size(), data) != 0 || data.size() % 2 != 0) return false;
  clear = CString(reinterpret_cast<const char16_t*>(data.data()), static_cast<int>(data.size() / 2));
  return true;
}

COrvidaApp& AppSettingsApp() { return *static_cast<COrvidaApp*>(AfxGetApp()); }

CTZLLogfile* AppSettingsLog() { return AppSettingsApp().GetLog(); }

// The desktop's vertical pixels per logical inch; 96 without a desktop DC.
int AppSettingsDesktopDpi() {
  HDC screen = ::GetDC(nullptr);
  if (!screen) return kAppSettingsBaseDpi;
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kAppSettingsBaseDpi;
}

// The program file's version as four numbers with commas between them;
// empty when its version record cannot be read.
CString AppSettingsFileVersion() {
  char16_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  VXFSFileVersionInfo info;
  CString version;
  if (length == 0 || length >= MAX_PATH || !VXFileSystem::GetVersionInfo(CString(path), info)) return version;
  const VS_FIXEDFILEINFO& fixed = info.m_FixedInfo;
  version.Format(u"%lu,%lu,%lu,%lu", fixed.dwFileVersionMS >> 16, fixed.dwFileVersionMS & 0xFFFF,
                 fixed.dwFileVersionLS >> 16, fixed.dwFileVersionLS & 0xFFFF);
  return version;
}

// The value of a preference whose default is the program's state now.
void AppSettingsComputedDefault(VXProperty& property, int id) {
  COrvidaApp& app = AppSettingsApp();
  switch (id) {
    case CAppSettings::ePrefVersion: property.SetString(AppSettingsFileVersion()); break;
    case CAppSettings::ePrefSettingsFileName:
      property.SetString(app.GetSettingsFileName());
      // The file dialog's filter of the preference page.
      property.Template()->Properties().Extra1 = app.ResManager().GetString(u"VXR_FILEDIALOG_MASK_SETTINGSDB");
      break;
    case CAppSettings::ePrefHtmlPanelFolder: property.SetString(app.GetAppDataFolder() + u"apppanel"); break;
    case CAppSettings::ePrefPresetsFolder: property.SetString(app.GetAppDataFolder() + u"Presets"); break;
    case CAppSettings::ePrefScriptsFolder: property.SetString(app.GetAppDataFolder() + u"Scripts"); break;
    case CAppSettings::ePrefSpellingDicFolder: {
      const CString folder = app.GetAppDataFolder() + u"dictionaries";
      if (!VXFileSystem::DirectoryExistsStatic(folder) && !VXFileSystem::CreateDirectoryW(folder))
        AppSettingsLog()->AddError((u"The dictionaries folder could not be created: " + folder).GetString(), __LINE__,
                                   RK_SOURCE_FILE);
      property.SetString(folder);
      break;
    }
    case CAppSettings::ePrefSpellingUserDic:
      property.SetString(app.GetUserAppDataFolder() + u"dictionaries\\user.dic");
      break;
    case CAppSettings::ePrefSpellingLanguage: property.SetString(app.GetLanguage()); break;
    case CAppSettings::ePrefInfoPopupFontSize:
      property.SetInt(AppSettingsDesktopDpi() * kAppSettingsBaseFontSize / kAppSettingsBaseDpi);
      break;
    case CAppSettings::ePrefViewerFaceFontSize:
      property.SetInt(CRKPaintManager::Instance().GetFontPointSize(CRKPaintManager::FontNormal));
      break;
    case CAppSettings::ePrefPanelBackgroundLight: property.SetColor(::GetSysColor(COLOR_WINDOW)); break;
    case CAppSettings::ePrefPanelTextLight:
    case CAppSettings::ePrefPanelTextLightDimmed:
    case CAppSettings::ePrefPanelTextLightReadOnly: property.SetColor(::GetSysColor(COLOR_WINDOWTEXT)); break;
    default: break;
  }
}

// A choice takes the resource file's default item, else its first item;
// an empty list selects nothing.
void AppSettingsResourceDefault(VXProperty& property) {
  VXPropertySchema::SStringChoiceItem item;
  const VXPropertySchema& schema = *property.Template();
  if (schema.GetDefaultStringChoice(item))
    property.SetStringChoice(item);
  else if (!schema.Properties().Choices.empty())
    property.SetStringChoice(schema.Properties().Choices.front());
}

void AppSettingsValueDefault(VXProperty& property, const SAppSettingsTemplate& entry) {
  switch (entry.type) {
    case Type::TypeBool: property.SetBool(entry.value != 0); break;
    case Type::TypeInteger: property.SetInt(entry.value); break;
    case Type::TypeColor: property.SetColor(static_cast<DWORD>(entry.value)); break;
    case Type::TypeRect: {
      const int margin = static_cast<int>(entry.value);
      property.SetRect(CRect(margin, margin, margin, margin));
      break;
    }
    default: property.SetString(u""); break;
  }
}

}  // namespace

CAppSettings::CAppSettings() {
  RegisterTemplates();
  SetDefaults();
  Load();
  WritePackAndGoKeys();
}

CAppSettings::~CAppSettings() {
  try {
    Save();
  } catch (...) {
    AppSettingsLog()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

COLORREF CAppSettings::ColorOf(int nPreference, COLORREF crFallback) {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* property = settings ? settings->VXPGetProperty(nPreference) : nullptr;
  return property && !property->IsNull() ? static_cast<COLORREF>(property->GetColor()) : crFallback;
}

void CAppSettings::RegisterTemplates() {
  VXResManager& resources = AppSettingsApp().ResManager();
  for (const SAppSettingsTemplate& entry : kAppSettingsTemplates) {
    if (!entry.key)
      AddInternalTemplate(entry.type, entry.id, kContainer, kAppSettingsInternal);
    else
      resources.AddObjectPropertiesTemplate(this, entry.type, entry.id, entry.key, entry.flags, entry.options,
                                            kContainer);
  }
}

void CAppSettings::SetDefaults() {
  for (const SAppSettingsTemplate& entry : kAppSettingsTemplates) {
    VXProperty* property = VXPGetProperty(entry.id);
    if (!property) continue;
    switch (entry.source) {
      case AppSettingsSource::Value: AppSettingsValueDefault(*property, entry); break;
      case AppSettingsSource::Resource: AppSettingsResourceDefault(*property); break;
      case AppSettingsSource::Computed: AppSettingsComputedDefault(*property, entry.id); break;
    }
    property->Template()->SetDefault(property->Data());
    if (entry.range) property->Template()->SetMinMaxInt(entry.minimum, entry.maximum);
  }
}

// Values never stored, or a block that cannot be read, keep the defaults.
void CAppSettings::Load() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  for (VXPropertyContainer* container : VXPGetPropertyContainers())
    store.GetUM(kStoreKey, *container, VXPGetSchemaContainer());
  RevealPassword();
}

// A clear text of an earlier version stays as it is (protected at the next
// save). One that cannot be revealed (the user's key is gone) stays in its
// protected form, which no typed password matches: the protected files stay
// hidden rather than shown without a password.
void CAppSettings::RevealPassword() {
  VXProperty* password = VXPGetProperty(ePrefProtectionPassword);
  if (!password || !AppSettingsIsProtected(password->GetString())) return;
  CString clear;
  if (AppSettingsUnprotect(password->GetString(), clear))
    password->SetString(clear);
  else
    AppSettingsLog()->AddError(u"The file-protection password could not be read back for this user.", __LINE__,
                               RK_SOURCE_FILE);
}

void CAppSettings::WritePackAndGoKeys() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  COrvidaApp& app = AppSettingsApp();
  for (const SAppSettingsPackAndGoKey& entry : kAppSettingsPackAndGoKeys) {
    CString value;
    if (entry.preference) {
      if (const VXProperty* property = VXPGetProperty(entry.preference)) value = property->GetString();
    } else if (entry.folder) {
      value = (app.*entry.folder)();
    } else {
      value = app.GetLanguage();
    }
    if (!store.SetStringUM(entry.key, value))
      AppSettingsLog()->AddError((CString(u"The key for the pack-and-go program could not be written: ") + entry.key)
                                     .GetString(),
                                 __LINE__, RK_SOURCE_FILE);
  }
}

// The pack-and-go program finds the user's folders only through its keys:
// they are written whether or not the settings themselves could be stored.
void CAppSettings::Save() {
  if (!StoreContainers())
    AppSettingsLog()->AddError(u"CAppSettings::Save: the settings could not be stored; the stored ones stay as they were.",
                               __LINE__, RK_SOURCE_FILE);
  WritePackAndGoKeys();
}

bool CAppSettings::StoreContainers() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  CRKSQLite* connection = store.GetConnection();
  if (!connection) return false;
  CSQLiteTransaction transaction(connection, false, u"CAppSettings::Save", __LINE__);
  if (!transaction.BeginTrans()) return false;
  for (const VXPropertyContainer* container : VXPGetPropertyContainers()) {
    VXPropertyContainer stored(*container);
    if (!ProtectPassword(stored) || !store.SetUM(kStoreKey, stored)) return false;  // the transaction rolls back
  }
  return transaction.Commit();
}

// The password never reaches the store as clear text: without its
// protection the settings are not stored.
bool CAppSettings::ProtectPassword(VXPropertyContainer& container) const {
  VXProperty* password = container.GetProperty(ePrefProtectionPassword);
  if (!password || password->GetString().IsEmpty() || AppSettingsIsProtected(password->GetString())) return true;
  CString stored;
  if (!AppSettingsProtect(password->GetString(), stored)) {
    AppSettingsLog()->AddError(u"The file-protection password could not be protected for this user.", __LINE__,
                               RK_SOURCE_FILE);
    return false;
  }
  password->SetString(stored);
  return true;
}

void CAppSettings::KeepAsDefault(int id) {
  if (VXProperty* property = VXPGetProperty(id)) property->Template()->SetDefault(property->Data());
}

void CAppSettings::SetHighResolutionDefaults() {
  const struct {
    int id;
    int data;  // the item's value; 0: a number
    int number;
  } changes[] = {
      {ePrefToolBarSize, kAppSettingsLargeIcons, 0},     {ePrefTreeIconSize, kAppSettingsLargeIcons, 0},
      {ePrefIconSize, kAppSettingsLargeIcons, 0},        {ePrefInfoPopupFontSize, 0, kAppSettingsBaseFontSize},
      {ePrefThumbTipsSize, kAppSettingsLargeThumbTips, 0}, {ePrefMenuSize, kAppSettingsLargeIcons, 0},
  };
  for (const auto& change : changes) {
    VXProperty* property = VXPGetProperty(change.id);
    if (!property) continue;
    // A choice without an item of that value keeps its value.
    if (change.data)
      property->SetStringChoiceFromData(static_cast<DWORD>(change.data));
    else
      property->SetInt(change.number);
    KeepAsDefault(change.id);
  }
}

void CAppSettings::InitToolTipContext(CXTPToolTipContext* pContext, bool bBalloon) {
  if (!pContext) return;
  if (bBalloon) {
    pContext->SetStyle(kAppSettingsMarkupTips);
    pContext->SetMargin(CRect(-1, -1, -1, -1));
  } else {
    pContext->SetStyle(kAppSettingsPlainTips);
    const VXProperty* margins = VXPGetProperty(ePrefToolTipMargins);
    pContext->SetMargin(margins ? margins->GetRect() : CRect(0, 0, 0, 0));
  }
  SetTipLook(*pContext, ePrefToolTipBackground, ePrefToolTipText);
}

void CAppSettings::InitInfoPopupToolTip(CXTPToolTipContext* pContext) {
  if (!pContext) return;
  pContext->SetStyle(kAppSettingsMarkupTips);
  pContext->SetMargin(CRect(-1, -1, -1, -1));
  SetTipLook(*pContext, ePrefInfoPopupBackground, ePrefInfoPopupText);
}

void CAppSettings::SetTipLook(CXTPToolTipContext& context, int backId, int textId) const {
  context.SetDelayTime(TTDT_INITIAL, kAppSettingsTipInitialDelay);
  context.SetDelayTime(TTDT_RESHOW, kAppSettingsTipReshowDelay);
  context.SetMaxTipWidth(kAppSettingsTipWidth);
  if (const VXProperty* back = VXPGetProperty(backId)) context.SetTipBkColor(static_cast<COLORREF>(back->GetColor()));
  if (const VXProperty* text = VXPGetProperty(textId))
    context.SetTipTextColor(static_cast<COLORREF>(text->GetColor()));
}

int CAppSettings::SelectedData(int id) const {
  const VXProperty* property = VXPGetProperty(id);
  VXPropertySchema::SStringChoiceItem item;
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(item)) return 0;
  return static_cast<int>(item.Data);
}

int CAppSettings::GetSkin() const { return SelectedData(ePrefSkin); }

int CAppSettings::GetTabAppearance() const {
  switch (SelectedData(ePrefTabStyle)) {
    case 1: return 4;
    case 2: return 1;
    default: return 0;
  }
}

CSize CAppSettings::GetToolBarIconSize() const {
  const int side = SelectedData(ePrefToolBarSize);
  return CSize(side, side);
}

CSize CAppSettings::GetMenuIconSize() const {
  const int side = SelectedData(ePrefMenuSize);
  return CSize(side, side);
}

int CAppSettings::GetTreeIconSize() const { return SelectedData(ePrefTreeIconSize); }

int CAppSettings::GetIconSize() const { return SelectedData(ePrefIconSize); }
