/*
 * Loads the type library built into the running module and compares it with tables written out
 * here: its types and their order, the enum members, the interface members with their vtable
 * slots, and parameter defaults. Each test loads the library for itself and walks it by index or
 * looks types up by GUID, so the tests share no state. Names and help strings go through small
 * helpers that copy a BSTR and free it. The descriptors obtained from a type info (TYPEATTR,
 * FUNCDESC, VARDESC) are borrowed: values are read or copied first, then the matching Release call
 * is made on the same object.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Orvida.h"
#include "com/TypeInfo.h"

namespace {

// Takes over the BSTR: the text is copied by its stored length, then the original is freed, so the
// caller must not use or free it afterwards. A null BSTR is a valid empty string; SysStringLen
// gives 0 for it and SysFreeString ignores it, so the result is an empty string.
std::u16string OrvidaTypeLibTake(BSTR text) {
  std::u16string copy(text ? text : u"", SysStringLen(text));
  SysFreeString(text);
  return copy;
}

_com_ptr_t<ITypeLib> OrvidaTypeLibLoad() {
  _com_ptr_t<ITypeLib> lib;
  // Reports a failed load without ending the test, since a function with a return value cannot use
  // ASSERT. The pointer may then be null, which is why each caller follows up with
  // ASSERT_TRUE(lib) before using it.
  EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  return lib;
}

// Returns the name of a member, or of the type itself when id is left at MEMBERID_NIL, and stores
// the help string if the caller passes a place for it. Both strings are requested on each call and
// belong to this function, so the help string has to be freed even when nobody wants it.
std::u16string OrvidaTypeLibName(ITypeInfo* info, MEMBERID id = MEMBERID_NIL, std::u16string* help = nullptr) {
  BSTR name = nullptr, doc = nullptr;
  EXPECT_EQ(info->GetDocumentation(id, &name, &doc, nullptr, nullptr), S_OK);
  if (help) *help = OrvidaTypeLibTake(doc);
  else SysFreeString(doc);
  return OrvidaTypeLibTake(name);
}

TEST(OrvidaTypeLib, TheLibraryHoldsItsEnumsInterfacesAndCoclassesInOrder) {
  _com_ptr_t<ITypeLib> lib = OrvidaTypeLibLoad();
  ASSERT_TRUE(lib);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(attr->guid == LIBID_Orvida);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 1033u);
  lib->ReleaseTLibAttr(attr);
  BSTR name = nullptr, doc = nullptr;
  // The index -1 asks for the documentation of the library itself instead of one of its types.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(OrvidaTypeLibTake(name), u"Orvida");
  EXPECT_EQ(OrvidaTypeLibTake(doc), u"www.orvida.example Orvida 5.0 Object Library");

  // Three results are gathered in one walk and checked after it: how many types there are of each
  // kind, the coclasses in library order, and the coclasses flagged as creatable.
  std::map<TYPEKIND, int> kinds;
  std::vector<std::u16string> coclasses;
  std::set<std::u16string> creatable;
  const UINT count = lib->GetTypeInfoCount();
  for (UINT i = 0; i < count; ++i) {
    _com_ptr_t<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    // Kind and flags are copied so that the attribute block can be released at once; the checks
    // further down work on the copies.
    const TYPEKIND kind = a->typekind;
    const WORD flags = a->wTypeFlags;
    info->ReleaseTypeAttr(a);
    ++kinds[kind];
    std::u16string help;
    const std::u16string typeName = OrvidaTypeLibName(info, MEMBERID_NIL, &help);
    if (kind == TKIND_DISPATCH) {
      // A leading underscore marks an event interface, such as _IDatabaseEvents. Those carry the
      // dispatchable flag alone, whereas the other interfaces carry the four dual flags, and
      // IApplication is hidden in addition. The comparison is for equality, so an extra flag on an
      // interface fails just as a lost one does.
      const bool events = typeName[0] == u'_';
      const WORD dual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE | TYPEFLAG_FNONEXTENSIBLE;
      const WORD expected = events ? WORD(TYPEFLAG_FDISPATCHABLE)
                                   : WORD(dual | (typeName == u"IApplication" ? TYPEFLAG_FHIDDEN : 0));
      EXPECT_EQ(flags, expected) << std::string(typeName.begin(), typeName.end());
    }
    if (kind == TKIND_COCLASS) {
      coclasses.push_back(typeName);
      // Creatable classes are collected in a set, because the check below asks which classes carry
      // the flag; their order is already covered by the coclass list.
      if (flags & TYPEFLAG_FCANCREATE) creatable.insert(typeName);
      if (typeName == u"Application") {
        // Masking first limits the check to these two flags, both of which must be set. They let a
        // script host use the members of Application without creating an object or naming one.
        EXPECT_EQ(flags & (TYPEFLAG_FAPPOBJECT | TYPEFLAG_FPREDECLID), TYPEFLAG_FAPPOBJECT | TYPEFLAG_FPREDECLID);
      }
      // Each coclass's default interface is "I" and its own name.
      HREFTYPE ref = 0;
      // Implemented type 0 of a coclass is taken as its default interface. GetRefTypeOfImplType
      // gives only a handle, which GetRefTypeInfo turns into the type info whose name is compared:
      // Sorter must lead to ISorter.
      ASSERT_EQ(info->GetRefTypeOfImplType(0, &ref), S_OK);
      _com_ptr_t<ITypeInfo> iface;
      ASSERT_EQ(info->GetRefTypeInfo(ref, &iface), S_OK);
      EXPECT_EQ(OrvidaTypeLibName(iface), u"I" + typeName);
      // The help strings of eight coclasses, compared character for character. For the other
      // coclasses the help is not checked, and count() has to come before at(), which would throw
      // for a name that is not in the map.
      const std::map<std::u16string, std::u16string> own = {
          {u"RKCollection", u"IRKCollection"}, {u"RKRegExp", u"IRKRegExp Interface"},
          {u"Files", u"Orvida Files Collection"}, {u"RelationLink", u"Orvida RelationLinks"},
          {u"Application", u"Orvida Application"}, {u"TagValues", u"Orvida TagValues"},
          {u"RKSearchEngine", u"Orvida SearchEngine"}, {u"RKAttributeItems", u"RKAttributeItems Interface"}};
      if (own.count(typeName)) {
        EXPECT_EQ(help, own.at(typeName));
      }
    }
  }
  EXPECT_EQ(kinds[TKIND_ENUM], 27);
  // 52 is made up of the 50 default interfaces, one for each coclass, and the two event
  // interfaces.
  EXPECT_EQ(kinds[TKIND_DISPATCH], 52);
  EXPECT_EQ(kinds[TKIND_COCLASS], 50);
  // 27, 52 and 50 make 129. As the three kinds already have their exact counts, a total of 129
  // also shows that the library holds no type of another kind, such as a record or an alias.
  EXPECT_EQ(count, 27u + 52u + 50u);
  // Compared as a vector, so the position of each name counts: a new coclass put in the middle of
  // the library needs its name at the same place here, and the count of 50 above changes with it.
  const std::vector<std::u16string> order = {
      u"RKCollection", u"RKDictionary", u"RKRegExp", u"XMLWriter", u"RKProgressDialog", u"RKHTMLDialog",
      u"ScriptSettings", u"Application", u"DatabaseTransaction", u"Database", u"File", u"Files", u"RKImage",
      u"RKFolder", u"RKFolders", u"Category", u"Categories", u"Collection", u"Collections", u"FileHistory",
      u"FileHistoryEvent", u"Sorter", u"FileWindow", u"RKQueryResultItem", u"RKQueryResult", u"RKQuery",
      u"RKQueryResultGroup", u"RelationLink", u"RelationLinks", u"BuddyFile", u"BuddyFiles", u"RKStack",
      u"TagValues", u"TagValue", u"TagData", u"TagInfo", u"RKAttribute", u"RKAttributes", u"RKAttributeValue",
      u"RKAttributeValues", u"RKAttributeSet", u"RKAttributeSets", u"RKAttributeItem", u"RKAttributeItems",
      u"ExecutionContext", u"ResourceFile", u"VarContext", u"RKSearchEngine", u"RKSearchEngineResult",
      u"RKSearchEngineResultItem"};
  EXPECT_EQ(coclasses, order);
  // These 19 classes can be created by a client. The other 31 are without the flag, and one of
  // them gaining it makes the sets differ.
  const std::set<std::u16string> marked = {
      u"RKCollection", u"RKDictionary", u"RKRegExp", u"XMLWriter", u"RKProgressDialog", u"RKHTMLDialog",
      u"ScriptSettings", u"DatabaseTransaction", u"Files", u"RKImage", u"Sorter", u"RKQuery", u"RKQueryResultGroup",
      u"RKAttributeSets", u"ResourceFile", u"VarContext", u"RKSearchEngine", u"RKSearchEngineResult",
      u"RKSearchEngineResultItem"};
  EXPECT_EQ(creatable, marked);
}

// Every member of every enum by name and value with its help string, and the
// enum's own help string: a late-bound caller finds the constants by name.
TEST(OrvidaTypeLib, EveryEnumMemberReadsBackByNameWithItsValueAndHelp) {
  // One row of the expected table. The position of a row among those of the same enum is part of
  // the expectation too, because the check derives the member's index from it.
  struct Member {
    const char16_t* enumName;
    const char16_t* name;
    // Signed, since the members etiWarning to etiShield run from -1 to -4.
    LONG value;
    // A null pointer here stands for a member without help text and is compared as an empty
    // string.
    const char16_t* help;  // none for the collection types
  };
  // Rows of one enum must stay together, and both the enums and their members must follow library
  // order. Some values are combinations of others: rkscdDefault, 1957888, is the sum of 8192,
  // 16384, 32768, 65536, 262144, 524288 and 1048576, which is every rkscd flag but rkscdSingleSel
  // (131072). In the same way etbYesNoCancel, 14, is 2 + 4 + 8. Values may repeat inside an enum,
  // as 0 does for ecmLexiCS and ecmDefault, so a member can be identified by its name but not by
  // its value.
  const Member members[] = {
      {u"RKCategoryUpdatedFlags", u"rkcufUnspecified", 0, u"Unspecified change"},
      {u"RKCategoryUpdatedFlags", u"rkcufName", 1, u"The name of the category was changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufFiles", 2, u"The assignments of the category have changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufChildren", 4, u"The children of the category have changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufExpression", 8, u"The expression of the category was changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufReorder", 16, u"The category was reorderd"},
      {u"RKCategoryUpdatedFlags", u"rkcufParent", 32, u"The parent has changed (category was moved)"},
      {u"RKCategoryUpdatedFlags", u"rkcufDescription", 64, u"The description has changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufProperties", 128, u"The properties or attributes were changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufAlias", 256, u"The alias was changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufColor", 512, u"The color was changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufShortcut", 1024, u"The shortcut was changed"},
      {u"RKCategoryUpdatedFlags", u"rkcufDataDrivenProperties", 2048, u"The data-driven category properties were changed"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowAll", 8192, u"Allow to select @All."},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowSystem", 16384, u"Allow to select system categories (@Builder)"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowDynamic", 32768, u"Allow dynamic (data-driven) categories"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowSealed", 65536, u"Allow sealed categories"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdSingleSel", 131072, u"Allow only single selection (one category)"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowKeywordRoot", 262144, u"Allow select @Keyword root"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowKeywordChild", 524288, u"Allow select @Keyword child"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdAllowAlias", 1048576, u"Allow Alias categories"},
      {u"RKSelectCategoriesDialogFlags", u"rkscdDefault", 1957888, u"Default, allow all"},
      {u"RKBoolOp", u"rkboOR", 0, u"OR operation"},
      {u"RKBoolOp", u"rkboAND", 1, u"AND operation"},
      {u"RKBoolOp", u"rkboNOT", 2, u"NOT operation"},
      {u"RKBoolOp", u"rkboXOR", 3, u"XOR operation"},
      {u"RKStringCompareMode", u"ecmLexiCS", 0, u"Lexigographical compare (collate), case-sensitive"},
      {u"RKStringCompareMode", u"ecmLexi", 1, u"Lexigographical compare (collate), not case-sensitive"},
      {u"RKStringCompareMode", u"ecmStandardCS", 2, u"Simple alpha ('C' strcmp) case-sensitive"},
      {u"RKStringCompareMode", u"ecmStandard", 4, u"Simple alpha ('C' strcmp), not case-sensitive"},
      {u"RKStringCompareMode", u"ecmStrCmpLogical", 8, u"Use the non case-sensitive Windows compare logical sort function. This is ideal for file names which contain numbers etc. Same as used by Windows Explorer"},
      {u"RKStringCompareMode", u"ecmNumericalInt", 16, u"Converts the string to an integer (long) number and compares"},
      {u"RKStringCompareMode", u"ecmNumericalDbl", 32, u"Converts the string to a double number and compares"},
      {u"RKStringCompareMode", u"ecmCustom", 64, u"Custom sort oder, e.g. for categories"},
      {u"RKStringCompareMode", u"ecmDefault", 0, u"Default sort mode"},
      {u"RKRegExpResult", u"RegExpMatch", 0, u"Match"},
      {u"RKRegExpResult", u"RegExpNoMatch", 1, u"No match"},
      {u"RKRegExpResult", u"RegExpInvalidPattern", 2, u"Invalid pattern"},
      {u"RKRegExpResult", u"RegExpSuccess", 3, u"Successful execution"},
      {u"RKRegExpResult", u"RegExpGeneric", 4, u"Generic or unknown error"},
      {u"AttributeSetClass", u"asclassGlobal", 0, u"Global Attribute Set"},
      {u"AttributeSetClass", u"asclassFile", 10, u"File Attribute Set"},
      {u"FileWindowType", u"rkfwtUnknown", 0, u"Unknown File Window type"},
      {u"FileWindowType", u"rkfwtMediaAndFolders", 1, u"Media & Folders View File Window"},
      {u"FileWindowType", u"rkfwtCategories", 2, u"Category View File Window"},
      {u"FileWindowType", u"rkfwtCollections", 3, u"Collection View File Window"},
      {u"FileWindowType", u"rkfwtTimeline", 4, u"Timeline View File Window"},
      {u"FileWindowType", u"rkfwtResult", 5, u"Result File Window"},
      {u"FileWindowType", u"rkfwtCurrent", 6, u"The currently active File Window"},
      {u"FileRescanMode", u"frmNormal", 0, u"Check the file and update only if the file was modified on disk"},
      {u"FileRescanMode", u"frmForce", 1, u"Force a rescan (also re-creates the cache image and imports the metadata)"},
      {u"FileRescanMode", u"frmCache", 2, u"Re-create the cache image"},
      {u"FileRescanMode", u"frmCacheJPEG", 3, u"Re-create cache image also for JPEG files"},
      {u"FileRescanMode", u"frmMetadata", 4, u"Reload the metadata from the file, unconditionally replacing metadata in the database"},
      {u"FileRescanMode", u"frmAttributes", 5, u"Update only attributes like size, last modified, checksum. No image data or metadata is updated."},
      {u"RKAttributeType", u"atString", 10, u"String"},
      {u"RKAttributeType", u"atHyperlink", 20, u"Hyperlink"},
      {u"RKAttributeType", u"atBool", 100, u"Boolean"},
      {u"RKAttributeType", u"atDate", 200, u"Date"},
      {u"RKAttributeType", u"atTime", 210, u"Time"},
      {u"RKAttributeType", u"atDateTime", 220, u"DateTime"},
      {u"RKAttributeType", u"atInt", 300, u"Integer"},
      {u"RKAttributeType", u"atReal", 400, u"Real"},
      {u"RKAttributeType", u"atCurrency", 450, u"Currency"},
      {u"RKAttributeType", u"atReference", 1000, u"Reference"},
      {u"ExecutionContextDropType", u"exctNone", 0, u"Unknown"},
      {u"ExecutionContextDropType", u"exctDB", 10, u"Entire Database"},
      {u"ExecutionContextDropType", u"exctFolder", 20, u"One or more folders"},
      {u"ExecutionContextDropType", u"exctCategory", 30, u"One or more categories"},
      {u"ExecutionContextDropType", u"exctCollection", 40, u"One or more collections"},
      {u"ExecutionContextDropType", u"exctFile", 50, u"One of more files (from the database)"},
      {u"ExecutionContextDropType", u"exctHDROP", 60, u"One or more files from a Windows drag & drop operation (not necessarily in database)"},
      {u"RKShellExecuteShowCmdFlag", u"rksescHIDE", 0, u"Hides the window and activates another window"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWNORMAL", 1, u"Activates and displays a window. If the window is minimized or maximized, Windows restores it to its original size and position"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWMINIMIZED", 2, u"Minimizes the specified window and activates the next top-level window in the z-order"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWMAXIMIZED", 3, u"Maximizes the specified window"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWNOACTIVATE", 4, u"Displays a window in its most recent size and position. The active window remains active"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOW", 5, u"Activates the window and displays it in its current size and position"},
      {u"RKShellExecuteShowCmdFlag", u"rksescMINIMIZE", 6, u"Minimizes the specified window and activates the next top-level window in the z-order"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWMINNOACTIVE", 7, u"Displays the window as a minimized window. The active window remains active"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWNA", 8, u"Displays the window in its current state. The active window remains active"},
      {u"RKShellExecuteShowCmdFlag", u"rksescRESTORE", 9, u"Activates and displays the window. If the window is minimized or maximized, Windows restores it to its original size and position"},
      {u"RKShellExecuteShowCmdFlag", u"rksescSHOWDEFAULT", 10, u"Shows the window it its default size and position"},
      {u"RKHTMLDialogButtons", u"hdbNone", 0, u"No buttons, user must close dialog with ESC"},
      {u"RKHTMLDialogButtons", u"hdbOK", 1, u"Ok button"},
      {u"RKHTMLDialogButtons", u"hdbCANCEL", 2, u"Cancel button"},
      {u"RKHTMLDialogButtons", u"hdbOKCANCEL", 3, u"Ok and Cancel buttons"},
      {u"RKTaskDialogButtons", u"etbNone", 0, u"No buttons. Use only with custom buttons"},
      {u"RKTaskDialogButtons", u"etbOK", 1, u"Ok"},
      {u"RKTaskDialogButtons", u"etbCancel", 2, u"Cancel"},
      {u"RKTaskDialogButtons", u"etbYes", 4, u"Yes"},
      {u"RKTaskDialogButtons", u"etbNo", 8, u"No"},
      {u"RKTaskDialogButtons", u"etbRetry", 16, u"Retry"},
      {u"RKTaskDialogButtons", u"etbClose", 32, u"Close"},
      {u"RKTaskDialogButtons", u"etbOKCancel", 3, u"Ok and Cancel button"},
      {u"RKTaskDialogButtons", u"etbYesNo", 12, u"Yes and No button"},
      {u"RKTaskDialogButtons", u"etbYesNoCancel", 14, u"Yes, No and Cancel buttons"},
      {u"RKTaskDialogIcons", u"etiNone", 0, u"No icon"},
      {u"RKTaskDialogIcons", u"etiWarning", -1, u"Warning Icon"},
      {u"RKTaskDialogIcons", u"etiError", -2, u"Error Icon"},
      {u"RKTaskDialogIcons", u"etiInformation", -3, u"Information Icon"},
      {u"RKTaskDialogIcons", u"etiShield", -4, u"Shield Icon"},
      {u"RKTaskDialogIcons", u"etiQuestion", 32514, u"Question Icon"},
      {u"RKRelationDefinitionTypes", u"erdBuddy", 0, u"Buddy Files"},
      {u"RKRelationDefinitionTypes", u"erdVersion", 1, u"Versions"},
      {u"FolderColorCodeSettings", u"fccsNone", 0, u"None"},
      {u"FolderColorCodeSettings", u"fccsEnabled", 1, u"Enabled"},
      {u"FolderColorCodeSettings", u"fccsInherit", 2, u"Inherit"},
      {u"FileHistoryEventType", u"rkfheUnknown", 0, u"Unknown"},
      {u"FileHistoryEventType", u"rkfheAdded", 1, u"File added to database"},
      {u"FileHistoryEventType", u"rkfheUpdated", 2, u"File updated"},
      {u"FileHistoryEventType", u"rkfheMoved", 20, u"File moved"},
      {u"FileHistoryEventType", u"rkfheCopied", 21, u"File copied"},
      {u"FileHistoryEventType", u"rkfheRenamed", 22, u"File renamed"},
      {u"FileHistoryEventType", u"rkfheCategoriesChanged", 50, u"Category assignments changed"},
      {u"FileHistoryEventType", u"rkfheMetadataChanged", 60, u"Metadata changed"},
      {u"FileHistoryEventType", u"rkfheAnnoChanged", 70, u"Annotations changed"},
      {u"FileHistoryEventType", u"rkfheViewed", 100, u"Viewed"},
      {u"FileHistoryEventType", u"rkfhePrinted", 101, u"Printed"},
      {u"FileHistoryEventType", u"rkfheEmailed", 102, u"Emailed"},
      {u"FileHistoryEventType", u"rkfheEdited", 103, u"Edited"},
      {u"FileHistoryEventType", u"rkfheUser", 1000, u"User-defined Event"},
      {u"FileHistoryPurgeOptions", u"fhpoSystem", 1, u"Purge all system events"},
      {u"FileHistoryPurgeOptions", u"fhpoUser", 2, u"Purge all user-defined events"},
      {u"FileHistoryPurgeOptions", u"fhpoAll", 3, u"Purge all events"},
      {u"CollectionType", u"ctypeBookmark", 2, nullptr},
      {u"CollectionType", u"ctypePendingMetadataWriteBack", 5, nullptr},
      {u"CollectionType", u"ctypeFlagOn", 11, nullptr},
      {u"CollectionType", u"ctypeFlagOff", 12, nullptr},
      {u"CollectionType", u"ctypeFlagNone", 13, nullptr},
      {u"CollectionType", u"ctypeDotRed", 31, nullptr},
      {u"CollectionType", u"ctypeDotGreen", 32, nullptr},
      {u"CollectionType", u"ctypeDotBlue", 33, nullptr},
      {u"CollectionType", u"ctypeDotNone", 34, nullptr},
      {u"CollectionType", u"ctypePinRed", 51, nullptr},
      {u"CollectionType", u"ctypePinGreen", 52, nullptr},
      {u"CollectionType", u"ctypePinBlue", 53, nullptr},
      {u"CollectionType", u"ctypePinNone", 54, nullptr},
      {u"CollectionType", u"ctypeAddedToday", 71, nullptr},
      {u"CollectionType", u"ctypeAddedYesterday", 72, nullptr},
      {u"CollectionType", u"ctypeAddedThisWeek", 73, nullptr},
      {u"CollectionType", u"ctypeAddedLastWeek", 74, nullptr},
      {u"CollectionType", u"ctypeAddedThisMonth", 75, nullptr},
      {u"CollectionType", u"ctypeAddedLastMonth", 76, nullptr},
      {u"CollectionType", u"ctypeAddedThreeMonth", 77, nullptr},
      {u"CollectionType", u"ctypeUpdatedToday", 91, nullptr},
      {u"CollectionType", u"ctypeUpdatedYesterday", 92, nullptr},
      {u"CollectionType", u"ctypeUpdatedThisWeek", 93, nullptr},
      {u"CollectionType", u"ctypeUpdatedLastWeek", 94, nullptr},
      {u"CollectionType", u"ctypeUpdatedThisMonth", 95, nullptr},
      {u"CollectionType", u"ctypeUpdatedLastMonth", 96, nullptr},
      {u"CollectionType", u"ctypeUpdatedThreeMonth", 97, nullptr},
      {u"CollectionType", u"ctypeViewedToday", 111, nullptr},
      {u"CollectionType", u"ctypeViewedYesterday", 112, nullptr},
      {u"CollectionType", u"ctypeViewedThisWeek", 113, nullptr},
      {u"CollectionType", u"ctypeViewedLastWeek", 114, nullptr},
      {u"CollectionType", u"ctypeViewedThisMonth", 115, nullptr},
      {u"CollectionType", u"ctypeViewedLastMonth", 116, nullptr},
      {u"CollectionType", u"ctypeViewedThreeMonth", 117, nullptr},
      {u"CollectionType", u"ctypeRating1", 10001, nullptr},
      {u"CollectionType", u"ctypeRating2", 10002, nullptr},
      {u"CollectionType", u"ctypeRating3", 10003, nullptr},
      {u"CollectionType", u"ctypeRating4", 10004, nullptr},
      {u"CollectionType", u"ctypeRating5", 10005, nullptr},
      {u"CollectionType", u"ctypeRatingNone", 10006, nullptr},
      {u"CollectionType", u"ctypeRatingReject", 10007, nullptr},
      {u"CollectionType", u"ctypeLabelNone", 11001, nullptr},
      {u"CollectionType", u"ctypeLabel", 11002, nullptr},
      {u"CollectionType", u"ctypeRelationMaster", 100001, nullptr},
      {u"CollectionType", u"ctypeRelationVersion", 100002, nullptr},
      {u"CollectionType", u"ctypeAnnotation", 200000, nullptr},
      {u"RKImageSaveFormat", u"rksfJPEG24Standard", 1, u"JPEG 24 BPP Standard"},
      {u"RKImageSaveFormat", u"rksfJPEG24Progressive", 2, u"JPEG 24 BPP Progressive"},
      {u"RKImageSaveFormat", u"rksfJPEG24Lossless", 3, u"JPEG 24 BPP Lossless"},
      {u"RKImageSaveFormat", u"rksfJPEG8Standard", 10, u"JPEG 8 BPP Standard"},
      {u"RKImageSaveFormat", u"rksfJPEG8Progressive", 11, u"JPEG 8 BPP Progressive"},
      {u"RKImageSaveFormat", u"rksfJPEG8Lossless", 12, u"JPEG 8 BPP Lossless"},
      {u"RKImageSaveFormat", u"rksfTIFF8RGB", 100, u"TIFF 8-Bit RGB"},
      {u"RKImageSaveFormat", u"rksfTIFF8RGB_RLE", 101, u"TIFF 8-Bit RGB RLE"},
      {u"RKImageSaveFormat", u"rksfTIFF8RGB_LZW", 102, u"TIFF 8-Bit RGB LZW"},
      {u"RKImageSaveFormat", u"rksfTIFF24RGB", 113, u"TIFF 24-Bit RGB"},
      {u"RKImageSaveFormat", u"rksfTIFF24CMYK", 114, u"TIFF 24-Bit CMYK"},
      {u"RKImageSaveFormat", u"rksfTIFF24RGB_RLE", 115, u"TIFF 24-Bit RGB RLE"},
      {u"RKImageSaveFormat", u"rksfTIFF24CMYK_RLE", 116, u"TIFF 24-Bit CMYK RLE"},
      {u"RKImageSaveFormat", u"rksfTIFF24RGB_LZW", 117, u"TIFF 24-Bit RGB LZW"},
      {u"RKImageSaveFormat", u"rksfTIFF24CMYK_LZW", 118, u"TIFF 24-Bit CMYK LZW"},
      {u"RKImageSaveFormat", u"rksfTIFF32RGB", 130, u"TIFF 32-Bit RGB"},
      {u"RKImageSaveFormat", u"rksfTIFF32CMYK", 131, u"TIFF 32-Bit CMYK"},
      {u"RKImageSaveFormat", u"rksfTIFF32RGB_RLE", 132, u"TIFF 32-Bit RGB RLE"},
      {u"RKImageSaveFormat", u"rksfTIFF32CMYK_RLE", 133, u"TIFF 32-Bit CMYK RLE"},
      {u"RKImageSaveFormat", u"rksfTIFF32RGB_LZW", 134, u"TIFF 32-Bit RGB LZW"},
      {u"RKImageSaveFormat", u"rksfTIFF32CMYK_LZW", 135, u"TIFF 32-Bit CMYK LZW"},
      {u"RKImageSaveFormat", u"rksfGIF89AInterlaced", 200, u"GIF 89A interlaced"},
      {u"RKImageSaveFormat", u"rksfGIF89A", 201, u"GIF 89A non-interlaced"},
      {u"RKImageSaveFormat", u"rksfPNG8", 300, u"PNG 8-Bit"},
      {u"RKImageSaveFormat", u"rksfPNG24", 301, u"PNG 24-Bit"},
      {u"RKImageSaveFormat", u"rksfPNG24Interlaced", 302, u"PNG 24-Bit Interlaced"},
      {u"RKImageSaveFormat", u"rksfPNG48", 303, u"PNG 48-Bit"},
      {u"RKImageSaveFormat", u"rksfPNG48Interlaced", 304, u"PNG 48-Bit Interlaced"},
      {u"RKImageSaveFormat", u"rksfPSD8", 400, u"Photoshop 8-Bit"},
      {u"RKImageSaveFormat", u"rksfPSD24", 401, u"Photoshop 24-Bit"},
      {u"RKImageSaveFormat", u"rksfTGA8_RLE", 500, u"TGA 8-Bit RLE"},
      {u"RKImageSaveFormat", u"rksfTGA8", 501, u"TGA 8-Bit"},
      {u"RKImageSaveFormat", u"rksfTGA24_RLE", 502, u"TGA 24-Bit RLE"},
      {u"RKImageSaveFormat", u"rksfTGA24", 503, u"TGA 24-Bit"},
      {u"RKImageSaveFormat", u"rksfBMP24", 600, u"BMP 24-Bit Windows Bitmap"},
      {u"RKImageSaveFormat", u"rksfJPEG2000", 700, u"JPEG 2000"},
      {u"RKImageResampleMethod", u"rkrmNearestNeighbor", 0, u"Very fast reample method, may produce artifacts in images"},
      {u"RKImageResampleMethod", u"rkrmBilinear", 3, u"Bilinear resampling. A good combination of fast and effective"},
      {u"RKImageResampleMethod", u"rkrmCubic", 4, u"Cubic resampling. Slower than bilinear filtering but produces better results when increasing image size"},
      {u"RKImageResampleMethod", u"rkrmMitchell", 5, u"Slowest but best method for both increasing and decreasing image size"},
      {u"RKImageResampleMethod", u"rkrmLanczos", 6, u"Produces very sharp images when increasing image size but may exaggerate existing JPEG artifacts"},
      {u"RKImageAlignmentFlag", u"rkiaPositioned", 0, u"Positioned (using explicit X and Y positions)"},
      {u"RKImageAlignmentFlag", u"rkiaCenter", 1, u"Center in both directions"},
      {u"RKImageAlignmentFlag", u"rkiaCenterHorz", 2, u"Center Horizontally (using Y Position)"},
      {u"RKImageAlignmentFlag", u"rkiaCenterVert", 3, u"Center Vertically (using X Position)"},
      {u"RKImageAlignmentFlag", u"rkiaTopCenter", 4, u"Top Center"},
      {u"RKImageAlignmentFlag", u"rkiaTopLeft", 5, u"Top Left"},
      {u"RKImageAlignmentFlag", u"rkiaTopRight", 6, u"Top Right"},
      {u"RKImageAlignmentFlag", u"rkiaMidLeft", 7, u"Mid Left"},
      {u"RKImageAlignmentFlag", u"rkiaMidRight", 8, u"Mid Right"},
      {u"RKImageAlignmentFlag", u"rkiaBottomCenter", 9, u"Bottom Center"},
      {u"RKImageAlignmentFlag", u"rkiaBottomLeft", 10, u"Bottom Left"},
      {u"RKImageAlignmentFlag", u"rkiaBottomRight", 11, u"Bottom Right"},
      {u"RKAlignment", u"rkaLeft", 0, u"Left"},
      {u"RKAlignment", u"rkaCenter", 1, u"Center"},
      {u"RKAlignment", u"rkaRight", 2, u"Right"},
      {u"RKAlignment", u"rkaTop", 4, u"Top"},
      {u"RKAlignment", u"rkaMiddle", 8, u"Middle"},
      {u"RKAlignment", u"rkaBottom", 16, u"Bottom"},
      {u"CategoryColorCodeSettings", u"cccsNone", 0, u"None"},
      {u"CategoryColorCodeSettings", u"cccsEnabled", 1, u"Enabled"},
      {u"CategoryColorCodeSettings", u"cccsInherit", 2, u"Inherit"},
      {u"CategoryAssignActions", u"caaNone", 0, u"None"},
      {u"CategoryAssignActions", u"caaAll", 4, u"Un-assign from all other categories on assignment"},
      {u"CategoryAssignActions", u"caaSibling", 8, u"Un-assign from all children of the same parent (siblings)"},
      {u"VisualQueryType", u"rkvqtShapeandColor", 0, u"Shape and color layout"},
      {u"VisualQueryType", u"rkvqtDominantColors", 1, u"Dominant colors"},
      {u"VisualQueryType", u"rkvqtShapeandColorFavorSameOrientation", 2, u"Shape and color layout (favor same orientation)"},
      {u"VisualQueryType", u"rkvqtDominantColorsFavorSameOrientation", 3, u"Dominant colors (favor same orientation)"},
      {u"VisualQueryShapeWeight", u"rkvqswMinimal", 0, u"Minimal"},
      {u"VisualQueryShapeWeight", u"rkvqswLow", 1, u"Low"},
      {u"VisualQueryShapeWeight", u"rkvqswBalanced", 2, u"Balanced"},
      {u"VisualQueryShapeWeight", u"rkvqswStrong", 3, u"Strong"},
      {u"VisualQueryShapeWeight", u"rkvqswVeryStrong", 4, u"Very strong"},
  };
  // Help strings of the enums themselves, by enum name. An enum of the library that has no entry
  // here ends the test, so a new enum needs an entry as well as its rows in the table above.
  const std::map<std::u16string, std::u16string> enumHelp = {
      {u"RKCategoryUpdatedFlags", u"Category Update flags"}, {u"RKSelectCategoriesDialogFlags", u"RKSelectCategoriesDialog flags"},
      {u"RKBoolOp", u"Boolean Operations"}, {u"RKStringCompareMode", u"String Compare Modes"},
      {u"RKRegExpResult", u"RKRegExp Result Codes"}, {u"AttributeSetClass", u"Orvida Attribute Set Classes"},
      {u"FileWindowType", u"Orvida File History Event Types"}, {u"FileRescanMode", u"Orvida File Rescan Option"},
      {u"RKAttributeType", u"Orvida Attribute Datatypes"}, {u"ExecutionContextDropType", u"Orvida ExecutionContext Types"},
      {u"RKShellExecuteShowCmdFlag", u"Orvida ShellExecute ShowCmd flags"}, {u"RKHTMLDialogButtons", u"Orvida RKHTMLDialog buttons"},
      {u"RKTaskDialogButtons", u"Orvida TaskDialog buttons"}, {u"RKTaskDialogIcons", u"Orvida TaskDialog icons"},
      {u"RKRelationDefinitionTypes", u"Relation Definition Types"}, {u"FolderColorCodeSettings", u"Folder Color Code Settings"},
      {u"FileHistoryEventType", u"Orvida File History Event Types"}, {u"FileHistoryPurgeOptions", u"Orvida File History Purge Options"},
      {u"CollectionType", u"Orvida Collection Types"}, {u"RKImageSaveFormat", u"Orvida RKImage Save File Formats"},
      {u"RKImageResampleMethod", u"Orvida RKImage Resample Method"}, {u"RKImageAlignmentFlag", u"Orvida Image Alignment Flags"},
      {u"RKAlignment", u"Orvida Alignment"}, {u"CategoryColorCodeSettings", u"Category Color Code Settings"},
      {u"CategoryAssignActions", u"Category Assign Actions"}, {u"VisualQueryType", u"Orvida VisualQuery Types"},
      {u"VisualQueryShapeWeight", u"Orvida VisualQuery Shape Weights"}};
  _com_ptr_t<ITypeLib> lib = OrvidaTypeLibLoad();
  ASSERT_TRUE(lib);
  // The enums in library order, each with its members in order.
  std::vector<std::u16string> enumOrder;
  // The map finds an enum by name but sorts its keys, so library order is kept separately in
  // enumOrder. Its smart pointers hold on to the type infos for the two loops that follow.
  std::map<std::u16string, _com_ptr_t<ITypeInfo>> enums;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    _com_ptr_t<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    const bool isEnum = a->typekind == TKIND_ENUM;
    info->ReleaseTypeAttr(a);
    if (!isEnum) continue;
    std::u16string help;
    const std::u16string name = OrvidaTypeLibName(info, MEMBERID_NIL, &help);
    // Has to stop the test for an unknown name, because at() on the next line would throw.
    ASSERT_TRUE(enumHelp.count(name)) << std::string(name.begin(), name.end());
    EXPECT_EQ(help, enumHelp.at(name));
    enumOrder.push_back(name);
    enums[name] = info;
  }
  // Guards the comparisons below against a library walk that found too few or too many enums.
  ASSERT_EQ(enumOrder.size(), 27u);
  std::vector<std::u16string> tableOrder;
  // The number of rows seen so far for each enum. An enum's first use creates the entry at 0, the
  // loop takes it as the index of the next member, and at the end it is the number of members that
  // enum should have.
  std::map<std::u16string, UINT> next;
  for (const Member& m : members) {
    // Adds an enum's name only when it differs from the row before. If the rows of one enum were
    // split into two groups, its name would appear twice and the comparison with enumOrder would
    // fail.
    if (tableOrder.empty() || tableOrder.back() != m.enumName) tableOrder.push_back(m.enumName);
    const std::string label(m.name, m.name + std::char_traits<char16_t>::length(m.name));
    // Checked before the subscript below, which would otherwise insert a null pointer for an
    // unknown enum and then use it.
    ASSERT_TRUE(enums.count(m.enumName)) << label;
    ITypeInfo* info = enums[m.enumName];
    // Found by name in any case, as a script writes it.
    std::u16string upper(m.name);
    // Handles one code unit at a time, and std::toupper accepts only values that fit an unsigned
    // char (or EOF). The member names in the table are ASCII, which keeps the call within that
    // range.
    for (char16_t& c : upper) c = char16_t(std::toupper(c));
    LPOLESTR names[] = {const_cast<LPOLESTR>(upper.c_str())};
    MEMBERID id = MEMBERID_NIL;
    ASSERT_EQ(info->GetIDsOfNames(names, 1, &id), S_OK) << label;
    std::u16string help;
    // The name read back from the id has the spelling of the library, not that of the request:
    // asking for RKBOOR must lead to rkboOR.
    EXPECT_EQ(OrvidaTypeLibName(info, id), m.name);
    // The index follows from the row's place within its enum. For RKBoolOp, the row of rkboOR gets
    // 0, rkboAND 1 and rkboNOT 2, whatever values they have.
    const UINT index = next[m.enumName]++;
    VARDESC* v = nullptr;
    ASSERT_EQ(info->GetVarDesc(index, &v), S_OK) << label;
    // Ties the two ways to a member together: the id found by name must belong to the variable at
    // the expected index. A member with the right name and value but in the wrong place fails
    // here.
    EXPECT_EQ(v->memid, id) << label;
    EXPECT_EQ(v->varValue.lVal, m.value) << label;
    info->ReleaseVarDesc(v);
    // A second call, this time for the help string; the returned name was compared above and is
    // dropped.
    OrvidaTypeLibName(info, id, &help);
    EXPECT_EQ(help, m.help ? m.help : u"") << label;
  }
  // The loop above proves the order of members inside each enum; this comparison proves the order
  // of the enums among themselves.
  EXPECT_EQ(tableOrder, enumOrder);
  // No enum holds members beyond the table.
  for (const auto& [name, info] : enums) {
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    // Rows missing from the table show up here. Had RKBoolOp gained a fifth member in the library,
    // cVars would be 5 while next still holds 4.
    EXPECT_EQ(UINT(a->cVars), next[name]) << std::string(name.begin(), name.end());
    info->ReleaseTypeAttr(a);
  }
  // The C++ enumerations carry the same values.
  EXPECT_EQ(rkscdDefault, 1957888);
  EXPECT_EQ(etiShield, -4);
  EXPECT_EQ(ctypeAnnotation, 200000);
}

// __GetThis leads the 46 interfaces whose objects a member may be handed back
// (dispid 1, hidden and restricted, a 64-bit address), but for the image's,
// whose member table has it in slot 27 with dispid 27 (dispid 1 is its
// Width); __NewEnum (dispid -4) sits in the 18 collections.
TEST(OrvidaTypeLib, GetThisAndNewEnumSitInExactlyTheirInterfaces) {
  _com_ptr_t<ITypeLib> lib = OrvidaTypeLibLoad();
  ASSERT_TRUE(lib);
  // The six interfaces that must not have __GetThis, which leaves 46 of the 52. Four are defaults
  // of coclasses and two are the event interfaces.
  const std::set<std::u16string> withoutThis = {u"IRKCollection", u"IRKDictionary", u"IRKHTMLDialog",
                                                u"IRKSearchEngineResult", u"_IApplicationEvents", u"_IDatabaseEvents"};
  // The interfaces that must have a member with the enumerator's dispid. IRKCollection,
  // IRKDictionary and IRKSearchEngineResult are in both sets, so they can be enumerated but have
  // no __GetThis.
  const std::set<std::u16string> collections = {
      u"IRKCollection", u"IRKDictionary", u"IFiles", u"IRKFolders", u"IFileHistory", u"ICategories",
      u"ICollections", u"IBuddyFiles", u"IRelationLinks", u"ITagData", u"ITagValues", u"IRKAttributeItems",
      u"IRKAttributeValues", u"IRKAttributeSets", u"IRKQueryResult", u"IRKQueryResultGroup", u"IRKAttributes",
      u"IRKSearchEngineResult"};
  int interfaces = 0, withThis = 0, withEnum = 0;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    _com_ptr_t<ITypeInfo> info;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    const bool isInterface = a->typekind == TKIND_DISPATCH;
    // The function count is copied before the attribute block is released, as the loop over the
    // members needs it afterwards.
    const WORD funcs = a->cFuncs;
    info->ReleaseTypeAttr(a);
    if (!isInterface) continue;
    ++interfaces;
    const std::u16string name = OrvidaTypeLibName(info);
    const std::string label(name.begin(), name.end());
    // Set inside the member loop and compared with the two sets after it, so that a missing member
    // is noticed as well as one too many.
    bool hasThis = false, hasEnum = false;
    for (UINT n = 0; n < funcs; ++n) {
      FUNCDESC* f = nullptr;
      ASSERT_EQ(info->GetFuncDesc(n, &f), S_OK);
      // A FUNCDESC has no name of its own; the name is looked up through the member id.
      const std::u16string member = OrvidaTypeLibName(info, f->memid);
      // __GetThis is recognised by its name and then has its id checked. The enumerator below
      // works the other way round: it is recognised by its id and then has its name checked.
      if (member == u"__GetThis") {
        hasThis = true;
        const bool image = name == u"IRKImage";
        // n counts from zero, so slot 27 of the image's interface is index 26, while its dispid is
        // 27. In the other interfaces the member comes first, at index 0 with dispid 1.
        EXPECT_EQ(n, image ? 26u : 0u) << label;
        EXPECT_EQ(f->memid, image ? 27 : 1) << label;
        EXPECT_EQ(f->invkind, INVOKE_FUNC) << label;
        // Compared for equality, so no flag beyond hidden and restricted is accepted. The
        // enumerator's check further down only asks that the restricted bit be set.
        EXPECT_EQ(f->wFuncFlags, FUNCFLAG_FHIDDEN | FUNCFLAG_FRESTRICTED) << label;
        // Must hold before parameter 0 is read in the next lines, since the array has no such
        // element when the count is 0.
        ASSERT_EQ(f->cParams, 1) << label;
        // One level of indirection to VT_UI8 means a pointer to an unsigned 64-bit integer. With
        // the out and retval flags, the callee writes the address there and a script receives it
        // as the result of the call.
        EXPECT_EQ(f->lprgelemdescParam[0].tdesc.cIndirections, 1) << label;
        EXPECT_EQ(f->lprgelemdescParam[0].tdesc.vt, VT_UI8) << label;
        EXPECT_EQ(f->lprgelemdescParam[0].wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL) << label;
        std::u16string help;
        OrvidaTypeLibName(info, f->memid, &help);
        EXPECT_EQ(help, u"") << label;
      }
      // Tested for each member independently of its name, so an enumerator under another name is
      // still counted and then fails the name check.
      if (f->memid == DISPID_NEWENUM) {
        hasEnum = true;
        EXPECT_EQ(member, u"__NewEnum") << label;
        EXPECT_TRUE(f->wFuncFlags & FUNCFLAG_FRESTRICTED) << label;
      }
      info->ReleaseFuncDesc(f);
    }
    // Works in both directions: an interface outside withoutThis must have the member, and one
    // inside it must not.
    EXPECT_EQ(hasThis, !withoutThis.count(name)) << label;
    EXPECT_EQ(hasEnum, collections.count(name) == 1) << label;
    // Adding a bool adds 0 or 1.
    withThis += hasThis;
    withEnum += hasEnum;
  }
  // The totals catch what the check by name cannot: a name in one of the sets that matches no
  // interface would go unnoticed in the loop, but would leave the count short of 18 or above 46.
  EXPECT_EQ(interfaces, 52);
  EXPECT_EQ(withThis, 46);
  EXPECT_EQ(withEnum, 18);
}

// Member order is the contract of a dual interface: member n in slot n + 7.
TEST(OrvidaTypeLib, MembersTakeTheirSlotsInDeclarationOrder) {
  // One row is one vtable entry, not one member name. A readable and writable property therefore
  // takes a row for each accessor, with the same name and id but another kind.
  struct Slot {
    const char16_t* name;
    MEMBERID id;
    INVOKEKIND kind;
    // params includes the return value, which is the last parameter in the type library: __GetThis
    // has 1 although a script passes it nothing. optional counts those a caller may leave out.
    SHORT params, optional;
  };
  // The expected layout of one interface. The index of a row in slots is the index given to
  // GetFuncDesc.
  struct Table {
    IID iid;
    std::vector<Slot> slots;
  };
  // Rows follow vtable order, and the dispids need not: IResourceFile has 1, 2, 0 and 20 in its
  // slots. Id 0 is the default member, used when a script names only the object, and -4 is the
  // enumerator. IRKDictionary lists Item three times with id 0, for reading, for assigning a value
  // and for assigning an object by reference. A new member needs a row at its exact place, because
  // each row after it is checked against a shifted offset.
  const Table tables[] = {
      {IID_IResourceFile,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"LangID", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"GetString", 0, INVOKE_PROPERTYGET, 2, 0},
        {u"Load", 20, INVOKE_FUNC, 5, 2}}},
      {IID_IScriptSettings,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Get", 2, INVOKE_FUNC, 4, 2},
        {u"Set", 3, INVOKE_FUNC, 3, 1},
        {u"Delete", 4, INVOKE_FUNC, 1, 0},
        {u"Exists", 5, INVOKE_FUNC, 2, 0},
        {u"Names", 6, INVOKE_FUNC, 1, 0}}},
      {IID_IRKDictionary,
       {{u"Count", 1, INVOKE_PROPERTYGET, 1, 0},
        {u"Clear", 2, INVOKE_FUNC, 0, 0},
        {u"Exists", 3, INVOKE_PROPERTYGET, 2, 0},
        {u"Remove", 4, INVOKE_FUNC, 1, 0},
        {u"Keys", 5, INVOKE_PROPERTYGET, 1, 0},
        {u"Item", 0, INVOKE_PROPERTYGET, 2, 0},
        {u"Item", 0, INVOKE_PROPERTYPUT, 2, 0},
        {u"Item", 0, INVOKE_PROPERTYPUTREF, 2, 0},
        {u"__NewEnum", -4, INVOKE_FUNC, 1, 0},
        {u"GetJSON", 10, INVOKE_FUNC, 1, 0},
        {u"SetJSON", 20, INVOKE_FUNC, 1, 0}}},
      {IID_IRKRegExp,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"SetExpression", 2, INVOKE_FUNC, 3, 1},
        {u"Match", 3, INVOKE_FUNC, 2, 0},
        {u"Replace", 4, INVOKE_FUNC, 3, 0}}},
      {IID_IRKQuery,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Result", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"FindBinaryDuplicates", 100, INVOKE_FUNC, 3, 1},
        {u"FindVisuallySimilarFiles", 101, INVOKE_FUNC, 6, 4},
        {u"GetFilters", 104, INVOKE_FUNC, 1, 0},
        {u"ClearFilters", 105, INVOKE_FUNC, 0, 0},
        {u"AddFilter", 106, INVOKE_FUNC, 2, 0},
        {u"ApplyFilters", 107, INVOKE_FUNC, 1, 0}}},
      {IID_IRKQueryResult,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Count", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"__NewEnum", -4, INVOKE_FUNC, 1, 0},
        {u"Item", 0, INVOKE_FUNC, 2, 0}}},
      {IID_IRKQueryResultGroup,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Original", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"Count", 3, INVOKE_PROPERTYGET, 1, 0},
        {u"Files", 4, INVOKE_PROPERTYGET, 1, 0},
        {u"__NewEnum", -4, INVOKE_FUNC, 1, 0},
        {u"Item", 0, INVOKE_FUNC, 2, 0}}},
      {IID_IRKQueryResultItem,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"File", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"Similarity", 3, INVOKE_PROPERTYGET, 1, 0}}},
      {IID_IRKSearchEngine,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Query", 100, INVOKE_FUNC, 6, 4},
        {u"QueryFiles", 101, INVOKE_FUNC, 6, 4},
        {u"Tags", 102, INVOKE_FUNC, 1, 0},
        {u"SetScope", 103, INVOKE_FUNC, 1, 0},
        {u"GetScope", 104, INVOKE_FUNC, 1, 0},
        {u"ClearScope", 105, INVOKE_FUNC, 0, 0}}},
      {IID_IRKSearchEngineResult,
       {{u"Count", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"__NewEnum", -4, INVOKE_FUNC, 1, 0},
        {u"Item", 0, INVOKE_FUNC, 2, 0}}},
      {IID_IRKSearchEngineResultItem,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"File", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"TagInfo", 3, INVOKE_PROPERTYGET, 1, 0},
        {u"Data", 4, INVOKE_PROPERTYGET, 1, 0},
        {u"LangID", 5, INVOKE_PROPERTYGET, 1, 0}}},
      {IID_IRKImage,
       {{u"Width", 1, INVOKE_PROPERTYGET, 1, 0},
        {u"Height", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"BPP", 3, INVOKE_PROPERTYGET, 1, 0},
        {u"LoadFile", 4, INVOKE_FUNC, 4, 2},
        {u"SaveFile", 5, INVOKE_FUNC, 4, 2},
        {u"LoadLowRes", 6, INVOKE_FUNC, 5, 1},
        {u"Resize", 7, INVOKE_FUNC, 4, 2},
        {u"ResizePercent", 8, INVOKE_FUNC, 2, 1},
        {u"Rotate", 9, INVOKE_FUNC, 2, 1},
        {u"Mirror", 10, INVOKE_FUNC, 0, 0},
        {u"Flip", 11, INVOKE_FUNC, 0, 0},
        {u"Grayscale", 12, INVOKE_FUNC, 0, 0},
        {u"Tint", 13, INVOKE_FUNC, 2, 0},
        {u"ConvertTo24BPP", 14, INVOKE_FUNC, 0, 0},
        {u"AdjustHSV", 15, INVOKE_FUNC, 3, 0},
        {u"AdjustRGB", 16, INVOKE_FUNC, 3, 0},
        {u"AdjustGamma", 17, INVOKE_FUNC, 1, 0},
        {u"AdjustContrast", 18, INVOKE_FUNC, 1, 0},
        {u"AutoContrast", 19, INVOKE_FUNC, 1, 1},
        {u"AdjustLevels", 20, INVOKE_FUNC, 3, 0},
        {u"AutoLevel", 21, INVOKE_FUNC, 1, 1},
        {u"AdjustBrightness", 22, INVOKE_FUNC, 1, 0},
        {u"CopyToClipboard", 23, INVOKE_FUNC, 0, 0},
        {u"PasteFromClipboard", 24, INVOKE_FUNC, 1, 0},
        {u"Copy", 25, INVOKE_FUNC, 1, 0},
        {u"CopyRect", 26, INVOKE_FUNC, 5, 0},
        {u"__GetThis", 27, INVOKE_FUNC, 1, 0},
        {u"UnsharpMask", 28, INVOKE_FUNC, 4, 1},
        {u"NoiseRemoval", 29, INVOKE_FUNC, 1, 0},
        {u"RemoveScratches", 30, INVOKE_FUNC, 1, 0},
        {u"OriginalWidth", 31, INVOKE_PROPERTYGET, 1, 0},
        {u"OriginalHeight", 32, INVOKE_PROPERTYGET, 1, 0},
        {u"DPI", 33, INVOKE_PROPERTYGET, 2, 0},
        {u"FileName", 34, INVOKE_PROPERTYGET, 1, 0},
        {u"ColorProfileName", 35, INVOKE_PROPERTYGET, 1, 0},
        {u"ConvertTosRGB", 36, INVOKE_FUNC, 0, 0},
        {u"SetICCProfile", 37, INVOKE_FUNC, 1, 0},
        {u"ApplyICCProfile", 38, INVOKE_FUNC, 1, 0},
        {u"AddBorder", 39, INVOKE_FUNC, 5, 0},
        {u"AddOverlay", 40, INVOKE_FUNC, 5, 4},
        {u"RenderMarkup", 41, INVOKE_FUNC, 7, 1},
        {u"RenderText", 42, INVOKE_FUNC, 6, 5},
        {u"GetExtensionForFormat", 44, INVOKE_FUNC, 2, 0},
        {u"CalculateSizeWithAspect", 45, INVOKE_FUNC, 2, 0},
        {u"ExifSetDPI", 46, INVOKE_FUNC, 2, 0},
        {u"StripMetadata", 47, INVOKE_FUNC, 0, 0},
        {u"QRCode", 50, INVOKE_FUNC, 4, 2},
        {u"Invert", 51, INVOKE_FUNC, 0, 0},
        {u"Create", 100, INVOKE_FUNC, 3, 1},
        {u"Fill", 101, INVOKE_FUNC, 1, 0},
        {u"GaussianBlur", 102, INVOKE_FUNC, 1, 0},
        {u"SaveICCProfile", 103, INVOKE_PROPERTYPUT, 1, 0},
        {u"FillAlphaChannel", 110, INVOKE_FUNC, 1, 0},
        {u"InvertAlphaChannel", 111, INVOKE_FUNC, 0, 0},
        {u"SetAlphaChannel", 112, INVOKE_FUNC, 1, 0},
        {u"CopyAlphaChannel", 113, INVOKE_FUNC, 1, 0},
        {u"SaveBase64", 114, INVOKE_FUNC, 3, 1},
        {u"GetPixel", 115, INVOKE_FUNC, 3, 0}}},
      {IID_IXMLWriter,
       {{u"__GetThis", 1, INVOKE_FUNC, 1, 0},
        {u"Pretty", 2, INVOKE_PROPERTYGET, 1, 0},
        {u"Pretty", 2, INVOKE_PROPERTYPUT, 1, 0},
        {u"CreateFile", 10, INVOKE_FUNC, 4, 2},
        {u"CloseFile", 11, INVOKE_FUNC, 1, 0},
        {u"DeleteFile", 12, INVOKE_FUNC, 0, 0},
        {u"GetDocumentString", 13, INVOKE_FUNC, 1, 0},
        {u"GetDocumentData", 14, INVOKE_FUNC, 1, 0},
        {u"NodeOpen", 20, INVOKE_FUNC, 2, 1},
        {u"NodeSet", 21, INVOKE_FUNC, 1, 0},
        {u"NodeClose", 22, INVOKE_FUNC, 0, 0},
        {u"NodeWrite", 23, INVOKE_FUNC, 3, 1},
        {u"NodeWriteLiteral", 24, INVOKE_FUNC, 2, 1},
        {u"NodeWriteInteger", 25, INVOKE_FUNC, 3, 1},
        {u"NodeWriteDouble", 26, INVOKE_FUNC, 3, 1},
        {u"NodeWriteBoolean", 27, INVOKE_FUNC, 3, 2},
        {u"NodeWriteColor", 28, INVOKE_FUNC, 3, 1},
        {u"Write", 29, INVOKE_FUNC, 2, 1},
        {u"CRLF", 30, INVOKE_FUNC, 0, 0}}},
  };
  _com_ptr_t<ITypeLib> lib = OrvidaTypeLibLoad();
  ASSERT_TRUE(lib);
  for (const Table& t : tables) {
    _com_ptr_t<ITypeInfo> info;
    // Found by interface id, so the tables need not follow library order and a wrong id fails
    // here.
    ASSERT_EQ(lib->GetTypeInfoOfGuid(t.iid, &info), S_OK);
    TYPEATTR* a = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&a), S_OK);
    // The number of functions counts only the interface's own members. Without this check, members
    // appended after the last row would be missed by the loop, which runs over the rows of the
    // table.
    EXPECT_EQ(a->cFuncs, t.slots.size());
    // The whole vtable in bytes, with the seven inherited entries. IRKDictionary has 11 rows,
    // which makes 18 pointers, or 144 bytes where a pointer takes 8.
    EXPECT_EQ(a->cbSizeVft, (7 + t.slots.size()) * sizeof(void*));
    info->ReleaseTypeAttr(a);
    for (UINT n = 0; n < t.slots.size(); ++n) {
      const Slot& s = t.slots[n];
      // The table's names are plain ASCII, so copying them unit by unit into a narrow string gives
      // a readable label for failures.
      const std::string label(s.name, s.name + std::char_traits<char16_t>::length(s.name));
      FUNCDESC* f = nullptr;
      // Stops the test if the interface has fewer functions than the table has rows, before the
      // descriptor is used.
      ASSERT_EQ(info->GetFuncDesc(n, &f), S_OK) << label;
      EXPECT_EQ(OrvidaTypeLibName(info, f->memid), s.name);
      EXPECT_EQ(f->memid, s.id) << label;
      // Tells apart rows that share a name and an id. For Pretty of IXMLWriter, rows 1 and 2
      // differ only in being the getter and the setter.
      EXPECT_EQ(f->invkind, s.kind) << label;
      EXPECT_EQ(f->cParams, s.params) << label;
      EXPECT_EQ(f->cParamsOpt, s.optional) << label;
      // oVft is a byte offset held in a SHORT, hence the cast. Load of IResourceFile is row 3, so
      // it sits in slot 10, which is offset 80 with pointers of 8 bytes.
      EXPECT_EQ(f->oVft, SHORT((n + 7) * sizeof(void*))) << label;
      info->ReleaseFuncDesc(f);
    }
  }
  // Load's optional fallback language defaults to "en".
  _com_ptr_t<ITypeInfo> info;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IResourceFile, &info), S_OK);
  FUNCDESC* load = nullptr;
  // Index 3 is the row of Load in the table above, and parameter 2 is the third one. If Load moves
  // within its interface, this number has to move with it.
  ASSERT_EQ(info->GetFuncDesc(3, &load), S_OK);
  const ELEMDESC& fallback = load->lprgelemdescParam[2];
  // Equality means exactly these three flags. The default flag is what makes varDefaultValue
  // meaningful.
  EXPECT_EQ(fallback.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT);
  EXPECT_EQ(fallback.varDefaultValue.vt, VT_BSTR);
  // Compares the characters; comparing the BSTR pointers would only tell whether both sides use
  // the same buffer.
  EXPECT_TRUE(fallback.varDefaultValue.Text() == CString(u"en"));
  info->ReleaseFuncDesc(load);

  // The image's defaults: the discard fractions as single precision reads
  // 0.005, the resample method cubic, KeepAspect True, the font "Tahoma".
  _com_ptr_t<ITypeInfo> image;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(IID_IRKImage, &image), S_OK);
  const struct {
    // The zero-based function index, not the dispid and not the vtable slot with the seven
    // inherited entries. Index 18 is AutoContrast, whose dispid is 19; the two drift further apart
    // where ids are skipped, so index 42 is GetExtensionForFormat with dispid 44.
    UINT slot;
    // Zero-based as well: parameters 2 and 3 of index 6, Resize, are its third and fourth.
    SHORT param;
    // Decides whether the default is compared as text or as a number. The type stored in the
    // library is not itself compared with it.
    VARTYPE vt;
    // Holds numbers and booleans alike. True is -1 because VARIANT_TRUE is -1, and 4 for Resize
    // equals rkrmCubic. The fractions are written as double(0.005f) because a float cannot hold
    // 0.005 exactly; the widened value differs from the double 0.005, and the comparison below is
    // exact.
    double number;
    const char16_t* text;
  } defaults[] = {{18, 0, VT_R8, double(0.005f), nullptr}, {20, 0, VT_R8, double(0.005f), nullptr},
                  {6, 2, VT_I4, 4, nullptr},                  {6, 3, VT_BOOL, -1, nullptr},
                  {3, 1, VT_I4, 0, nullptr},                  {4, 2, VT_I4, 80, nullptr},
                  {4, 3, VT_BOOL, 0, nullptr},                {41, 2, VT_BSTR, 0, u"Tahoma"},
                  {41, 1, VT_I4, 16777215, nullptr},          {39, 4, VT_I4, 1, nullptr}};
  for (const auto& d : defaults) {
    // The checks in this loop carry no label of their own, so the trace tells which row failed.
    SCOPED_TRACE(testing::Message() << "slot " << d.slot << " parameter " << d.param);
    FUNCDESC* f = nullptr;
    ASSERT_EQ(image->GetFuncDesc(d.slot, &f), S_OK);
    const ELEMDESC& param = f->lprgelemdescParam[d.param];
    // Without this flag the parameter has no default, and varDefaultValue says nothing about it.
    EXPECT_TRUE(param.wParamFlags & PARAMFLAG_FHASDEFAULT);
    _variant_t value;
    // Converts into a separate variant and leaves the descriptor's own value as it is. Going to
    // VT_R8 lets one comparison serve integers, booleans and doubles: a VT_I4 of 80 becomes 80.0
    // and a true VT_BOOL becomes -1.0. Text stays a BSTR.
    ASSERT_EQ(VariantChangeType(&value, &param.varDefaultValue, 0, d.vt == VT_BSTR ? VT_BSTR : VT_R8), S_OK);
    if (d.text) {
      EXPECT_TRUE(value.Text() == CString(d.text));
    } else {
      // An exact comparison holds here because the integers in the table fit a double without
      // rounding and widening a float to a double changes nothing.
      EXPECT_EQ(value.dblVal, d.number);
    }
    image->ReleaseFuncDesc(f);
  }
}

}  // namespace
