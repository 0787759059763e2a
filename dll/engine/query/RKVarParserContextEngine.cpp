// The engine's variable context: the current file and its metadata values.
#include "engine/query/RKVarParserContextEngine.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchema.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/query/RKQueryDimensions.h"
#include "engine/query/RKSorter.h"
#include "win32/Afx.h"
#include "win32/OleAuto.h"
#include "win32/TimeZone.h"

namespace {

// The three numbers go to AddError together with the source name, so a log entry tells which
// method caught the exception: 580 for PrepareProperty, 705 for PrepareFileData, 881 for
// GetTagValues.
constexpr int kVarContextEnginePreparePosition = 580;
constexpr int kVarContextEngineFileDataPosition = 705;
constexpr int kVarContextEngineTagValuesPosition = 881;
constexpr const char16_t* kVarContextEngineSource = u"RKVarParserContextEngine";

// The groups of variables by property id; each has one prepared flag.
// The state group is read every time and has no flag.
enum EVarContextEngineGroup : size_t {
  // Values 0 to 7 double as indexes into m_preparedGroups, which has kGroupCount (8) entries. A
  // new flagged group needs a value below kGroupCount and a larger array.
  eVarGroupFile = 0,
  eVarGroupCache = 1,
  eVarGroupHistory = 2,
  eVarGroupCategories = 3,
  eVarGroupCategoriesDirect = 4,
  eVarGroupMarks = 5,
  eVarGroupRelations = 6,
  eVarGroupAnnotations = 7,
  // This value is one past the last index of m_preparedGroups, so code that indexes the array with
  // a group must rule out the state group first, as PrepareProperty does.
  eVarGroupState = 8,
};

// The collection roots of the flag, dot and pin marks and the options naming them.
struct SVarContextEngineMark {
  // Collection is tested for membership of the file. Option is handed to GetTextOption when the
  // text is built, so the table holds no wording itself.
  int Collection;
  int Option;
};
// The order of the entries is the order of the names in the joined text when a file carries
// several marks of one kind.
constexpr SVarContextEngineMark kVarContextEngineFlags[] = {{11, 6030}, {12, 6040}};
constexpr SVarContextEngineMark kVarContextEngineDots[] = {{31, 6070}, {32, 6080}, {33, 6090}};
constexpr SVarContextEngineMark kVarContextEnginePins[] = {{51, 6120}, {52, 6130}, {53, 6140}};

struct SVarContextEngineAnnotation {
  int Variable;
  int Collection;
};
// Each row leads to one EnumCollections call. All rows share one prepared flag, so reading any one
// annotation variable fills the whole set.
constexpr SVarContextEngineAnnotation kVarContextEngineAnnotations[] = {
    {CRKVarParserContextEngine::eVarAnnotations, 200000},
    {CRKVarParserContextEngine::eVarAnnotationsSticker, 220000},
    {CRKVarParserContextEngine::eVarAnnotationsShape, 230000},
    {CRKVarParserContextEngine::eVarAnnotationsCallout, 240000},
    {CRKVarParserContextEngine::eVarAnnotationsPolygon, 260000},
    {CRKVarParserContextEngine::eVarAnnotationsRegion, 1200000},
};

// The group of a property id; false for ids no group holds.
bool VarContextEngineGroupOf(int id, size_t& group) {
  // Apart from the single id 42, each range reaches one id below and one above the variables it
  // serves, for example 43 to 46 for the history ids 44 and 45. A new variable must get an id
  // inside the range of the group whose case fills it, otherwise PrepareProperty fills the wrong
  // group or none. On false, group is left untouched.
  if (id >= 0 && id <= 29)
    group = eVarGroupFile;
  else if (id >= 30 && id <= 41)
    group = eVarGroupState;
  else if (id == 42)
    group = eVarGroupCache;
  else if (id >= 43 && id <= 46)
    group = eVarGroupHistory;
  else if (id >= 47 && id <= 151)
    group = eVarGroupCategories;
  else if (id >= 152 && id <= 256)
    group = eVarGroupCategoriesDirect;
  else if (id >= 257 && id <= 266)
    group = eVarGroupMarks;
  else if (id >= 267 && id <= 280)
    group = eVarGroupRelations;
  else if (id >= 281 && id <= 288)
    group = eVarGroupAnnotations;
  else
    return false;
  return true;
}

// A UTC time as local time of the zone in force at that instant; false when
// it does not convert.
bool VarContextEngineUtcToLocal(DATE utc, COleDateTime& local) {
  SYSTEMTIME utcTime{};
  SYSTEMTIME localTime{};
  // A zero DATE counts as no time at all, not as 30 December 1899. The null zone argument selects
  // the machine's current time zone. On this early exit local keeps its former value.
  if (utc == 0 || !VariantTimeToSystemTime(utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &localTime))
    return false;
  local = COleDateTime(localTime);
  // By now local is already overwritten, so a caller may use it only when the result is true.
  return local.GetStatus() == COleDateTime::valid;
}

void VarContextEngineAppend(CString& text, const CString& item, const CString& separator) {
  // The test is on the text, not on a counter: joining "a" and "b" with ";" gives "a;b", and an
  // empty first item leaves no leading separator.
  if (!text.IsEmpty()) text += separator;
  text += item;
}

CString VarContextEngineStripDots(const CString& ext) {
  CString out = ext;
  // Remove takes out every dot, not just the leading one, so ".jpg" and "jpg" both come out as
  // "jpg".
  out.Remove(u'.');
  return out;
}

}  // namespace

CRKVarParserContextEngine::CRKVarParserContextEngine(CRKVarParser* parser) : CRKVarParserContext(parser, 0) {}

// Flags and metadata values are left to their member initialisers, so the copy prepares its groups
// anew. The metadata values sit in a unique_ptr, which cannot be copied.
CRKVarParserContextEngine::CRKVarParserContextEngine(const CRKVarParserContextEngine& other)
    : CRKVarParserContext(other), m_fileOid(other.m_fileOid) {}

CRKVarParserContextEngine& CRKVarParserContextEngine::operator=(const CRKVarParserContextEngine& other) {
  // Without this test a self-assignment would throw away the prepared flags and the metadata
  // values for nothing.
  if (this != &other) {
    CRKVarParserContext::operator=(other);
    m_fileOid = other.m_fileOid;
    // The flags and metadata values describe the file held before the assignment, so they must go
    // when m_fileOid changes.
    m_preparedGroups.fill(0);
    m_tagValues.reset();
  }
  return *this;
}

CRKVarParserContextEngine::~CRKVarParserContextEngine() { m_tagValues.reset(); }

// The copy is made with new and this context keeps no pointer to it, so deleting it falls to the
// caller.
CRKVarParserContext* CRKVarParserContextEngine::Clone() const { return new CRKVarParserContextEngine(*this); }

void CRKVarParserContextEngine::Create() {
  typedef VXPropertySchema S;
  struct SVar {
    LPCWSTR Name;
    int Id;
    S::EType Type;
    DWORD Options;
  };
  // The table only declares names, types and options; values come later through PrepareProperty.
  // The id ties the two together: it is what Template()->ID() returns there, and
  // VarContextEngineGroupOf picks the group from it.
  static const SVar vars[] = {
      {u"File.OID", eVarOID, S::TypeInteger, 0},
      {u"File.LTID", eVarLTID, S::TypeString, 0},
      {u"File.NameExt", eVarNameExt, S::TypeString, 0},
      {u"File.FullName", eVarFullName, S::TypeFileName, 0},
      {u"File.Name", eVarName, S::TypeString, 0},
      {u"File.Ext", eVarExt, S::TypeString, 0},
      {u"File.Folder", eVarFolder, S::TypeString, 0},
      {u"File.Path", eVarPath, S::TypePath, 0},
      {u"File.Folder.FriendlyName", eVarFolderFriendlyName, S::TypeString, 0},
      {u"File.Folder.Description", eVarFolderDescription, S::TypeString, 0},
      {u"File.Folder.Media.SerialNumber", eVarFolderMediaSerialNumber, S::TypeString, 0},
      {u"File.Folder.Media.Label", eVarFolderMediaLabel, S::TypeString, 0},
      {u"File.Class", eVarClass, S::TypeString, 0},
      {u"File.Format", eVarFormat, S::TypeString, 0},
      {u"File.CacheFileName", eVarCacheFileName, S::TypeString, 0},
      {u"File.CRC", eVarCRC, S::TypeInteger, 0},
      {u"File.CRC.Hex", eVarCRCHex, S::TypeString, 0},
      {u"File.NameExtS", eVarNameExtS, S::TypeString, 0},
      {u"File.FullNameS", eVarFullNameS, S::TypeFileName, 0},
      {u"File.NameS", eVarNameS, S::TypeString, 0},
      {u"File.ExtS", eVarExtS, S::TypeString, 0},
      {u"File.FolderS", eVarFolderS, S::TypeString, 0},
      {u"File.PathS", eVarPathS, S::TypePath, 0},
      {u"File.Size", eVarSize, S::TypeInteger, S::OptionFileSize},
      {u"File.Megapixel", eVarMegapixel, S::TypeReal, 0},
      {u"File.Width", eVarWidth, S::TypeInteger, 0},
      {u"File.Height", eVarHeight, S::TypeInteger, 0},
      {u"File.LongEdge", eVarLongEdge, S::TypeInteger, 0},
      {u"File.ShortEdge", eVarShortEdge, S::TypeInteger, 0},
      {u"File.BPP", eVarBPP, S::TypeInteger, 0},
      {u"File.AspectRatio", eVarAspectRatio, S::TypeString, 0},
      {u"File.Added", eVarAdded, S::TypeDateTime, 0},
      {u"File.Updated", eVarUpdated, S::TypeDateTime, 0},
      {u"File.Modified", eVarModified, S::TypeDateTime, 0},
      {u"File.Created", eVarCreated, S::TypeDateTime, 0},
      {u"File.MetadataImport", eVarMetadataImport, S::TypeDateTime, 0},
      {u"File.ReadOnly", eVarReadOnly, S::TypeBool, S::OptionBoolYesNo},
      {u"File.PendingUpdate", eVarPendingUpdate, S::TypeBool, S::OptionBoolYesNo},
      {u"File.MetadataModified", eVarMetadataModified, S::TypeBool, S::OptionBoolYesNo},
      {u"File.Offline", eVarOffline, S::TypeBool, S::OptionBoolYesNo},
      {u"File.Bookmark", eVarBookmark, S::TypeBool, S::OptionBoolYesNo},
      {u"File.Protected", eVarProtected, S::TypeBool, S::OptionBoolYesNo},
      {u"File.Flag", eVarFlag, S::TypeString, 0},
      {u"File.Dot", eVarDot, S::TypeString, 0},
      {u"File.Pins", eVarPins, S::TypeString, 0},
      {u"File.DateTime", eVarDateTime, S::TypeDateTime, 0},
      {u"File.Label", eVarLabel, S::TypeString, 0},
      {u"File.Rating", eVarRating, S::TypeReal, 0},
      {u"File.LabelColor", eVarLabelColor, S::TypeString, 0},
      {u"File.Relations", eVarRelations, S::TypeString, 0},
      {u"File.BuddyFiles", eVarBuddyFiles, S::TypeString, 0},
      {u"File.Relations.IsMaster", eVarRelationsIsMaster, S::TypeBool, 0},
      {u"File.Relations.IsVersion", eVarRelationsIsVersion, S::TypeBool, 0},
      {u"File.Relations.Color", eVarRelationsColor, S::TypeColor, 0},
      {u"File.Relations.Stack.Count", eVarRelationsStackCount, S::TypeInteger, 0},
      {u"File.Relations.Stack.State", eVarRelationsStackState, S::TypeString, 0},
      {u"File.Stack.IsTop", eVarStackIsTop, S::TypeBool, 0},
      {u"File.Stack.IsElement", eVarStackIsElement, S::TypeBool, 0},
      {u"File.Stack.Color", eVarStackColor, S::TypeColor, 0},
      {u"File.Stack.Count", eVarStackCount, S::TypeInteger, 0},
      {u"File.Stack.State", eVarStackState, S::TypeString, 0},
      {u"File.Annotations", eVarAnnotations, S::TypeString, 0},
      {u"File.Annotations.Sticker", eVarAnnotationsSticker, S::TypeString, 0},
      {u"File.Annotations.Shape", eVarAnnotationsShape, S::TypeString, 0},
      {u"File.Annotations.Callout", eVarAnnotationsCallout, S::TypeString, 0},
      {u"File.Annotations.Polygon", eVarAnnotationsPolygon, S::TypeString, 0},
      {u"File.Annotations.Region", eVarAnnotationsRegion, S::TypeString, 0},
  };
  for (const SVar& var : vars) AddTemplate(var.Type, var.Id, 0, var.Name, 0, var.Options, nullptr, nullptr);

  struct SFamily {
    LPCWSTR Name;
    int First, Root, Leaf, Level0, LevelMinus0;
    LPCWSTR LevelFormat, MinusFormat;
  };
  static const SFamily families[] = {
      {u"File.Categories", eVarCategories, eVarCategoriesRoot, eVarCategoriesLeaf, eVarCategoriesLevel0,
       eVarCategoriesLevelMinus0, u"File.Categories%slevel:%ld", u"File.Categories%slevel:-%ld"},
      {u"File.Categories.Direct", eVarCategoriesDirect, eVarCategoriesDirectRoot, eVarCategoriesDirectLeaf,
       eVarCategoriesDirectLevel0, eVarCategoriesDirectLevelMinus0, u"File.Categories.Direct%slevel:%ld",
       u"File.Categories.Direct%slevel:-%ld"},
  };
  const LPCWSTR sep = CRKVarParser::GetFormatSep();
  for (const SFamily& family : families) {
    const CString base(family.Name);
    AddTemplate(S::TypeString, family.First, 0, family.Name, 0, 0, nullptr, nullptr);
    AddTemplate(S::TypeString, family.Root, 0, (base + sep + u"level:root").GetString(), 0, 0, nullptr, nullptr);
    AddTemplate(S::TypeString, family.Leaf, 0, (base + sep + u"level:leaf").GetString(), 0, 0, nullptr, nullptr);
    // For the first family n = 3 registers id 49 + 3 = 52 as "level:3" and id 99 + 3 = 102 as
    // "level:-3". With n = 0 the names "level:0" and "level:-0" are two separate variables,
    // counted from opposite ends of a category's level names. The last ids, 98 and 148, stop just
    // short of the next variable's id.
    for (int n = 0; n < kCategoryLevels; ++n) {
      CString name;
      name.Format(family.LevelFormat, sep, n);
      AddTemplate(S::TypeString, family.Level0 + n, 0, name.GetString(), 0, 0, nullptr, nullptr);
      name.Format(family.MinusFormat, sep, n);
      AddTemplate(S::TypeString, family.LevelMinus0 + n, 0, name.GetString(), 0, 0, nullptr,
                  nullptr);
    }
  }
}

void CRKVarParserContextEngine::ClearData() {
  // Only the context's own state is cleared here. The values in the property container stay, which
  // is why SetFile resets the container itself when the file changes.
  m_fileOid = 0;
  m_preparedGroups.fill(0);
  m_tagValues.reset();
}

void CRKVarParserContextEngine::SetFile(UINT fileOid, bool prepare) {
  // A new file drops every value of the former one, so no group can show
  // them, whatever order a template reads its variables in.
  if (fileOid != m_fileOid)
    if (VXPropertyContainer* container = VXPGetPropertyContainer(0)) container->Reset();
  // ClearData sets m_fileOid to 0, so it has to run after the comparison above and before the new
  // id is stored. Setting the same file again keeps the container's values but lowers the flags,
  // so each group is refreshed at its next read.
  ClearData();
  m_fileOid = fileOid;
  // This fills the file record's group only; the other groups still wait for their first read.
  if (prepare) PrepareData();
}

VXMetabase::CTagValues* CRKVarParserContextEngine::GetTagValues() {
  // The context owns the object. The pointer handed out stays valid until SetFile, ClearData, an
  // assignment to this context or its destruction.
  if (m_tagValues) return m_tagValues.get();
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!engine) return nullptr;
  try {
    m_tagValues = std::make_unique<VXMetabase::CTagValues>(&engine->Metabase());
    // For file 0 the read is skipped, and the caller gets an object without file values, not null.
    if (m_fileOid != 0) engine->Metabase().GetFileValues(m_fileOid, *m_tagValues, nullptr, nullptr, false);
    return m_tagValues.get();
  } catch (const CRKException& e) {
    engine->LogFile()->AddError(&e, kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  } catch (const CException& e) {
    engine->LogFile()->AddError(&e, kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  } catch (...) {
    engine->LogFile()->AddError(u"...", kVarContextEngineTagValuesPosition, kVarContextEngineSource);
  }
  return nullptr;
}

// ---- preparing the values

void CRKVarParserContextEngine::PrepareProperty(VXProperty* property) {
  // The property passed in serves only to pick the group. The values are written to the
  // container's properties by id, so one call fills every variable of that group, not just the one
  // asked for.
  if (!property || m_fileOid == 0) return;
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  VXPropertyContainer* container = VXPGetPropertyContainer(0);
  if (!engine || !container || !property->Template()) return;
  size_t group = 0;
  if (!VarContextEngineGroupOf(property->Template()->ID(), group)) return;
  // A group prepared for this file is not asked again; its location need not be read.
  if (group != eVarGroupState && m_preparedGroups[group]) return;
  try {
    CRKURI location;
    // Leaving here, on any result but 10001, happens before a flag is set, so the group is tried
    // again at the next read. Past this point the flag goes up before the values are read, and the
    // group then gets one attempt per SetFile.
    if (engine->Catalog().GetFileURI(m_fileOid, location) != 10001) return;
    // The file record's group marks itself, so that its own failure is not retried.
    if (group != eVarGroupState && group != eVarGroupFile) m_preparedGroups[group] = 1;
    const UINT file = m_fileOid;
    // The metabase's own separator joins all lists below; ";" steps in when none is set, since
    // joining with an empty string would run the names together.
    const CString separator = engine->Metabase().SepChar().IsEmpty() ? CString(u";") : engine->Metabase().SepChar();
    // In spite of its name this only looks a property up. It yields null when the container has no
    // property of that id, hence the test at each use.
    auto set = [container](int id) { return container->GetProperty(id); };
    switch (group) {
      case eVarGroupFile:
        PrepareFileData();
        break;
      // No flag guards this group, so a change of the file's access or online state shows at the
      // next read without another SetFile.
      case eVarGroupState: {
        if (VXProperty* p = set(eVarReadOnly)) p->SetBool(!engine->IsFileMutable(file));
        if (VXProperty* p = set(eVarOffline)) p->SetBool(!engine->IsFileOnline(file));
        const CString longPath(location.WindowsPath());
        // When no short form comes back the long path takes its place, so the short variables then
        // hold the same kind of value as the long ones instead of being empty.
        CString shortPath = VXFileSystem::GetShortPathNameW(longPath);
        if (shortPath.IsEmpty()) shortPath = longPath;
        if (VXProperty* p = set(eVarNameExtS)) p->SetString(VXFileSystem::GetNameExtFromFileName(shortPath));
        if (VXProperty* p = set(eVarFullNameS)) p->SetString(shortPath);
        if (VXProperty* p = set(eVarNameS)) p->SetString(VXFileSystem::GetNameFromFileName(shortPath));
        if (VXProperty* p = set(eVarExtS))
          p->SetString(VarContextEngineStripDots(VXFileSystem::GetExtFromFileName(shortPath)));
        // The same string serves twice: File.FolderS takes the folder name from it first, then
        // AppendBackslash changes it in place for File.PathS. Keep this order.
        CString folder = VXFileSystem::GetPathFromFileName(shortPath);
        if (VXProperty* p = set(eVarFolderS)) p->SetString(VXFileSystem::GetFolderName(folder));
        VXFileSystem::AppendBackslash(folder);
        if (VXProperty* p = set(eVarPathS)) p->SetString(folder);
        if (VXProperty* p = set(eVarClass)) p->SetString(engine->GetPlugInFileClass(file));
        if (VXProperty* p = set(eVarFormat)) p->SetString(engine->GetPlugInFileTag(file));
        break;
      }
      case eVarGroupCache: {
        CString path;
        CRKCacheManager* cache = engine->CacheManager();
        // The path is emptied on failure because the call may have written to it. The variable is
        // then set to an empty string and does not keep an older name.
        if (!cache || !cache->GetCacheImageFileName(file, path, 1, false)) path.Empty();
        if (VXProperty* p = set(eVarCacheFileName)) p->SetString(path);
        break;
      }
      case eVarGroupHistory: {
        if (CRKFileHistory* history = engine->FileHistory()) {
          // One date variable serves both reads, so each value is written only if its own call
          // succeeded. Otherwise the second variable could show the first one's date.
          COleDateTime date;
          if (history->GetFileAdded(file, date))
            if (VXProperty* p = set(eVarAdded)) p->SetDateTime(date, nullptr);
          if (history->GetFileUpdated(file, date))
            if (VXProperty* p = set(eVarUpdated)) p->SetDateTime(date, nullptr);
        }
        break;
      }
      case eVarGroupCategories:
        PrepareCategoryData(false);
        break;
      case eVarGroupCategoriesDirect:
        PrepareCategoryData(true);
        break;
      case eVarGroupMarks: {
        double rating = 0;
        // A file whose rating cannot be read shows 0, not null, so templates cannot tell the two
        // apart.
        if (!engine->Metabase().GetRating(file, rating)) rating = 0;
        if (VXProperty* p = set(eVarRating)) p->SetReal(rating);
        CString label;
        if (!engine->Metabase().GetLabel(file, label)) label.Empty();
        if (VXProperty* p = set(eVarLabel)) p->SetString(label);
        if (VXProperty* p = set(eVarLabelColor)) {
          // Null is the starting state, and it remains when the label is empty, matches no
          // definition, or matches one without flag 0x1. The search ends at the first definition
          // with the label's name, whether or not that one has a colour.
          p->SetNull(true);
          if (!label.IsEmpty())
            for (const CRKEngine5::SLabelDef& def : engine->XMPGetLabelDefs()) {
              if (def.Name != label) continue;
              if (def.Flags & 0x1) {
                CString color;
                // Each part is padded to two digits in the order red, green, blue: parts 255, 128
                // and 10 give "#FF800A".
                color.Format(u"#%02X%02X%02X", static_cast<unsigned>(GetRValue(def.Color)),
                             static_cast<unsigned>(GetGValue(def.Color)), static_cast<unsigned>(GetBValue(def.Color)));
                p->SetString(color);
              }
              break;
            }
        }
        CRKCollectionManager& collections = engine->CollectionManager();
        if (VXProperty* p = set(eVarBookmark)) p->SetBool(collections.CollectionContainsFile(2, file));
        if (VXProperty* p = set(eVarProtected)) p->SetBool(collections.CollectionContainsFile(4, file));
        // Collects the names of all marks the file carries. A file in collections 31 and 33 gets
        // the texts of options 6070 and 6090 joined by the separator. With no mark the variable is
        // set to an empty string.
        auto marks = [&](int variable, const SVarContextEngineMark* first, const SVarContextEngineMark* last) {
          CString text;
          for (const SVarContextEngineMark* mark = first; mark != last; ++mark)
            if (collections.CollectionContainsFile(mark->Collection, file))
              VarContextEngineAppend(text, engine->GetTextOption(mark->Option), separator);
          if (VXProperty* p = set(variable)) p->SetString(text);
        };
        marks(eVarFlag, std::begin(kVarContextEngineFlags), std::end(kVarContextEngineFlags));
        marks(eVarDot, std::begin(kVarContextEngineDots), std::end(kVarContextEngineDots));
        marks(eVarPins, std::begin(kVarContextEnginePins), std::end(kVarContextEnginePins));
        break;
      }
      case eVarGroupRelations: {
        EnumCollections(file, 100000, eVarRelations);
        CRKRelationManager& relations = engine->RelationManager();
        std::vector<SBuddy> buddies;
        CString buddyText;
        if (relations.GetBuddyFiles(file, buddies, 3))
          for (const SBuddy& buddy : buddies)
            VarContextEngineAppend(buddyText, CString(buddy.Location.WindowsPath()), separator);
        if (VXProperty* p = set(eVarBuddyFiles)) p->SetString(buddyText);
        bool master = false, version = false;
        __int64 relationCount = 0;
        CString relationState;
        // Bits 0x1 and 0x2 are independent, so a file can be master and version at once. If the
        // status cannot be read, both variables become false.
        UINT status = 0;
        if (relations.GetFileStatus(file, status)) {
          master = (status & 0x1) != 0;
          version = (status & 0x2) != 0;
        }
        if (VXProperty* p = set(eVarRelationsColor)) {
          // Null stands for no colour; a colour value of 0 could not, because 0 is black.
          p->SetNull(true);
          UINT color = 0;
          if (relations.GetDominantColor(file, color)) p->SetColor(color);
        }
        // Count and stack state are worked out for masters only; other files get 0 and an empty
        // state. The count includes the master itself: three version links give 4.
        if (master) {
          std::vector<SRelationLink> links;
          if (relations.GetRelationInfo(file, links, false, eRelationVersion))
            relationCount = static_cast<__int64>(links.size()) + 1;
          // A master without a stack, meaning a failed call or id 0, keeps an empty state, which
          // differs from "collapsed".
          UINT stack = 0;
          if (relations.StackGetStack(file, eRelationVersion, stack) && stack != 0)
            relationState = relations.StackIsExpanded(stack, eRelationVersion) ? u"expanded" : u"collapsed";
        }
        if (VXProperty* p = set(eVarRelationsIsMaster)) p->SetBool(master);
        if (VXProperty* p = set(eVarRelationsIsVersion)) p->SetBool(version);
        if (VXProperty* p = set(eVarRelationsStackCount)) p->SetInt(relationCount);
        if (VXProperty* p = set(eVarRelationsStackState)) p->SetString(relationState);

        // From here on the file's place in a stack is described, apart from its relations above.
        // These defaults are what a file outside any stack gets, as the variables are written
        // whether or not the status call succeeds.
        bool top = false, element = false;
        __int64 count = 0;
        CString state;
        VXProperty* stackColor = set(eVarStackColor);
        if (stackColor) stackColor->SetNull(true);
        ULONG flags = 0, color = 0;
        UINT stack = 0;
        // The flags decide most of the result: 0x1 element, 0x2 top, 0x4 collapsed, 0x8 has a
        // colour. A value of 0x7 therefore gives a collapsed stack with this file as its top
        // element, and the colour is not asked for.
        if (relations.StackGetFileStatus(file, flags, stack, color)) {
          top = (flags & 0x2) != 0;
          element = (flags & 0x1) != 0;
          UINT elements = 0;
          if (relations.StackGetElementCount(file, elements, true)) count = elements;
          state = (flags & 0x4) ? u"collapsed" : u"expanded";
          if (flags & 0x8) {
            ULONG stackRgb = 0;
            bool found = false;
            // The call's result and found must both be true before the colour is used; otherwise
            // the null set above stands.
            if (relations.StackGetColor(stack, eRelationStack, stackRgb, found) && found && stackColor)
              stackColor->SetColor(stackRgb);
          }
        }
        if (VXProperty* p = set(eVarStackIsTop)) p->SetBool(top);
        if (VXProperty* p = set(eVarStackIsElement)) p->SetBool(element);
        if (VXProperty* p = set(eVarStackCount)) p->SetInt(count);
        if (VXProperty* p = set(eVarStackState)) p->SetString(state);
        break;
      }
      case eVarGroupAnnotations:
        for (const SVarContextEngineAnnotation& annotation : kVarContextEngineAnnotations)
          EnumCollections(file, annotation.Collection, annotation.Variable);
        break;
      default:
        break;
    }
  } catch (const CRKException& e) {
    // Values written before the exception stay in the container and the rest of the group is left
    // as it was. The raised flag keeps a flagged group from being tried again until SetFile lowers
    // it. Errors in the file record's values do not arrive here, because PrepareFileData catches
    // its own.
    engine->LogFile()->AddError(&e, kVarContextEnginePreparePosition, kVarContextEngineSource);
  } catch (const CException& e) {
    engine->LogFile()->AddError(&e, kVarContextEnginePreparePosition, kVarContextEngineSource);
  } catch (...) {
    engine->LogFile()->AddError(u"...", kVarContextEnginePreparePosition, kVarContextEngineSource);
  }
}

void CRKVarParserContextEngine::PrepareFileData() {
  // The flag goes up before the checks, so that every early return and exception below counts as
  // the one attempt. SetFile also calls this method directly, without PrepareProperty's checks, so
  // they are made again here.
  m_preparedGroups[eVarGroupFile] = 1;
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  VXPropertyContainer* container = VXPGetPropertyContainer(0);
  if (!engine || !container || m_fileOid == 0) return;
  try {
    CRKCatFile5 record;
    CRKURI location;
    // Both the record and the location are needed. If either is missing no variable is written, so
    // the group is not left half filled by this exit.
    if (engine->Catalog().LookupFile(m_fileOid, record) != 10001 ||
        engine->Catalog().GetFileURI(m_fileOid, location) != 10001)
      return;
    auto set = [container](int id) { return container->GetProperty(id); };
    const CRKCatFile5::SData& data = record.Properties();
    CRKFolder5 folder;
    // A folder that cannot be loaded costs only its four variables; everything below is still
    // filled.
    if (engine->GetFolder(data.FolderId, &folder) == 10001) {
      if (VXProperty* p = set(eVarFolderFriendlyName)) p->SetString(folder.FriendlyName());
      if (VXProperty* p = set(eVarFolderDescription)) p->SetString(folder.Comment());
      if (VXProperty* p = set(eVarFolderMediaSerialNumber))
        p->SetString(VXFileSystem::FormatVolumeSerialNumber(folder.MediaSerialDW()));
      if (VXProperty* p = set(eVarFolderMediaLabel)) p->SetString(folder.MediaID());
    }
    if (VXProperty* p = set(eVarOID)) p->SetInt(m_fileOid);
    if (VXProperty* p = set(eVarLTID)) p->SetString(VXGUID::GUIDToString(data.Ltid, false, false));
    if (VXProperty* p = set(eVarNameExt)) p->SetString(CString(location.FileName()));
    if (VXProperty* p = set(eVarFullName)) p->SetString(CString(location.WindowsPath()));
    if (VXProperty* p = set(eVarName)) p->SetString(CString(location.NamePart()));
    if (VXProperty* p = set(eVarExt)) p->SetString(VarContextEngineStripDots(CString(location.ExtPart())));
    // File.Folder holds only the last name of the folder path, for example "2020", whereas
    // File.Path below holds the whole Windows path closed by a backslash.
    const CRKURI folderLocation(location.Path(), true);
    if (VXProperty* p = set(eVarFolder)) p->SetString(CString(folderLocation.LastName()));
    CString path(location.WindowsPath());
    path = VXFileSystem::GetPathFromFileName(path);
    VXFileSystem::AppendBackslash(path);
    if (VXProperty* p = set(eVarPath)) p->SetString(path);
    if (VXProperty* p = set(eVarSize)) p->SetInt(static_cast<__int64>(data.Size));
    const UINT width = data.Width, height = data.Height;
    // Both sides become double before the multiplication, so the product cannot wrap at 32 bits:
    // 70000 by 70000 is 4.9 billion, above the limit of a UINT, and gives 4900. A 6000 by 4000
    // image gives 24.
    if (VXProperty* p = set(eVarMegapixel))
      p->SetReal(static_cast<double>(width) * static_cast<double>(height) / 1000000.0);
    if (VXProperty* p = set(eVarCRC)) p->SetInt(static_cast<__int64>(data.CRC));
    CString crc;
    // The hex form is in capitals and without leading zeros, so a value of 0x00AB12CD reads
    // "AB12CD" and its length varies.
    crc.Format(u"%X", static_cast<unsigned>(data.CRC));
    if (VXProperty* p = set(eVarCRCHex)) p->SetString(crc);
    if (VXProperty* p = set(eVarWidth)) p->SetInt(width);
    if (VXProperty* p = set(eVarHeight)) p->SetInt(height);
    if (VXProperty* p = set(eVarBPP)) p->SetInt(data.Bpp);
    if (VXProperty* p = set(eVarLongEdge)) p->SetInt(std::max(width, height));
    if (VXProperty* p = set(eVarShortEdge)) p->SetInt(std::min(width, height));
    if (VXProperty* p = set(eVarAspectRatio)) {
      // The name starts as null because the calculation might not supply one. An unknown ratio or
      // a missing name is shown as "0".
      const char16_t* name = nullptr;
      const CRKQueryDimensions::EAspectRatio ratio =
          CRKQueryDimensions::CalculateAspectRatio(static_cast<int>(width), static_cast<int>(height), &name);
      p->SetString(ratio == CRKQueryDimensions::eARUnknown || !name ? CString(u"0") : CString(name));
    }
    // This variable is filled twice, here with the file time, already local, and further down with
    // the import time. Each use depends on the success of the call that filled it.
    COleDateTime date;
    if (record.GetLocalFileTime(date))
      if (VXProperty* p = set(eVarModified)) p->SetDateTime(date, nullptr);
    // The creation time comes from the file system, not from the catalog record, so it is left
    // unwritten when the file's information cannot be read at its path.
    VXFSFile info;
    if (VXFileSystem::GetFileInformationStatic(CString(location.WindowsPath()), info))
      if (VXProperty* p = set(eVarCreated)) p->SetDateTime(info.Created(), nullptr);
    // LastMDImport is in UTC and needs converting, unlike the file time above. A zero value,
    // meaning no import time, leaves the variable unwritten.
    if (VarContextEngineUtcToLocal(data.LastMDImport, date))
      if (VXProperty* p = set(eVarMetadataImport)) p->SetDateTime(date, nullptr);
    // The two states are separate bits of one field: StateFlags 0xC00 makes both variables true,
    // 0x800 only the second.
    if (VXProperty* p = set(eVarPendingUpdate)) p->SetBool((data.StateFlags & 0x400) != 0);
    if (VXProperty* p = set(eVarMetadataModified)) p->SetBool((data.StateFlags & 0x800) != 0);
    if (VXProperty* p = set(eVarDateTime)) p->SetDateTime(record.GetEffectiveDate(), nullptr);
  } catch (const CRKException& e) {
    // The exception ends here, so SetFile and PrepareProperty see a normal return. The variables
    // written before it keep their values.
    engine->LogFile()->AddError(&e, kVarContextEngineFileDataPosition, kVarContextEngineSource);
  } catch (const CException& e) {
    engine->LogFile()->AddError(&e, kVarContextEngineFileDataPosition, kVarContextEngineSource);
  } catch (...) {
    engine->LogFile()->AddError(u"...", kVarContextEngineFileDataPosition, kVarContextEngineSource);
  }
}

void CRKVarParserContextEngine::PrepareCategoryData(bool direct) {
  VXPropertyContainer* container = VXPGetPropertyContainer(0);
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!container || !engine) return;
  // Both families run through the same code and differ only in these ids and in the flags given to
  // GetFileGroups. The order of the variables must therefore mean the same in each family.
  const int first = direct ? eVarCategoriesDirect : eVarCategories;
  const int root = direct ? eVarCategoriesDirectRoot : eVarCategoriesRoot;
  const int leaf = direct ? eVarCategoriesDirectLeaf : eVarCategoriesLeaf;
  const int level0 = direct ? eVarCategoriesDirectLevel0 : eVarCategoriesLevel0;
  const int minus0 = direct ? eVarCategoriesDirectLevelMinus0 : eVarCategoriesLevelMinus0;
  auto setNull = [container](int id) {
    if (VXProperty* p = container->GetProperty(id)) p->SetNull(true);
  };
  // Everything is nulled first because appendTo uses the properties themselves to gather text.
  // Setting the same file again lowers the flags without resetting the container, and without this
  // step the names would be added to the old ones a second time. Levels that no category reaches
  // stay null.
  setNull(first);
  setNull(root);
  setNull(leaf);
  for (int n = 0; n < kCategoryLevels; ++n) {
    setNull(level0 + n);
    setNull(minus0 + n);
  }

  std::vector<UINT> groups;
  // A file without categories leaves here with the whole family null.
  if (engine->GetFileGroups(m_fileOid, groups, !direct, !direct) != 10001 || groups.empty()) return;
  // Sorting comes before any text is built, because the order of the groups fixes the order of the
  // names in every list and decides which of several equal names comes first.
  CRKSorter(engine).SortGroups(groups, CRKSortDefinition::eAscending, static_cast<VXStringHelper::ECompareMode>(0),
                               false);
  const CString separator = engine->Metabase().SepChar().IsEmpty() ? CString(u";") : engine->Metabase().SepChar();
  auto appendTo = [&](int id, const CString& name) {
    VXProperty* p = container->GetProperty(id);
    if (!p) return;
    // Null counts as empty text, so the first name is stored without a separator in front.
    CString text = p->IsNull() ? CString() : p->GetString();
    VarContextEngineAppend(text, name, separator);
    p->SetString(text);
  };

  // The sets work at different levels: handled and listedRoots hold group ids, while levelNames
  // holds names and is shared by all groups and all levels.
  std::set<UINT> handled, listedRoots;
  std::set<std::u16string> levelNames;
  CString fullNames, roots, leaves;
  for (UINT id : groups) {
    if (!handled.insert(id).second) continue;
    CRKGroup5 group;
    // A group that cannot be loaded, or that is a keyword root, adds nothing to any of the lists.
    if (engine->GetGroup(id, &group) != 10001 || group.IsKeywordRoot()) continue;
    CString fullName;
    engine->GetFullGroupName(id, fullName);
    VarContextEngineAppend(fullNames, fullName, separator);
    std::u16string rootName;
    const UINT rootId = engine->GetRootGroupName(id, rootName);
    if (listedRoots.insert(rootId).second) {
      const CString rootText(rootName);
      bool present = false;
      // Different root ids can share a name, so the text is also searched. Whole entries are
      // compared, because a plain Find would take "Art" as present in "Art Deco". With
      // "People;Places" the first pass compares characters 0 to 5, the second starts at 7, and the
      // next start, 14, exceeds the length 13 and ends the loop.
      for (int start = 0; start <= roots.GetLength() && !roots.IsEmpty();) {
        int end = roots.Find(separator, start);
        if (end < 0) end = roots.GetLength();
        if (roots.Mid(start, end - start) == rootText) {
          present = true;
          break;
        }
        start = end + separator.GetLength();
      }
      if (!present) VarContextEngineAppend(roots, rootText, separator);
    }
    // Names are not compared here, so two different groups of the same name appear twice.
    VarContextEngineAppend(leaves, group.Name(), separator);
    std::vector<std::u16string> names;
    // A failure at this point costs the group only its level variables; its full name, root and
    // leaf are already listed.
    if (engine->GetLevelGroupNames(id, names) != 10001) continue;
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
      // A name already placed by an earlier group, at whatever level, is not added again. After A,
      // B, C a group with A, B, D adds only D, so level 2 and level -0 both read "C;D".
      if (!levelNames.insert(names[static_cast<size_t>(i)]).second) continue;
      const CString name(names[static_cast<size_t>(i)]);
      if (i < kCategoryLevels) appendTo(level0 + i, name);
      // The minus levels count from the end: of three names, index 0 is level 0 and -2, index 2 is
      // level 2 and -0. Each bound is tested by itself, so with 60 names index 55 has no plain
      // level but still fills level -4. Without the bounds, level 50 would land on id 99, which
      // belongs to level -0.
      const int minus = count - 1 - i;
      if (minus < kCategoryLevels) appendTo(minus0 + minus, name);
    }
  }
  // These lists are written once at the end, unlike the levels. If every group was skipped, they
  // become empty strings and no longer read as null.
  if (VXProperty* p = container->GetProperty(first)) p->SetString(fullNames);
  if (VXProperty* p = container->GetProperty(root)) p->SetString(roots);
  if (VXProperty* p = container->GetProperty(leaf)) p->SetString(leaves);
}

void CRKVarParserContextEngine::EnumCollections(UINT fileOid, int rootCollection, int variable) {
  VXPropertyContainer* container = VXPGetPropertyContainer(0);
  VXProperty* property = container ? container->GetProperty(variable) : nullptr;
  CRKEngine5* engine = Parser() ? Parser()->Engine() : nullptr;
  if (!property || !engine) return;
  CRKCollectionManager& collections = engine->CollectionManager();
  // The set bits are the ids of the collections found. If the lookup fails the bits are cleared,
  // so a partial result cannot reach the text.
  CBitVector found;
  // Takes the manager's lock around the walk.
  if (!collections.GetFileCollections(fileOid, rootCollection, found)) found.Reset();
  std::vector<unsigned int> ids;
  found.Convert(ids);
  const CString separator = engine->Metabase().SepChar().IsEmpty() ? CString(u";") : engine->Metabase().SepChar();
  CString text;
  for (unsigned int id : ids) {
    // Two separators are at work: "|" is passed for use inside one qualified name, the metabase's
    // separator stands between collections, as in "A|B;C". A collection whose name cannot be read
    // is left out.
    CString name;
    if (collections.GetQualifiedCollectionName(static_cast<int>(id), name, u'|', true, false))
      VarContextEngineAppend(text, name, separator);
  }
  // The text is written even when it is empty, so a file in none of these collections gets an
  // empty string and not a value from an earlier run.
  property->SetString(text);
}
