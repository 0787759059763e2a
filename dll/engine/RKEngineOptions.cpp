// The engine's options: their schema and defaults, typed reads, and the
// progress callback of the thread that creates, opens or closes a database.
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "engine/RKEngine5.h"
#include "win32/Sync.h"

namespace {

// One constant table describes every option registered here, and SetupProperties walks it twice:
// first to register each option with the property handler base, then to write its default. Typed
// reads such as GetTextListOption go back to that base by id and answer with an empty value when
// nothing usable is there. The second half keeps the progress callback, its user value and the id
// of the thread that set them; SendEvent calls back only on that thread. SetOpener therefore has
// to run before events are sent, and on the thread that will send them.
enum class EEngineOptionDefault { eNone, eInt, eBool, eText, eNull, eList };

// One row is one option: how it is registered (id, container, type) and how it starts out (kind,
// with number or text). A new option needs a row here and no other registration code, as long as
// an existing kind fits its default.
struct SEngineOptionEntry {
  int id;
  int container;
  // The type is used for registering only, while kind selects the setter for the default. Nothing
  // compares the two, so a row has to keep them in step: a TypeBool row goes with eBool, a
  // TypeString row with eText, eNull or eNone.
  VXPropertySchema::EType type;
  EEngineOptionDefault kind;
  // Read for eInt and eBool rows only; the other kinds leave it 0.
  __int64 number;
  // Read for eText rows only, where it must not be nullptr. The table holds just the pointer, so
  // the text has to live as long as the program, as a literal does.
  const char16_t* text;
};

// The registered types the table uses. A row of a further type also needs its own kind and a case
// in SetupProperties, unless its default is eNone or eNull, which work without a typed value.
constexpr auto kEngineOptInt = VXPropertySchema::TypeInteger;
constexpr auto kEngineOptBool = VXPropertySchema::TypeBool;
constexpr auto kEngineOptText = VXPropertySchema::TypeString;
constexpr auto kEngineOptList = VXPropertySchema::TypeStringArray;

// In the order of registration: the database settings (container 0), then
// paths, languages and the localised names (container 3).
constexpr SEngineOptionEntry kEngineOptionTable[] = {
    {60, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
    {71, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {72, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {100, 0, kEngineOptInt, EEngineOptionDefault::eInt, 0, nullptr},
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
    {180, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {181, 0, kEngineOptBool, EEngineOptionDefault::eBool, 0, nullptr},
    {182, 0, kEngineOptInt, EEngineOptionDefault::eInt, 1, nullptr},
    {184, 0, kEngineOptText, EEngineOptionDefault::eNull, 0, nullptr},
    {187, 0, kEngineOptText, EEngineOptionDefault::eNull, 0, nullptr},
    {199, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {230, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {250, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {251, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u"Persons"},
    {252, 0, kEngineOptBool, EEngineOptionDefault::eBool, 1, nullptr},
    {253, 0, kEngineOptText, EEngineOptionDefault::eText, 0, u"Persons"},
    {10, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {20, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {30, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {140, 3, kEngineOptText, EEngineOptionDefault::eNone, 0, nullptr},
    {5000, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5010, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5011, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"@Builder"},
    {5020, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u""},
    {5021, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"@Keywords"},
    {5300, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"NEF Buddy Files"},
    {5310, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"CR2 Buddy Files"},
    {5320, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"CRW Buddy Files"},
    {5330, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"ORF Buddy Files"},
    {5400, 3, kEngineOptText, EEngineOptionDefault::eText, 0, u"NEF Versioning"},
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
};

}  // namespace

// Writes the defaults over whatever the properties hold, so stored or caller-supplied values have
// to be set after this has run, not before.
void CRKEngine5::SetupProperties() {
  // All options are registered before the first default is written, because the second pass finds
  // each property by its id. Row 164, for example, is registered here as a string in container 0
  // and receives ";" in the second pass.
  for (const SEngineOptionEntry& option : kEngineOptionTable)
    AddInternalTemplate(option.type, option.id, option.container, 1);
  for (const SEngineOptionEntry& option : kEngineOptionTable) {
    VXProperty* property = VXPGetProperty(option.id);
    // An id that yields no property is passed over, and the remaining rows still get their
    // defaults.
    if (!property) continue;
    // The kind decides, not the type: rows 184 and 251 are both strings, yet the first becomes
    // null and the second "Persons".
    switch (option.kind) {
      case EEngineOptionDefault::eNone:
        // Nothing is written for ids 10, 20, 30 and 140; they stay as registration left them until
        // a value is set from elsewhere.
        break;
      case EEngineOptionDefault::eInt:
        property->SetInt(option.number);
        break;
      case EEngineOptionDefault::eBool:
        // The number serves as a truth value: row 150 holds 1 and starts as true, row 162 holds 0
        // and starts as false.
        property->SetBool(option.number != 0);
        break;
      case EEngineOptionDefault::eText:
        // An empty literal is a default too: option 5000 is given an empty text here, whereas
        // option 184 is explicitly made null.
        property->SetString(option.text);
        break;
      case EEngineOptionDefault::eNull:
        // Marks the option as having no value, which readers test with IsNull before they fetch
        // anything.
        property->SetNull(true);
        break;
      // The row carries no list of its own; the two texts are fixed in this case. Option 151 is
      // the only row of this kind, and a second one would start with the same texts.
      case EEngineOptionDefault::eList:
        // The separators of hierarchical values on import.
        property->SetStringArray(std::vector<CString>{u"|", u"."});
        break;
    }
  }
}

// After setup, id 151 gives the two texts "|" and ".". The list is returned by value, so the
// caller may change it without touching the option.
std::vector<CString> CRKEngine5::GetTextListOption(int id) const {
  std::vector<CString> texts;
  const VXProperty* property = VXPGetProperty(id);
  // An unknown id or a null option skips the read and leaves the list empty, so the caller cannot
  // tell these cases from a list that was stored empty.
  if (property && !property->IsNull()) property->GetStringArray(texts);
  return texts;
}

// ---- the progress callback of the opener thread

void CRKEngine5::SetOpener(PFNPROGRESS callback, DWORD_PTR userValue) {
  // Each call replaces the former callback; passing null turns progress events off, since
  // SendEvent then answers 0.
  m_progressCallback = callback;
  // Handed back unchanged with each event and not interpreted here; if it is a pointer, what it
  // points to must stay alive while events can still be sent.
  m_progressValue = userValue;
  // The id is that of the calling thread, not of one named by the caller. Work passed on to
  // another thread does not reach the callback from there.
  m_openerThread = ::GetCurrentThreadId();
}

// The callback runs synchronously inside this call, so the sender waits until it returns.
int CRKEngine5::SendEvent(VXEvent* event) {
  // This keeps the callback on the thread that supplied it, so it need not expect calls from
  // workers. The 0 returned here equals a callback's cancel answer, so the result alone does not
  // tell the two apart.
  if (!m_progressCallback || ::GetCurrentThreadId() != m_openerThread) return 0;
  // The event goes through by pointer: whatever the callback changes in it is visible to the
  // sender afterwards.
  return m_progressCallback(event, m_progressValue);
}
