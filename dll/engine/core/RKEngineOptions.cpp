// The engine's options: their schema and defaults, how changes are applied, typed reads, and the
// progress callback of the thread that creates, opens or closes a database.
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/RKException.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXThesaurus.h"
#include "sq/VXSettingsStore.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

// Selects the setter SetupProperties uses for an option's default, and with it the field of the
// table row that counts: eInt and eBool read number, eText reads text, eList asks
// EngineOptionListDefault by id, and eNull and eNone read neither. The property type alone could
// not decide this, because string options occur in the table with a text default, with a null
// default and with no default at all.
enum class EEngineOptionDefault { eNone, eInt, eBool, eText, eNull, eList };

// One row of the option table. The rows are brace-initialised by position, so reordering,
// inserting or removing a field here means changing each row to match.
struct SEngineOptionEntry {
  // The key for later access: SetupProperties registers the option under this number and looks it
  // up again by it to set the default. Options with an eList default are also told apart by it in
  // EngineOptionListDefault.
  int id;
  // Groups options into the units that OnPropertiesChanged saves. It writes containers 0, 1, 2 and
  // 4; container 3 has no entry there, so an option placed in 3 is not stored by that method.
  int container;
  VXPropertySchema::EType type;
  // Has to suit the type next to it, since it alone picks the setter; a row of type kEngineOptBool
  // with eInt would have SetInt called on a bool property.
  EEngineOptionDefault kind;
  // Read for eInt as the value itself and for eBool as zero or non-zero; in rows of other kinds it
  // is a filler 0. The row {650, 2, ..., 100, nullptr} therefore sets 100, while {80, 0, ..., 1,
  // nullptr} sets true.
  __int64 number;
  // Read only for eText, where it must point to a string; the other kinds leave it null and never
  // look at it. The table uses literals, so the pointer stays valid for the life of the program.
  const char16_t* text;
};

// Short names for the schema types, used in the type column of the table below. They state how a
// property is stored, not what its default is.
constexpr auto kEngineOptInt = VXPropertySchema::TypeInteger;
constexpr auto kEngineOptBool = VXPropertySchema::TypeBool;
constexpr auto kEngineOptText = VXPropertySchema::TypeString;
constexpr auto kEngineOptList = VXPropertySchema::TypeStringArray;

// In the order of registration: the database settings (container 0), the
// cache manager's plug-in switches (1) and its own settings (2), the
// per-computer cache folder (4), then paths, languages, the user and the
// localised names (3).
constexpr SEngineOptionEntry kEngineOptionTable[] = {
    {50, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {60, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {70, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {71, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {80, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {72, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {90, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {91, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {100, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {110, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {120, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {130, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {143, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {144, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {150, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {151, 0, kEngineOptList, EEngineOptionDefault::eList, 0, nullptr},
    {160, 0, kEngineOptInt, EEngineOptionDefault::eInt, 2, nullptr},
    {161, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {162, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {163, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {167, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {164, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u";"},
    {165, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u"|"},
    {174, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {179, 0, kEngineOptList, EEngineOptionDefault::eList, 0, nullptr},
    {180, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {181, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {182, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {184, 0, kEngineOptText, EEngineOptionDefault::eNull, 0, nullptr},
    {187, 0, kEngineOptText, EEngineOptionDefault::eNull, 0, nullptr},
    {186, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {195, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {196, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {199, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {200, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {210, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {220, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {230, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {250, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {251, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u"Persons"},
    {252, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {253, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u"Persons"},
    {300, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {40, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {500, 1, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {510, 1, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {520, 1, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {600, 2, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {640, 2, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {620, 2, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {650, 2, kEngineOptInt, EEngineOptionDefault::eInt, 100, nullptr},
    {660, 2, kEngineOptInt, EEngineOptionDefault::eInt, 100, nullptr},
    {630, 2, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {670, 2, kEngineOptInt, EEngineOptionDefault::eInt, 75, nullptr},
    {680, 2, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {690, 2, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {800, 2, kEngineOptInt, EEngineOptionDefault::eInt, 400, nullptr},
    {810, 2, kEngineOptInt, EEngineOptionDefault::eInt, 400, nullptr},
    {820, 2, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {830, 2, kEngineOptInt, EEngineOptionDefault::eInt, 10, nullptr},
    {1100, 4, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {10, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {20, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {30, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {35, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {140, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {92, 3, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {5000, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5010, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5011, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"@Builder"},
    {5020, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5021, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"@Keywords"},
    {5022, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Without keywords"},
    {5050, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Unassigned Files"},
    {5051, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This category contains all files not directly assigned to a category."},
    {5052, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Uncategorized Files"},
    {5053, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"All files which are not part of any category, whether directly assigned, by formula or as a member of a data-driven category."},
    {5054, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Files Without Keywords"},
    {5055, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This category contains all files without keywords."},
    {5100, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Default"},
    {5110, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Custom"},
    {5120, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Similarity"},
    {5130, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"OID"},
    {5135, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Checksum"},
    {5140, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Capture Time"},
    {5150, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Capture Time (Newest First)"},
    {5160, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Added"},
    {5170, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Rating"},
    {5180, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Label"},
    {5190, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Flag"},
    {5200, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"File Format"},
    {5210, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Orientation"},
    {5220, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Stack"},
    {5230, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Version"},
    {5300, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"NEF Buddy Files"},
    {5310, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"CR2 Buddy Files"},
    {5320, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"CRW Buddy Files"},
    {5330, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"ORF Buddy Files"},
    {5400, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"NEF Versioning"},
    {5500, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"WHO|person"},
    {6000, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Collections"},
    {6010, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Bookmarks"},
    {6012, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Protected Files"},
    {6015, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Pending Write-back"},
    {6020, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Flags"},
    {6030, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"On"},
    {6040, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Off"},
    {6050, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6060, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Dots"},
    {6070, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Red"},
    {6080, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Green"},
    {6090, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Blue"},
    {6100, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6110, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Pins"},
    {6120, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Red"},
    {6130, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Green"},
    {6140, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Blue"},
    {6150, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6160, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Added"},
    {6170, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Today"},
    {6180, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Yesterday"},
    {6190, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Week"},
    {6200, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Week"},
    {6210, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Month"},
    {6220, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Month"},
    {6230, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Three Months"},
    {6240, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Updated"},
    {6250, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Today"},
    {6260, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Yesterday"},
    {6270, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Week"},
    {6280, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Week"},
    {6290, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Month"},
    {6300, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Month"},
    {6310, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Three Month"},
    {6320, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Viewed"},
    {6330, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Today"},
    {6340, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Yesterday"},
    {6350, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Week"},
    {6360, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Week"},
    {6370, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Month"},
    {6380, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Last Month"},
    {6390, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Three Months"},
    {6400, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Rating"},
    {6410, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"1"},
    {6420, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"2"},
    {6430, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"3"},
    {6440, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"4"},
    {6450, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"5"},
    {6460, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6470, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Reject"},
    {6600, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Label"},
    {6610, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6620, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Label"},
    {6630, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Tags"},
    {6640, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"None"},
    {6650, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Tag"},
    {6660, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Relations"},
    {6670, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Master"},
    {6680, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Version"},
    {6690, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Relation"},
    {6750, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Annotations"},
    {6755, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"No Tag"},
    {6760, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Sticker"},
    {6765, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Shape"},
    {6770, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Callout"},
    {6775, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Polygon"},
    {6780, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Region"},
    {7000, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Today"},
    {7005, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Hide rejected files"},
    {7010, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"This Week"},
    {7020, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Bookmarked Files"},
    {7030, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Rated 3 stars or better"},
    {7040, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Unrated Files"},
    {7050, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Unlabeled Files"},
    {7060, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Rejected Files"},
    {7070, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Pinned"},
    {7080, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Dotted"},
    {7090, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Hide Buddy Files"},
    {7100, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Offline Files"},
    {7110, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Pending Write-back"},
    {7200, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Favorites"},
    {7210, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Folder History"},
    {7220, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"Category History"},
};

// Supplies the array defaults, which do not fit the number and text fields of a row. Only 151 is
// tested for; any other id falls through to the file extensions. In the table that is just option
// 179, so a further eList row needs its own branch here or it will start with the list of raw
// formats.
std::vector<CString> EngineOptionListDefault(int id) {
  // The separators of hierarchical values on import; the raw formats write-back leaves alone.
  if (id == 151) return {u"|", u"."};
  return {u".crw", u".cr2", u".nef", u".nrw"};
}

}  // namespace

// Builds the schema from the table and then gives the options their defaults. The second pass
// overwrites the current value of each option that has a default, so stored settings have to be
// loaded after this call, not before it.
void CRKEngine5::SetupProperties() {
  VXPClear();
  // The first pass only registers, in table order, and the whole schema exists before any default
  // is set. The lookup by id in the second pass depends on this.
  for (const SEngineOptionEntry& option : kEngineOptionTable)
    AddInternalTemplate(option.type, option.id, option.container, 1);
  for (const SEngineOptionEntry& option : kEngineOptionTable) {
    // The default goes into the live property found by id, so later reads through VXPGetProperty
    // see it without falling back to the table.
    VXProperty* property = VXPGetProperty(option.id);
    // An id that yields no property is passed over without an error, and the remaining options
    // still get their defaults.
    if (!property) continue;
    switch (option.kind) {
      // Nothing is set, so the property stays as registration left it. This applies to the text
      // options 10, 20, 30, 35 and 140.
      case EEngineOptionDefault::eNone:
        break;
      case EEngineOptionDefault::eInt:
        property->SetInt(option.number);
        break;
      case EEngineOptionDefault::eBool:
        // The comparison turns the 64-bit number into a bool, so any non-zero value counts as
        // true.
        property->SetBool(option.number != 0);
        break;
      case EEngineOptionDefault::eText:
        property->SetString(option.text);
        break;
      case EEngineOptionDefault::eNull:
        // Makes the property explicitly null instead of giving it a text; options 184 and 187
        // start this way. Code that reads them has to allow for null, as GetTextListOption does
        // with its IsNull test.
        property->SetNull(true);
        break;
      case EEngineOptionDefault::eList:
        // The list is built anew for each call and handed over as a temporary; for 151 it holds
        // the two entries "|" and ".".
        property->SetStringArray(EngineOptionListDefault(option.id));
        break;
    }
  }
}

// Reads a string array option by value, so the caller owns the result and later option changes do
// not alter it. An unknown id and a null property both give an empty vector, which a caller cannot
// tell apart from an option whose list is empty. With the defaults in place, 151 gives "|" and
// ".".
std::vector<CString> CRKEngine5::GetTextListOption(int id) const {
  std::vector<CString> texts;
  const VXProperty* property = VXPGetProperty(id);
  // The null test comes first, so GetStringArray is called only on a property that has a value.
  if (property && !property->IsNull()) property->GetStringArray(texts);
  return texts;
}

// ---- the progress callback of the opener thread

void CRKEngine5::SetOpener(PFNPROGRESS callback, DWORD_PTR userValue) {
  // There is one slot for the whole engine: a second call replaces callback, value and thread
  // together, and the earlier thread then gets 0 from SendEvent. The call has to be made on the
  // thread that will do the work, because the id stored below is that of the caller. Passing a
  // null callback turns progress off.
  m_progressCallback.store(callback, std::memory_order_relaxed);
  // Kept without being interpreted and handed back to the callback as its second argument.
  m_progressValue.store(userValue, std::memory_order_relaxed);
  // Stored last and with release, which pairs with the acquire load in SendEvent: a thread that
  // reads this id there also sees the callback and value written before it. If it were stored
  // first, the two relaxed stores above would not be covered by that guarantee.
  m_openerThread.store(::GetCurrentThreadId(), std::memory_order_release);
}

// Passes an event to the progress callback, but only on the thread that last called SetOpener;
// worker threads may call it too and simply get 0. The callback runs synchronously on the calling
// thread, and its result is returned unchanged. A result of 0 therefore means either that nobody
// was asked or that the callback itself answered 0.
int CRKEngine5::SendEvent(VXEvent* event) {
  // Only the opener itself wrote the callback, so on that thread it is current.
  if (::GetCurrentThreadId() != m_openerThread.load(std::memory_order_acquire)) return 0;
  // Loaded once into a local, so that the pointer tested for null is the same one that is called,
  // even if another thread runs SetOpener in between.
  const PFNPROGRESS callback = m_progressCallback.load(std::memory_order_relaxed);
  if (!callback) return 0;
  return callback(event, m_progressValue.load(std::memory_order_relaxed));
}

// ---- applying changed options

namespace {

// The per-computer settings are kept under this computer's name.
CString EngineOptionsComputerName() {
  // Host names here may be longer than the 15 characters of a NetBIOS name.
  char16_t name[256] = {};
  // Counted in characters, not bytes, and must match the length of the array above: on entry it
  // tells the call how much room there is, including the terminating null. On success the call
  // overwrites it with the length of the name.
  DWORD size = 256;
  // A failed call gives an empty name instead of an exception. OnPropertiesChanged does not test
  // for this and passes the empty string on as the computer name.
  if (!::GetComputerNameW(name, &size)) return CString();
  return CString(name);
}

}  // namespace

// Carries changed options to the parts that depend on them, in a fixed order: stop the update
// queue, update the metabase, then the thesaurus, save the containers, and finally restart the
// background work. The queue, metabase, thesaurus and settings store may each be absent, and their
// step is then skipped.
void CRKEngine5::OnPropertiesChanged() {
  // The update queue's workers stop here and start again at the end, with
  // the options as they are then.
  const bool queueEnabled = m_updateQueue && m_updateQueue->IsEnableSet();
  // The enabled state is read above, before this call, so that the value restored at the end is
  // the one from before the stop. The workers are stopped before the metabase takes the new
  // options, so they do not run through the change.
  if (m_updateQueue) m_updateQueue->Stop();
  // Both wait for a running load: it applies the options itself.
  if (m_metabase) Metabase().OnPropertiesChanged();
  // Has to come after the metabase's own update, because the language is read from the metabase
  // and not from the options; in the other order the thesaurus could be given the previous
  // language.
  if (m_metabase && m_thesaurus) m_thesaurus->SetLangID(Metabase().LangID());
  // Saving depends on the store being open, not on IsOpen, which is tested further down; the
  // options are therefore written even when the method returns early there.
  if (m_settings && m_settings->IsOpen()) {
    // Ties a container number from the option table to the key it is saved under. A new container
    // is not saved until it gets a row in the list below.
    struct SStored {
      int container;
      const char16_t* key;
      // True makes the loop pass the computer's name with the key, false makes it pass null.
      bool perComputer;
    };
    // Fetched once, before the loop, and held in a local that outlives it, because GetString only
    // lends a pointer into this string.
    const CString computer = EngineOptionsComputerName();
    // Each container is written whole, whichever of its options changed, and one that cannot be
    // found is skipped. Cache manager option 650, for instance, is in container 2 and goes to
    // config.cachemanager without a computer name, while the cache folder, option 1100, is in
    // container 4 and goes to config.settings.computer with this computer's name. Computers
    // sharing a database can thus each keep their own cache folder.
    for (const SStored& stored : {SStored{2, u"config.cachemanager", false}, SStored{1, u"config.plugin", false},
                                  SStored{0, u"config.settings", false}, SStored{4, u"config.settings.computer", true}})
      if (const VXPropertyContainer* container = VXPGetPropertyContainer(stored.container))
        m_settings->Set(stored.key, *container, stored.perComputer ? computer.GetString() : nullptr);
  }
  // What follows needs an open database. Without one the options have been applied and saved by
  // now, but neither the folder scanner nor the update queue is started from here.
  if (!IsOpen()) return;
  // ---- background threads of an open database: the scanner follows option 50
  if (RestartFolderScanner())
    m_log.AddInformal(u"    Background folder updates started", 2, __LINE__, RK_SOURCE_FILE);
  else
    m_log.AddInformal(u"    Background folder updates disabled", 2, __LINE__, RK_SOURCE_FILE);
  // The queue starts last, after the metabase and thesaurus have the new options and the folder
  // scanner has been dealt with.
  if (m_updateQueue) {
    m_updateQueue->Start();
    // Restores the switch as it was on entry, so applying options does not turn on a queue that
    // was off: if IsEnableSet gave false at the top, the queue is started and then set to disabled
    // again.
    m_updateQueue->Enable(queueEnabled);
  }
}
