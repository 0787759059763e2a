// COrvidaApp's engine options: the values start-up gives the engine before
// it starts, and the engine's localised default names from the resource
// file. The rest of the class is in OrvidaApp.cpp.
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "resources/VXResManager.h"
#include <utility>

#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "win32/Paths.h"
#include "win32/Shell.h"

namespace {

// The engine's option ids start-up sets.
constexpr int kEngineOptUserName = 35;
// A folder path, set as text. SetEngineOptions builds it at run time, so it has no row in the
// tables below.
constexpr int kEngineOptCacheFolder = 1100;
// Their values come from the user's preferences; SetEngineOptions pairs each id with its
// preference.
constexpr int kEngineOptCoreThreads = 90, kEngineOptMetaReadThreads = 91;

// A number or truth value of an option.
struct SEngineStartupOption {
  // Looked up with VXPGetProperty; a row whose id the engine does not know is skipped.
  int id;
  // One field serves both kinds: a truth value is kept as 0 or 1, and the type of the engine's
  // property decides whether SetBool or SetInt receives it.
  __int64 value;
};
// 500 true, 510 and 520 false, 640 and 680 true, 630 1, 650 and 660 100,
// 670 75, the thumbnail size 800 by 810.
constexpr SEngineStartupOption kEngineStartupOptions[] = {
    {500, 1}, {510, 0}, {520, 0}, {640, 1}, {680, 1}, {630, 1},
    {650, 100}, {660, 100}, {670, 75}, {800, 640}, {810, 480},
};

// The engine's default names: option id and resource string id.
struct SEngineDefaultName {
  // Should be listed once: the table is walked from top to bottom, so a second row with the same
  // id would overwrite the first one's text.
  int id;
  // Points to a string literal, which lives as long as the program. It is the key of the text, not
  // the text itself; the resource manager turns it into the localised name.
  const char16_t* resId;
};
// Rows stand on their own and their order carries no meaning, so 5011 may come before 5010. A new
// name needs a row here and a string of that id in the resources, but no further code.
constexpr SEngineDefaultName kEngineDefaultNames[] = {
    {5000, u"VXR_DBCORE_ALL_DESC"},
    {5011, u"VXR_DBCORE_INTERACTIVE_NAME"},
    {5010, u"VXR_DBCORE_INTERACTIVE_DESC"},
    {5021, u"VXR_DBCORE_TAG_NAME"},
    {5020, u"VXR_DBCORE_TAG_DESC"},
    {5022, u"VXR_DBCORE_TAG_OTHER"},
    {5050, u"VXR_DBCORE_CAT_UNASSIGNED_NAME"},
    {5051, u"VXR_DBCORE_CAT_UNASSIGNED_DESC"},
    {5052, u"VXR_DBCORE_CAT_UNCATEGORIZED_NAME"},
    {5053, u"VXR_DBCORE_CAT_UNCATEGORIZED_DESC"},
    {5054, u"VXR_DBCORE_CAT_NOKW_NAME"},
    {5055, u"VXR_DBCORE_CAT_NOKW_DESC"},
    {5100, u"VXR_DBCORE_SORT_PRESET_DEFAULT_NAME"},
    {5110, u"VXR_DBCORE_SORT_PRESET_CUSTOM_NAME"},
    {5120, u"VXR_DBCORE_SORT_PRESET_SIM_NAME"},
    {5130, u"VXR_DBCORE_SORT_PRESET_OID_NAME"},
    {5135, u"VXR_DBCORE_SORT_PRESET_CHECKSUM_NAME"},
    {5140, u"VXR_DBCORE_SORT_PRESET_CAPTIME_NAME"},
    {5150, u"VXR_DBCORE_SORT_PRESET_CAPTIME_NAME_REV"},
    {5160, u"VXR_DBCORE_SORT_PRESET_ADDED"},
    {5170, u"VXR_DBCORE_SORT_PRESET_RATING_NAME"},
    {5180, u"VXR_DBCORE_SORT_PRESET_LABEL_NAME"},
    {5190, u"VXR_DBCORE_SORT_PRESET_FLAG_NAME"},
    {5200, u"VXR_DBCORE_SORT_PRESET_FORMAT_NAME"},
    {5210, u"VXR_DBCORE_SORT_PRESET_ORIENTATION_NAME"},
    {5220, u"VXR_DBCORE_SORT_PRESET_STACK_NAME"},
    {5230, u"VXR_DBCORE_SORT_PRESET_VERSION_NAME"},
    {5300, u"VXR_DBCORE_RELDEF_NAME_NEFBUDDY"},
    {5310, u"VXR_DBCORE_RELDEF_NAME_CR2BUDDY"},
    {5320, u"VXR_DBCORE_RELDEF_NAME_CRWBUDDY"},
    {5330, u"VXR_DBCORE_RELDEF_NAME_ORFBUDDY"},
    {5400, u"VXR_DBCORE_RELDEF_NAME_NEFVER"},
    {5500, u"VXR_DBCORE_ANNOMAP_BASEPATH"},
    {6000, u"VXR_DBCORE_COLNAME_ROOT"},
    {6010, u"VXR_DBCORE_COLNAME_BOOKMARKROOT"},
    {6012, u"VXR_DBCORE_COLNAME_PROTECTEDFILES"},
    {6015, u"VXR_DBCORE_COLNAME_PENDINGWB"},
    {6020, u"VXR_DBCORE_COLNAME_FLAG_ROOT"},
    {6030, u"VXR_DBCORE_COLNAME_FLAG_ON"},
    {6040, u"VXR_DBCORE_COLNAME_FLAG_OFF"},
    {6050, u"VXR_DBCORE_COLNAME_FLAG_NONE"},
    {6060, u"VXR_DBCORE_COLNAME_DOT_ROOT"},
    {6070, u"VXR_DBCORE_COLNAME_DOT_RED"},
    {6080, u"VXR_DBCORE_COLNAME_DOT_GREEN"},
    {6090, u"VXR_DBCORE_COLNAME_DOT_BLUE"},
    {6100, u"VXR_DBCORE_COLNAME_DOT_NONE"},
    {6110, u"VXR_DBCORE_COLNAME_PIN_ROOT"},
    {6120, u"VXR_DBCORE_COLNAME_PIN_RED"},
    {6130, u"VXR_DBCORE_COLNAME_PIN_GREEN"},
    {6140, u"VXR_DBCORE_COLNAME_PIN_BLUE"},
    {6150, u"VXR_DBCORE_COLNAME_PIN_NONE"},
    {6160, u"VXR_DBCORE_COLNAME_ADDED_ROOT"},
    {6170, u"VXR_DBCORE_COLNAME_ADDED_T"},
    {6180, u"VXR_DBCORE_COLNAME_ADDED_Y"},
    {6190, u"VXR_DBCORE_COLNAME_ADDED_TW"},
    {6200, u"VXR_DBCORE_COLNAME_ADDED_LW"},
    {6210, u"VXR_DBCORE_COLNAME_ADDED_TM"},
    {6220, u"VXR_DBCORE_COLNAME_ADDED_LM"},
    {6230, u"VXR_DBCORE_COLNAME_ADDED_3M"},
    {6240, u"VXR_DBCORE_COLNAME_UPDATED_ROOT"},
    {6250, u"VXR_DBCORE_COLNAME_UPDATED_T"},
    {6260, u"VXR_DBCORE_COLNAME_UPDATED_Y"},
    {6270, u"VXR_DBCORE_COLNAME_UPDATED_TW"},
    {6280, u"VXR_DBCORE_COLNAME_UPDATED_LW"},
    {6290, u"VXR_DBCORE_COLNAME_UPDATED_TM"},
    {6300, u"VXR_DBCORE_COLNAME_UPDATED_LM"},
    {6310, u"VXR_DBCORE_COLNAME_UPDATED_3M"},
    {6320, u"VXR_DBCORE_COLNAME_VIEWED_ROOT"},
    {6330, u"VXR_DBCORE_COLNAME_VIEWED_T"},
    {6340, u"VXR_DBCORE_COLNAME_VIEWED_Y"},
    {6350, u"VXR_DBCORE_COLNAME_VIEWED_TW"},
    {6360, u"VXR_DBCORE_COLNAME_VIEWED_LW"},
    {6370, u"VXR_DBCORE_COLNAME_VIEWED_TM"},
    {6380, u"VXR_DBCORE_COLNAME_VIEWED_LM"},
    {6390, u"VXR_DBCORE_COLNAME_VIEWED_3M"},
    {6400, u"VXR_DBCORE_COLNAME_RATING_ROOT"},
    {6410, u"VXR_DBCORE_COLNAME_RATING_1"},
    {6420, u"VXR_DBCORE_COLNAME_RATING_2"},
    {6430, u"VXR_DBCORE_COLNAME_RATING_3"},
    {6440, u"VXR_DBCORE_COLNAME_RATING_4"},
    {6450, u"VXR_DBCORE_COLNAME_RATING_5"},
    {6460, u"VXR_DBCORE_COLNAME_RATING_NONE"},
    {6470, u"VXR_DBCORE_COLNAME_RATING_REJECT"},
    {6600, u"VXR_DBCORE_COLNAME_LABEL_ROOT"},
    {6610, u"VXR_DBCORE_COLNAME_LABEL_NONE"},
    {6620, u"VXR_DBCORE_COLNAME_LABEL_NAME"},
    {6630, u"VXR_DBCORE_COLNAME_TAG_ROOT"},
    {6640, u"VXR_DBCORE_COLNAME_TAG_NONE"},
    {6650, u"VXR_DBCORE_COLNAME_TAG_NAME"},
    {6660, u"VXR_DBCORE_COLNAME_RELATION_ROOT"},
    {6670, u"VXR_DBCORE_COLNAME_RELATION_MASTER"},
    {6680, u"VXR_DBCORE_COLNAME_RELATION_VERSION"},
    {6690, u"VXR_DBCORE_COLNAME_RELATION_NAME"},
    {6750, u"VXR_DBCORE_COLNAME_ANNOROOT"},
    {6755, u"VXR_DBCORE_COLNAME_ANNO_NOTAG"},
    {6760, u"VXR_DBCORE_COLNAME_ANNO_STICKER"},
    {6765, u"VXR_DBCORE_COLNAME_ANNO_SHAPE"},
    {6770, u"VXR_DBCORE_COLNAME_ANNO_CALLOUT"},
    {6775, u"VXR_DBCORE_COLNAME_ANNO_POLYGON"},
    {6780, u"VXR_DBCORE_COLNAME_ANNO_REGION"},
    {7000, u"VXR_DBCORE_FILTER_PRESET_TODAY"},
    {7005, u"VXR_DBCORE_FILTER_PRESET_HIDEREJECTS"},
    {7010, u"VXR_DBCORE_FILTER_PRESET_WEEK"},
    {7020, u"VXR_DBCORE_FILTER_PRESET_BOOKMARKED"},
    {7030, u"VXR_DBCORE_FILTER_PRESET_RATE3"},
    {7040, u"VXR_DBCORE_FILTER_PRESET_UNRATED"},
    {7050, u"VXR_DBCORE_FILTER_PRESET_UNLABELED"},
    {7060, u"VXR_DBCORE_FILTER_PRESET_REJECT"},
    {7070, u"VXR_DBCORE_FILTER_PRESET_PINNED"},
    {7080, u"VXR_DBCORE_FILTER_PRESET_DOTTED"},
    {7090, u"VXR_DBCORE_FILTER_PRESET_HIDEBUDDY"},
    {7100, u"VXR_DBCORE_FILTER_PRESET_HIDEOFFLINE"},
    {7110, u"VXR_DBCORE_FILTER_PRESET_PENDINGWRITEBACK"},
    {7200, u"VXR_DBCORE_FAVORITES_SET_DEFAULT"},
    {7210, u"VXR_DBCORE_FAVORITES_SET_FOLDERLRU"},
    {7220, u"VXR_DBCORE_FAVORITES_SET_GROUPLRU"},
    {251, u"VXR_DBCORE_ANNO_FACE_KEYWORD_ROOT"},
    {253, u"VXR_DBCORE_ANNO_FACE_LAYER_NAME"},
};

// Sets one text option by its id. An id without a property is passed over silently, with no log
// entry and no result for the caller, so a mistyped id shows only in the option keeping its
// earlier value. An empty text is set like any other.
void EngineSetText(CRKEngine5& engine, int id, const CString& text) {
  if (VXProperty* property = engine.VXPGetProperty(id)) property->SetString(text);
}

}  // namespace

// Writes the options one after another straight into the properties of the engine passed in, not
// into m_engine. The resource manager must exist by now and m_strLanguage must be set, as both are
// used unchecked; the settings may be missing. GetProgramFolder has to end in a backslash, because
// the tool's path is appended to it without a separator.
void COrvidaApp::SetEngineOptions(CRKEngine5& engine) {
  EngineSetText(engine, kEngineOptUserName, VXSettingsStore::Instance()->GetUserName());
  EngineSetText(engine, CRKEngine5::eOptConfigFolder, GetConfigFolder());
  // The core and metadata-reading threads.
  for (const auto& [option, preference] : {std::pair{kEngineOptCoreThreads, CAppSettings::ePrefCoreThreads},
                                           std::pair{kEngineOptMetaReadThreads, CAppSettings::ePrefMetaReadThreads}}) {
    // Without settings, or without this preference, the pointer is null and the engine keeps its
    // own thread count.
    const VXProperty* setting = m_appSettings ? m_appSettings->VXPGetProperty(preference) : nullptr;
    // Both sides must exist before the number is copied. It is handed on as the preference holds
    // it, with no range check here.
    if (VXProperty* property = engine.VXPGetProperty(option); property && setting) property->SetInt(setting->GetInt());
  }
  // The same language code picks the quick-start guide in GetTutorialPath.
  EngineSetText(engine, CRKEngine5::eOptUILangID, m_strLanguage);
  // The metadata tool is the link in the tool folder beside the program,
  // where its configuration and argument files lie.
  EngineSetText(engine, CRKEngine5::eOptETPath, GetProgramFolder() + u"exiftool\\exiftool");
  // These values are fixed and do not depend on the preferences.
  for (const SEngineStartupOption& option : kEngineStartupOptions) {
    VXProperty* property = engine.VXPGetProperty(option.id);
    if (!property) continue;
    // The property's schema chooses the setter. For a truth value the row {510, 0} becomes
    // SetBool(false), while {650, 100} on a number becomes SetInt(100). A property without a
    // template counts as a number; the template is tested first because it may be null.
    if (property->Template() && property->Template()->Properties().Type == VXPropertySchema::TypeBool)
      property->SetBool(option.value != 0);
    else
      property->SetInt(option.value);
  }
  // Previews are the user's and can be made again: the user's cache
  // folder, not the shared folder, which may be read-only.
  CString cache(plat::ToWindowsPath(plat::XdgBaseFolder("XDG_CACHE_HOME", ".cache")).value_or(u"").c_str());
  // The base folder may come without a closing backslash, and the next line appends to it
  // directly: C:\cache becomes C:\cache\orvida\previewcache\.
  VXFileSystem::AppendBackslash(cache);
  cache += u"orvida\\previewcache\\";
  // The same string goes to the engine here and to the settings store below. A change to the path
  // must reach both, or the two programs would look for previews in different folders.
  EngineSetText(engine, kEngineOptCacheFolder, cache);
  // For the pack-and-go program.
  VXSettingsStore::Instance()->SetStringUM(u"pag.app.cachefolder", cache);
  // The texts are read once, in this loop, so the resource manager must already have the user's
  // language loaded. Names set here do not follow a later change of language unless this method
  // runs again.
  for (const SEngineDefaultName& name : kEngineDefaultNames)
    EngineSetText(engine, name.id, m_resManager->GetString(name.resId));
}

// Takes ownership of the engine; one held before is destroyed by the assignment, so pointers to it
// must not be used afterwards. Null leaves the application without an engine. SetEngineOptions is
// not called here, so the engine keeps the options the test gave it.
void COrvidaApp::SetEngineForTesting(std::unique_ptr<CRKEngine5> engine) { m_engine = std::move(engine); }
