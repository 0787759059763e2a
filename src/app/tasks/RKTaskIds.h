#pragma once
// The ids of the task families: each family's tasks carry its id, the
// listeners of application event 43 (a task was undone) compare the event's
// text with it, and a window enables its own Undo command through
// CRKTaskManager::IsUndoTop with it. The ids are stored nowhere, but they
// are compared as they are spelled here, so they never change.

namespace rktask {

inline constexpr const char16_t* kIdCache = u"49C091B0-AABD-449d-BE18-670B1DA04F39";
inline constexpr const char16_t* kIdCollection = u"51BB0A88-18AC-474d-B5F1-12706E10DB5D";
inline constexpr const char16_t* kIdFavorites = u"7B4AEA52-9F11-42ec-A46C-52E880BBBFB7";
inline constexpr const char16_t* kIdFile = u"FD658755-3FA3-4ad3-9DB6-3F5150F38717";
inline constexpr const char16_t* kIdFolder = u"457A34F2-9ACA-48e4-A688-CCB3C51B5A34";
inline constexpr const char16_t* kIdGroup = u"1992BABE-91A2-4236-8726-81B149509AC1";
inline constexpr const char16_t* kIdRating = u"23EDED62-FED3-4061-AD1E-54E506532339";
inline constexpr const char16_t* kIdLabel = u"3411F5D6-6763-4404-90C5-1522E3307481";
inline constexpr const char16_t* kIdMetabase = u"001A2A63-CC49-448D-9E1D-DD838B6A7134";
inline constexpr const char16_t* kIdRelations = u"98CAADA8-3EB9-4692-9A27-5279CAB2635D";
inline constexpr const char16_t* kIdThesaurus = u"3E8B1E53-7A1B-45A7-9F08-B75A41DF9568";
inline constexpr const char16_t* kIdThesaurusManager = u"061ED498-FFA9-4222-9379-DDCEE165A145";
inline constexpr const char16_t* kIdGeoLocations = u"E635462F-7D91-48F7-89B8-A54F7AC13B5A";
inline constexpr const char16_t* kIdMDTemplate = u"04450580-DFEE-4FD9-BE90-8EABB917D288";
inline constexpr const char16_t* kIdAttributes = u"319D6B9A-F8C8-426F-A73C-328AEDB1DF0F";
inline constexpr const char16_t* kIdDatabase = u"EDC1FD0E-1C38-4F82-803A-7EB98A4CC5CF";
inline constexpr const char16_t* kIdPrint = u"E6076D84-6166-43C7-9281-DAAB51BB9ECE";
inline constexpr const char16_t* kIdRenamer = u"935F6B66-1E12-46DB-A54B-FC7794502AB1";
inline constexpr const char16_t* kIdAnnotations = u"418F738B-FBA5-4845-A4BF-40F96B910253";
inline constexpr const char16_t* kIdQuery = u"24D21560-6DEA-4C71-A6CE-14135E6241DC";

// Application events the task manager raises: a task was undone, a task
// was redone (never, while redo is off); the text is the task's id.
inline constexpr int kAppEventTaskUndone = 43;
inline constexpr int kAppEventTaskRedone = 44;

}  // namespace rktask
