// CRKVarParserContextApp: the program's variables (see RKVarParserContextApp.h).
#include "src/app/settings/RKVarParserContextApp.h"

#include <vector>

#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppVariables.h"
#include "win32/AfxMt.h"
#include "win32/OleDateTime.h"
#include "win32/TimeZone.h"

namespace {

// Supplies the program's own variables to the parser. Create clears the context, registers the
// templates and fills the values that hold still, while PrepareProperty works out the changing
// ones when they are asked for. Global variables are tied to their list position by id:
// AddTemplates, PrepareVariables and PrepareRunningNumber all count from eVarFirstVariable, so
// after entries are added, removed or reordered the ids match again only after another Create.
// Each of these three holds the list's lock while it works on the list.
COrvidaApp* VarContextAppApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

// One row per fixed variable. The options go to AddTemplate as they are; they are 0 except for the
// protected-files state, which asks for the yes/no form.
struct SVarContextAppTemplate {
  const char16_t* name;
  int id;
  VXPropertySchema::EType type;
  DWORD options;
};

typedef VXPropertySchema VarContextAppSchema;

// In the order the variables are registered.
constexpr SVarContextAppTemplate kVarContextAppTemplates[] = {
    {u"Application.Name", CRKVarParserContextApp::eVarAppName, VarContextAppSchema::TypeString, 0},
    {u"Application.Version", CRKVarParserContextApp::eVarVersion, VarContextAppSchema::TypeString, 0},
    {u"Application.ComputerName", CRKVarParserContextApp::eVarComputerName, VarContextAppSchema::TypeString, 0},
    {u"Application.AppFolder", CRKVarParserContextApp::eVarAppFolder, VarContextAppSchema::TypeString, 0},
    {u"Application.AppDataFolder", CRKVarParserContextApp::eVarAppDataFolder, VarContextAppSchema::TypeString, 0},
    {u"Application.ConfigFolder", CRKVarParserContextApp::eVarConfigFolder, VarContextAppSchema::TypeString, 0},
    {u"Application.ResourceFolder", CRKVarParserContextApp::eVarResourceFolder, VarContextAppSchema::TypeString, 0},
    {u"Application.DateTime", CRKVarParserContextApp::eVarDateTime, VarContextAppSchema::TypeDateTime, 0},
    {u"Application.TimeZone", CRKVarParserContextApp::eVarTimeZone, VarContextAppSchema::TypeString, 0},
    {u"Application.Database.Name", CRKVarParserContextApp::eVarDatabaseName, VarContextAppSchema::TypeString, 0},
    {u"Application.Database.QualifiedName", CRKVarParserContextApp::eVarDatabaseQualifiedName,
     VarContextAppSchema::TypeString, 0},
    {u"Application.Workspace.Name", CRKVarParserContextApp::eVarWorkspaceName, VarContextAppSchema::TypeString, 0},
    {u"Application.ProtectedFiles.Visible", CRKVarParserContextApp::eVarProtectedFilesVisible,
     VarContextAppSchema::TypeBool, VarContextAppSchema::OptionBoolYesNo},
    {u"User.Name", CRKVarParserContextApp::eVarUserName, VarContextAppSchema::TypeString, 0},
    {u"User.PersonalFolder", CRKVarParserContextApp::eVarUserPersonalFolder, VarContextAppSchema::TypeString, 0},
    {u"User.DocumentsFolder", CRKVarParserContextApp::eVarUserDocumentsFolder, VarContextAppSchema::TypeString, 0},
    {u"User.ImagesFolder", CRKVarParserContextApp::eVarUserImagesFolder, VarContextAppSchema::TypeString, 0},
    {u"Application.Monitor.DPI.Horizontal", CRKVarParserContextApp::eVarMonitorDpiHorizontal,
     VarContextAppSchema::TypeInteger, 0},
    {u"Application.Monitor.DPI.Vertical", CRKVarParserContextApp::eVarMonitorDpiVertical,
     VarContextAppSchema::TypeInteger, 0},
    {u"Application.Monitor.Resolution.Vertical", CRKVarParserContextApp::eVarMonitorResolutionVertical,
     VarContextAppSchema::TypeInteger, 0},
    {u"Application.Monitor.Resolution.Horizontal", CRKVarParserContextApp::eVarMonitorResolutionHorizontal,
     VarContextAppSchema::TypeInteger, 0},
    {u"Application.TempFolder", CRKVarParserContextApp::eVarTempFolder, VarContextAppSchema::TypeString, 0},
};

// An id without a property is passed over, so callers can set values without checking first.
void VarContextAppSetText(CRKVarParserContextApp& context, int id, const CString& text) {
  if (VXProperty* property = context.VXPGetProperty(id)) property->SetString(text);
}

}  // namespace

CRKVarParserContextApp::CRKVarParserContextApp(CRKVarParser* parser) : CRKVarParserContext(parser, kContextID) {}

// The prepared flag is copied along with the base, so PrepareData on a clone of a prepared context
// returns at once and does not ask the application for the values again.
CRKVarParserContextApp::CRKVarParserContextApp(const CRKVarParserContextApp& other)
    : CRKVarParserContext(other), m_bPrepared(other.m_bPrepared) {}

CRKVarParserContextApp& CRKVarParserContextApp::operator=(const CRKVarParserContextApp& other) {
  if (this != &other) {
    CRKVarParserContext::operator=(other);
    m_bPrepared = other.m_bPrepared;
  }
  return *this;
}

CRKVarParserContext* CRKVarParserContextApp::Clone() const { return new CRKVarParserContextApp(*this); }

void CRKVarParserContextApp::Create() {
  VXPClear();
  AddTemplates();
  // The flag has to be cleared between the new templates and PrepareData. Otherwise a second
  // Create, such as the one RefreshAppContext makes, would leave the new properties unfilled.
  m_bPrepared = false;
  PrepareData();
}

// A variable of neither type gets no template, but uses its id up, so that
// every later variable keeps the id of its list position.
void CRKVarParserContextApp::AddTemplates() {
  for (const SVarContextAppTemplate& entry : kVarContextAppTemplates)
    AddTemplate(entry.type, entry.id, 0, entry.name, 0, entry.options, nullptr, nullptr);
  COrvidaApp* app = VarContextAppApp();
  CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
  if (!variables) return;
  // Held for the whole loop, since the entries are read by reference and another thread could
  // change the list meanwhile.
  CSingleLock guard(&variables->Lock(), TRUE);
  int id = eVarFirstVariable;
  for (const SAppVariable& variable : variables->Variables()) {
    // The id is used up before the type is looked at. A list of a number, an entry of another type
    // and a text gives the ids 10022 and 10024, and 10023 stays without a template.
    const int position = id++;
    VXPropertySchema::EType type;
    if (variable.nType == SAppVariable::eTypeNumber)
      type = VXPropertySchema::TypeInteger;
    else if (variable.nType == SAppVariable::eTypeText)
      type = VXPropertySchema::TypeString;
    else
      continue;
    CString name;
    name.Format(u"Application.Variables.%s", variable.strName.GetString());
    AddTemplate(type, position, 0, name.GetString(), 0, 0, nullptr, nullptr);
  }
}

void CRKVarParserContextApp::PrepareData() {
  // Without a property container the method leaves before it sets the flag, so a later call can
  // still do the work.
  if (m_bPrepared || !VXPGetPropertyContainer(0)) return;
  m_bPrepared = true;
  COrvidaApp* app = VarContextAppApp();
  if (app) {
    VarContextAppSetText(*this, eVarAppName, CRKResManager::Instance()->GetString(u"VXR_APP_APPNAME"));
    // An empty version is not written, so the property is left as Create made it instead of
    // holding an empty text.
    if (!app->GetCurrentVersion().IsEmpty()) VarContextAppSetText(*this, eVarVersion, app->GetCurrentVersion());
    VarContextAppSetText(*this, eVarAppFolder, app->GetProgramFolder());
    VarContextAppSetText(*this, eVarAppDataFolder, app->GetAppDataFolder());
    VarContextAppSetText(*this, eVarConfigFolder, app->GetConfigFolder());
    VarContextAppSetText(*this, eVarResourceFolder, app->GetResourceFolder());
    VarContextAppSetText(*this, eVarUserPersonalFolder, app->GetUserAppDataFolder());
    VarContextAppSetText(*this, eVarUserDocumentsFolder, app->GetDocumentsFolder());
    VarContextAppSetText(*this, eVarUserImagesFolder, app->GetPicturesFolder());
  }
  // From here on nothing depends on the application object, so these values are filled even when
  // there is none.
  VarContextAppSetText(*this, eVarComputerName, VXSettingsStore::GetMachineName());
  VarContextAppSetText(*this, eVarTempFolder, VXFileSystem::GetTempPathW());
  // The store's user: the alias the user works under when one is set, else
  // the system's user.
  VarContextAppSetText(*this, eVarUserName, VXSettingsStore::Instance()->GetUserName());
  PrepareVariables();
}

void CRKVarParserContextApp::PrepareVariables() {
  COrvidaApp* app = VarContextAppApp();
  CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
  if (!variables) return;
  CSingleLock guard(&variables->Lock(), TRUE);
  int id = eVarFirstVariable;
  for (const SAppVariable& variable : variables->Variables()) {
    // The id advances for entries without a template too, in step with AddTemplates; counting only
    // the found ones would give later variables their neighbour's value.
    VXProperty* property = VXPGetProperty(id++);
    if (!property) continue;
    if (variable.nType == SAppVariable::eTypeText) {
      property->SetString(variable.strText);
    } else if (variable.nType == SAppVariable::eTypeNumber) {
      // Starts at 0 because the result of GetNumValue is not looked at. The value is set without
      // counting on; that is left to PrepareRunningNumber.
      __int64 number = 0;
      variables->GetNumValue(variable, number);
      property->SetInt(number);
    }
  }
}

// Works by template id and sets only what has to be current. The ids of static values reach the
// default branch, lie below eVarFirstVariable and so keep what PrepareData gave them.
void CRKVarParserContextApp::PrepareProperty(VXProperty* property) {
  if (!property || !property->Template()) return;
  const int id = property->Template()->ID();
  COrvidaApp* app = VarContextAppApp();
  switch (id) {
    case eVarDateTime:
      property->SetDateTime(COleDateTime::GetCurrentTime(), nullptr);
      return;
    case eVarTimeZone: {
      TIME_ZONE_INFORMATION zone{};
      const DWORD state = GetTimeZoneInformation(&zone);
      LONG bias = zone.Bias;
      // Windows gives the daylight bias as an addition to the base bias. With a base of -60 and a
      // daylight bias of -60, summer time yields -120, which is shown as "+2:00".
      if (state == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
      property->SetString(FormatTimeZone(bias));
      return;
    }
    case eVarDatabaseName:
    case eVarDatabaseQualifiedName:
      PrepareDatabase(*property, id == eVarDatabaseQualifiedName);
      return;
    case eVarWorkspaceName:
      // The cast gives null without an application, without a main window, or when that window is
      // of another class; the property is then not touched.
      if (auto* frame = dynamic_cast<CMainFrame*>(app ? app->m_pMainWnd : nullptr))
        property->SetString(frame->GetWorkspaceManager().GetSourceWorkspace());
      return;
    case eVarProtectedFilesVisible:
      if (app) property->SetBool(app->AreProtectedFilesShown());
      return;
    case eVarMonitorDpiHorizontal:
    case eVarMonitorDpiVertical:
    case eVarMonitorResolutionVertical:
    case eVarMonitorResolutionHorizontal:
      // The four ids follow one another, so the difference is an index from 0 to 3: 10018 gives 0
      // and 10021 gives 3.
      PrepareMonitor(*property, id - eVarMonitorDpiHorizontal);
      return;
    default:
      if (id >= eVarFirstVariable) PrepareRunningNumber(*property, static_cast<size_t>(id - eVarFirstVariable));
      return;
  }
}

void CRKVarParserContextApp::PrepareDatabase(VXProperty& property, bool qualified) {
  // The parser's engine comes first, so that the name belongs to the database the text is expanded
  // for; the application's engine serves a context that has no parser.
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!engine) {
    COrvidaApp* app = VarContextAppApp();
    engine = app ? app->GetEngine() : nullptr;
  }
  CString name;
  if (engine && engine->IsOpen()) {
    name = engine->DB().GetFileName();
    if (!qualified) name = VXFileSystem::GetNameFromFileName(name);
  }
  // Set in every case: with no engine or no open database the property receives an empty text.
  property.SetString(name);
}

// Asked of the main window's display, or of the screen before there is one.
void CRKVarParserContextApp::PrepareMonitor(VXProperty& property, int index) {
  // The order must stay that of the monitor ids in EVars, where the vertical resolution comes
  // before the horizontal one. Reordering either side alone would swap values without any error.
  static constexpr int kCaps[] = {LOGPIXELSX, LOGPIXELSY, VERTRES, HORZRES};
  COrvidaApp* app = VarContextAppApp();
  CWnd* main = app ? app->m_pMainWnd : nullptr;
  const HWND window = main ? main->GetSafeHwnd() : nullptr;
  HDC dc = GetDC(window);
  if (!dc) return;
  property.SetInt(GetDeviceCaps(dc, kCaps[index]));
  // Each successful GetDC needs its ReleaseDC with the same window handle, null included, so the
  // handle is kept in a variable and not asked for twice.
  ReleaseDC(window, dc);
}

// The position is the id less eVarFirstVariable, so id 10024 means entry 2. Each call advances the
// number, so preparing the same property twice uses up two numbers.
void CRKVarParserContextApp::PrepareRunningNumber(VXProperty& property, size_t position) {
  COrvidaApp* app = VarContextAppApp();
  CAppVariables* variables = app ? app->GetAppVariables() : nullptr;
  if (!variables) return;
  // Kept from the reading of the number to the end of the store, so that two contexts on different
  // threads cannot be given the same number.
  CSingleLock guard(&variables->Lock(), TRUE);
  std::vector<SAppVariable>& list = variables->Variables();
  // The list may have become shorter since the templates were made; such an id then keeps its
  // prepared value.
  if (position >= list.size()) return;
  SAppVariable& variable = list[position];
  if (variable.nType != SAppVariable::eTypeNumber || !variable.IsAutoIncrement()) return;
  // The entry is changed in place and counts before it is shown: a number of 7 with an increment
  // of 1 appears as 8, and 8 is what the list then holds.
  variable.nNumber += variable.nIncrement;
  // A preview counts in memory only; its caller puts the numbers back.
  if (!Parser() || Parser()->GetLiveMode()) variables->Store();
  property.SetInt(variable.nNumber);
}

// The sign goes apart from the hours, so that a zone less than an hour west
// of UTC keeps its minus.
CString CRKVarParserContextApp::FormatTimeZone(LONG bias) {
  // UTC itself has no sign or digits, so it is answered before the arithmetic.
  if (bias == 0) return CString(u"Z");
  // The bias is what must be added to local time to reach UTC, so the offset shown has the
  // opposite sign: -330 becomes 330 and "+5:30", 210 becomes -210 and "-3:30".
  const LONG east = -bias;
  CString text;
  const LONG magnitude = east < 0 ? -east : east;
  // Division and remainder work on the magnitude, so neither can be negative. A bias of 30 gives 0
  // hours and 30 minutes and reads "-0:30"; hours are not padded, minutes have two digits.
  text.Format(u"%s%ld:%02ld", east < 0 ? u"-" : u"+", LONG(magnitude / 60), LONG(magnitude % 60));
  return text;
}
