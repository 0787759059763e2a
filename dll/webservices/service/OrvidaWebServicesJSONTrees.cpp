// Folder and category records: the tree builders that every folder and
// category reply is written with, and the rules they share: "fields" picks
// the keys, "recursive" the depth, and a restricted session sees only its
// allowed children and files (ascending). The rest of the object is in
// OrvidaWebServices.cpp.
//
// A damaged catalogue can list a folder or category below itself (the
// engine reads the stored child lists as they are; the diagnosis repairs
// them). Each walk keeps the ids on its current path and leaves out a child
// already on it, so that the walk ends and writes every node once per path.
//
// Error rule: a node the engine cannot read appends nothing and answers
// false; a value that cannot be read is written empty (a file set that
// cannot be calculated is an empty set). Nothing is answered to the request.
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/history/RKTimeline.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "webservices/caches/RKWSCategoryCache.h"
#include "webservices/caches/RKWSFolderCache.h"
#include "webservices/http/RKWSRequestInfo.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/service/RKWSClientPaths.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/sessions/RKWSSession.h"
#include "win32/OleDateTime.h"
#include "win32/Paths.h"
#include "win32/WinString.h"

// What one builder call reads once and hands down to every node below it.
struct COrvidaWebServicesTreeWalk {
  // Tells a missing "fields" parameter from one that is present. Without it Wants() accepts every
  // name; with it, a name outside the set is refused, so a set that matches nothing gives objects
  // with no keys.
  bool fieldsGiven = false;
  // The lookups in this file use lower-case names although the written keys are mostly mixed case:
  // "childrenids" selects the key childrenIds. A new key needs its lower-case name in the Wants()
  // call.
  std::set<CString> fields;
  bool recursive = false;
  CRKWSACL::SACLSet access;  // cleared for a request without a session: nothing restricted
  // Holds ids of a single kind, because folders, categories, collections and timeline nodes are
  // each walked with their own object. Collection and timeline ids are stored here converted from
  // int to UINT.
  std::set<UINT> path;       // the ids from the top node down to the current one

  bool Wants(const char16_t* field) const { return !fieldsGiven || fields.count(field) != 0; }
  // The bit decides whether the matching part of the access set counts at all. While it is clear,
  // that part is not consulted and nothing is cut.
  bool Restricts(DWORD kind) const { return (access.Flags & kind) != 0; }
  // A node at level 0 writes its children even without "recursive"; deeper nodes need it. Called
  // with level 0 and no "recursive", a builder writes the top node and its children at level 1,
  // and those carry no children key. Called with level 1, it writes no children key at all.
  bool WantsChildren(int level) const { return Wants(u"children") && (recursive || level == 0); }
};

namespace {

// The engine calls below answer with a code and not with a bool: a result other than this one
// counts as a failure, including zero.
constexpr DWORD kJSONTreesEngineOk = 10001;

// A folder's friendly name is its own name until a user gives it another:
// one in the catalogue's form of a name is shown as the name is. A name
// the user typed is a label, not a path, and stands as it is.
CString JSONTreesFriendlyName(const CString& friendly) {
  return plat::HasNameEscapes(friendly.view()) ? rkws::ClientPath(friendly.view()) : friendly;
}
// The colour bits of a folder's and of a category's flags.
constexpr DWORD kJSONTreesFolderTextColor = 0x4;
constexpr DWORD kJSONTreesFolderBackColor = 0x8;
// Categories keep these two bits at other positions than folders do (0x1000 and 0x2000 against 0x4
// and 0x8), so the two pairs cannot stand in for each other.
constexpr DWORD kJSONTreesGroupTextColor = 0x1000;
constexpr DWORD kJSONTreesGroupBackColor = 0x2000;

// The bits of a collection's flags that the records show.
constexpr DWORD kJSONTreesCollectionDynamic = 0x2;
constexpr DWORD kJSONTreesCollectionMutable = 0x8;

// The names of the timeline's node types, by type number.
constexpr const char16_t* kJSONTreesTimelineTypes[] = {u"root",    u"period", u"year", u"halfyear",
                                                       u"quarter", u"month",  u"week", u"day"};

// The type number is the index into the table, so the order of the names there is part of the
// contract: 3 gives "halfyear", while 8 or -1 gives an empty string. The result also serves as the
// name looked up in the "levels" filter.
const char16_t* JSONTreesTimelineTypeName(int type) {
  if (type < 0 || type >= static_cast<int>(std::size(kJSONTreesTimelineTypes))) return u"";
  return kJSONTreesTimelineTypes[type];
}

// The files of a set as ascending ids, cut to the walk's file set.
std::vector<UINT> JSONTreesAllowedFiles(const CBitVector& set, const COrvidaWebServicesTreeWalk& walk) {
  std::vector<UINT> ids;
  set.Convert(ids);
  // Cutting in place keeps the ascending order. With ids 3, 8, 9 and an access set holding 3 and
  // 9, the result is 3, 9.
  if (walk.Restricts(CRKWSACL::SACLSet::eFiles))
    std::erase_if(ids, [&walk](UINT id) { return !walk.access.Files.Test(id); });
  return ids;
}

// Both keys come from the same list, which must already be cut to the session's files; that is why
// filesCount equals the length of files even when just one of the two is written.
void JSONTreesAddFiles(const std::vector<UINT>& files, const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) {
  if (walk.Wants(u"files")) object.AddElement(std::make_shared<VXJSONNode>(u"files", files));
  if (walk.Wants(u"filescount"))
    object.AddElement(std::make_shared<VXJSONNode>(u"filesCount", static_cast<UINT>(files.size())));
}

// Lets collections and timeline nodes skip reading their child list when none of the three keys
// made from it is wanted.
bool JSONTreesWantsChildList(const COrvidaWebServicesTreeWalk& walk) {
  return walk.Wants(u"children") || walk.Wants(u"childrenids") || walk.Wants(u"childrencount");
}

// Bit 0x1 is tested first and wins over 0x2: a value of 3 gives "enabled", 2 gives "inherit", and
// 0 gives "off". Other bits are ignored.
const char16_t* JSONTreesColorCodeText(DWORD settings) {
  if (settings & 0x1) return u"enabled";
  if (settings & 0x2) return u"inherit";
  return u"off";
}

// Validity is passed separately because no colour value can mean "not set": a COLORREF of 0 is
// black. An unset colour keeps its key, with an empty string as the value.
std::shared_ptr<VXJSONNode> JSONTreesColor(const char16_t* key, COLORREF color, bool valid) {
  if (!valid) return std::make_shared<VXJSONNode>(key, u"");
  return std::make_shared<VXJSONNode>(key, color, VXJSONNode::ColorHex);
}

// The three effective-colour keys of a cache record; none without one.
void JSONTreesEffectiveColors(const SRKWSColorCodeData* data, const COrvidaWebServicesTreeWalk& walk,
                              VXJSONNode& object) {
  // Without a record the three keys are missing from the object, which differs from a record whose
  // colour is not valid: that one writes the key with an empty string.
  if (!data) return;
  if (walk.Wants(u"colorcodesettingseff"))
    object.AddElement(std::make_shared<VXJSONNode>(u"colorCodeSettingsEff", JSONTreesColorCodeText(data->ColorCode)));
  if (walk.Wants(u"textcoloreff"))
    object.AddElement(JSONTreesColor(u"textColorEff", data->Color.textcolor, data->Color.textcolorvalid));
  if (walk.Wants(u"backgroundcoloreff"))
    object.AddElement(JSONTreesColor(u"backgroundColorEff", data->Color.backcolor, data->Color.backcolorvalid));
}

// Marks a node on the walk's path while its subtree is written.
class JSONTreesOnPath {
 public:
  // The id must not be on the path yet. A second insert of the same id would change nothing in the
  // set, but the inner object's destructor would then remove the mark while the outer node is
  // still being written. The callers filter out ids on the path before they descend.
  JSONTreesOnPath(COrvidaWebServicesTreeWalk& walk, UINT id) : walk_(walk), id_(id) { walk_.path.insert(id_); }
  // Runs on each way out of the builder, so a sibling branch may show the same node again; just a
  // repeat further down the same branch is left out.
  ~JSONTreesOnPath() { walk_.path.erase(id_); }
  // A copy would remove the id a second time, and possibly too early, so copying is ruled out.
  JSONTreesOnPath(const JSONTreesOnPath&) = delete;
  JSONTreesOnPath& operator=(const JSONTreesOnPath&) = delete;

 private:
  COrvidaWebServicesTreeWalk& walk_;
  UINT id_;
};

}  // namespace

void COrvidaWebServices::StartTreeWalk(CRKWSRequestInfo* request, COrvidaWebServicesTreeWalk& walk) {
  if (const CRKWSRequestInfo::SValues* values = request->GetParam(u"fields")) {
    // Set on the presence of the parameter, before its values are looked at, so that an empty
    // value set still counts as a selection.
    walk.fieldsGiven = true;
    walk.fields = values->valueSet;
  }
  request->GetParam(u"recursive", walk.recursive);
  CRKWSSession::SData session;
  // The access set is copied into the walk because the session data is local to this method, while
  // the walk goes on to serve the whole tree.
  if (GetSessionData(request, session)) walk.access = session.Access;
}

// Writes the direct children as plain ids. This does not depend on the level or on "recursive", so
// the deepest nodes written still tell whether there is more below them.
void COrvidaWebServices::AddTreeChildIds(const std::vector<UINT>& children, DWORD kind,
                                         const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) const {
  const bool ids = walk.Wants(u"childrenids"), count = walk.Wants(u"childrencount");
  if (!ids && !count) return;
  // Works on a copy, since the caller uses the same list again for the nested children. Ids on the
  // current path are not taken out here: if folder 5 lists 7 and 5, an unrestricted request gets a
  // childrenCount of 2, while the children array leaves out 5.
  std::vector<UINT> visible = children;
  if (walk.Restricts(kind)) RestrictToAccess(walk.access, visible, kind);
  if (ids) object.AddElement(std::make_shared<VXJSONNode>(u"childrenIds", visible));
  if (count) object.AddElement(std::make_shared<VXJSONNode>(u"childrenCount", static_cast<UINT>(visible.size())));
}

std::shared_ptr<VXJSONNode> COrvidaWebServices::TreeChildren(const std::vector<UINT>& stored, DWORD kind,
                                                             const COrvidaWebServicesTreeWalk& walk,
                                                             const std::function<void(std::vector<UINT>&)>& sort,
                                                             const TreeChildBuild& build) const {
  // The stored list belongs to the caller and is constant; filtering and sorting need a list of
  // their own.
  std::vector<UINT> children = stored;
  // A child already on the path would lead the walk round a loop.
  std::erase_if(children, [&walk](UINT id) { return walk.path.count(id) != 0; });
  // The cut comes before the sort, so hidden children are not sorted for nothing and the order set
  // by the sort is the one written.
  if (walk.Restricts(kind)) RestrictToAccess(walk.access, children, kind);
  sort(children);
  // A node without visible children still gets this key, as an empty array.
  auto list = std::make_shared<VXJSONNode>(u"children", VXJSONNode::TypeArray);
  // The builder appends to the list itself. A child that cannot be read appends nothing, so the
  // array may be shorter than the list of ids, and the parent is still written.
  for (const UINT child : children) build(child, list);
  return list;
}

// Appends one object to the caller's array and leaves the array as it was when it answers false.
// The given level is the start value for the "level" key and decides whether children are written
// without "recursive".
bool COrvidaWebServices::JSONFolder(CRKWSRequestInfo* request, UINT folderId, std::shared_ptr<VXJSONNode>& array,
                                    int level) {
  COrvidaWebServicesTreeWalk walk;
  StartTreeWalk(request, walk);
  return TreeFolder(folderId, array, level, walk);
}

bool COrvidaWebServices::TreeFolder(UINT folderId, std::shared_ptr<VXJSONNode>& array, int level,
                                    COrvidaWebServicesTreeWalk& walk) {
  CRKFolder5 folder;
  // The read comes before the object is made and before the id goes on the path, so a failure
  // leaves no trace in the array or the walk.
  if (m_engine->GetFolder(folderId, &folder) != kJSONTreesEngineOk) return false;
  // Has to be in place before TreeChildren runs and has to live until the method returns. If
  // folder 5 lists 7 and 7 lists 5, the walk writes 5 with 7 inside it, and the children array of
  // 7 is empty.
  const JSONTreesOnPath onPath(walk, folderId);
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  AddFolderKeys(folderId, folder, level, walk, *object);
  AddTreeChildIds(folder.Children(), CRKWSACL::SACLSet::eFolders, walk, *object);
  // The children are built before this folder is added to the caller's array, and go into a list
  // of their own. The answer of the nested TreeFolder call is not passed on: one unreadable child
  // does not make the parent fail.
  if (walk.WantsChildren(level))
    object->AddElement(TreeChildren(
        folder.Children(), CRKWSACL::SACLSet::eFolders, walk,
        [&](std::vector<UINT>& ids) {
          // The ids alone would give no useful order for display; the sorter replaces it with an
          // ascending collated one. The ids under childrenIds do not go through this step.
          CRKSorter(m_engine).SortFolders(ids, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate);
        },
        [&](UINT child, std::shared_ptr<VXJSONNode>& list) { TreeFolder(child, list, level + 1, walk); }));
  AddFolderFileKeys(folderId, folder, walk, *object);
  AddFolderColorKeys(folderId, folder, walk, *object);
  array->AddElement(object);
  return true;
}

void COrvidaWebServices::AddFolderKeys(UINT folderId, const CRKFolder5& folder, int level,
                                       const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) {
  if (walk.Wants(u"id")) object.AddElement(std::make_shared<VXJSONNode>(u"id", folderId));
  if (walk.Wants(u"level")) object.AddElement(std::make_shared<VXJSONNode>(u"level", static_cast<LONG>(level)));
  // Taken from the folder's record and not from the walk, so the top node reports its parent as
  // well, although that parent is not part of the reply.
  if (walk.Wants(u"parentid")) object.AddElement(std::make_shared<VXJSONNode>(u"parentId", folder.ParentFolder()));
  if (walk.Wants(u"path"))
    object.AddElement(std::make_shared<VXJSONNode>(u"path", rkws::ClientPath(folder.URI().WindowsPath())));
  if (walk.Wants(u"name"))
    object.AddElement(std::make_shared<VXJSONNode>(u"name", rkws::ClientPath(folder.URI().LastName())));
  if (walk.Wants(u"friendlyname"))
    object.AddElement(std::make_shared<VXJSONNode>(u"friendlyName", JSONTreesFriendlyName(folder.FriendlyName())));
  if (walk.Wants(u"mediaid")) object.AddElement(std::make_shared<VXJSONNode>(u"mediaId", folder.MediaSerial()));
  if (walk.Wants(u"medialabel")) object.AddElement(std::make_shared<VXJSONNode>(u"mediaLabel", folder.MediaID()));
  if (walk.Wants(u"lastupdate"))
    object.AddElement(
        std::make_shared<VXJSONNode>(u"lastUpdate", COleDateTime(folder.LastUpdate()), VXJSONNode::DateTime));
  // The key is the reverse of the engine's answer, and the engine is asked only when the key is
  // wanted.
  if (walk.Wants(u"offline"))
    object.AddElement(std::make_shared<VXJSONNode>(u"offline", !m_engine->IsFolderOnline(folderId)));
  if (walk.Wants(u"description")) object.AddElement(std::make_shared<VXJSONNode>(u"description", folder.Comment()));
  if (walk.Wants(u"thumbnail")) object.AddElement(std::make_shared<VXJSONNode>(u"thumbnail", folder.Thumbnail()));
}

void COrvidaWebServices::AddFolderFileKeys(UINT folderId, const CRKFolder5& folder,
                                           const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) const {
  const bool restricted = walk.Restricts(CRKWSACL::SACLSet::eFiles);
  // A null pointer stands for "no restriction" in the size calculations below. Passing the same
  // file set to them keeps the sizes in line with the restricted count.
  const CBitVector* only = restricted ? &walk.access.Files : nullptr;
  // Counts the folder's own files one by one against the access set. Files 3, 8 and 9 with 3 and 9
  // allowed give a filesCount of 2.
  if (walk.Wants(u"filescount")) {
    const auto allowed = [&](UINT file) { return !restricted || walk.access.Files.Test(file); };
    const auto count = std::count_if(folder.Files().begin(), folder.Files().end(), allowed);
    object.AddElement(std::make_shared<VXJSONNode>(u"filesCount", static_cast<UINT>(count)));
  }
  // Both pairs start at zero, so the keys have a defined value even if a calculation leaves them
  // untouched; its result is not looked at.
  __int64 bytes = 0, files = 0, bytesBelow = 0, filesBelow = 0;
  const bool below = walk.Wants(u"filescountrecursive") || walk.Wants(u"filessizerecursive");
  // One calculation over the subfolders serves both recursive keys, and it is skipped when neither
  // is wanted.
  if (below) m_engine->CalculateFolderFileSize(folderId, true, bytesBelow, filesBelow, only, nullptr);
  if (walk.Wants(u"filescountrecursive"))
    object.AddElement(std::make_shared<VXJSONNode>(u"filesCountRecursive", filesBelow));
  if (walk.Wants(u"filessize")) {
    // The size without subfolders needs a call of its own. The file count it also delivers is not
    // used, since filesCount is taken from the folder's record above.
    m_engine->CalculateFolderFileSize(folderId, false, bytes, files, only, nullptr);
    object.AddElement(std::make_shared<VXJSONNode>(u"filesSize", bytes));
  }
  if (walk.Wants(u"filessizerecursive"))
    object.AddElement(std::make_shared<VXJSONNode>(u"filesSizeRecursive", bytesBelow));
}

void COrvidaWebServices::AddFolderColorKeys(UINT folderId, const CRKFolder5& folder,
                                            const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) {
  if (walk.Wants(u"colorcodesettings"))
    object.AddElement(
        std::make_shared<VXJSONNode>(u"colorCodeSettings", JSONTreesColorCodeText(folder.ColorCodeSettings())));
  // The flag bit, not the colour value, decides whether the folder has a text colour of its own;
  // the background below follows the same rule with its own bit.
  if (walk.Wants(u"textcolor"))
    object.AddElement(
        JSONTreesColor(u"textColor", folder.TextColor(), (folder.Flags() & kJSONTreesFolderTextColor) != 0));
  if (walk.Wants(u"backgroundcolor"))
    object.AddElement(
        JSONTreesColor(u"backgroundColor", folder.BackColor(), (folder.Flags() & kJSONTreesFolderBackColor) != 0));
  // The cache is left alone unless at least one effective key is wanted. A new effective key has
  // to be added to this test too, or it would be missing when requested by itself.
  if (!walk.Wants(u"colorcodesettingseff") && !walk.Wants(u"textcoloreff") && !walk.Wants(u"backgroundcoloreff"))
    return;
  // The cast is unchecked and relies on this slot holding a folder cache. An empty slot is allowed
  // and leads to no effective keys.
  auto* cache = static_cast<CRKWSFolderCache*>(m_caches[eCacheFolder].get());
  // The shared pointer keeps the record alive while the raw pointer taken from it is in use.
  const std::shared_ptr<const SRKWSColorCodeData> data = cache ? cache->GetData(folderId) : nullptr;
  JSONTreesEffectiveColors(data.get(), walk, object);
}

// Same contract as JSONFolder: one object is appended on success, and the array is untouched on
// false.
bool COrvidaWebServices::JSONCategory(CRKWSRequestInfo* request, UINT categoryId, std::shared_ptr<VXJSONNode>& array,
                                      int level) {
  COrvidaWebServicesTreeWalk walk;
  StartTreeWalk(request, walk);
  return TreeCategory(categoryId, array, level, walk);
}

bool COrvidaWebServices::TreeCategory(UINT categoryId, std::shared_ptr<VXJSONNode>& array, int level,
                                      COrvidaWebServicesTreeWalk& walk) {
  CRKGroup5 category;
  if (m_engine->GetGroup(categoryId, &category) != kJSONTreesEngineOk) return false;
  // Placed after the read and before the children, as in TreeFolder, so that a category listed
  // below itself ends the branch.
  const JSONTreesOnPath onPath(walk, categoryId);
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  AddCategoryKeys(categoryId, category, level, walk, *object);
  AddTreeChildIds(category.Children(), CRKWSACL::SACLSet::eCategories, walk, *object);
  if (walk.WantsChildren(level))
    object->AddElement(TreeChildren(
        category.Children(), CRKWSACL::SACLSet::eCategories, walk,
        [&](std::vector<UINT>& ids) {
          // Sorts the visible subcategories ascending by collation; the stored order remains
          // visible in neither the nested array nor its levels below.
          CRKSorter(m_engine).SortGroups(ids, CRKSortDefinition::eAscending, VXStringHelper::eCompareCollate, false);
        },
        [&](UINT child, std::shared_ptr<VXJSONNode>& list) { TreeCategory(child, list, level + 1, walk); }));
  AddCategoryFileKeys(category, walk, *object);
  AddCategoryFlagKeys(categoryId, category, walk, *object);
  array->AddElement(object);
  return true;
}

void COrvidaWebServices::AddCategoryKeys(UINT categoryId, const CRKGroup5& category, int level,
                                         const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) {
  if (walk.Wants(u"id")) object.AddElement(std::make_shared<VXJSONNode>(u"id", categoryId));
  if (walk.Wants(u"level")) object.AddElement(std::make_shared<VXJSONNode>(u"level", static_cast<LONG>(level)));
  if (walk.Wants(u"parentid")) object.AddElement(std::make_shared<VXJSONNode>(u"parentId", category.Parent()));
  if (walk.Wants(u"aliasid")) object.AddElement(std::make_shared<VXJSONNode>(u"aliasId", category.Alias()));
  if (walk.Wants(u"path")) {
    CString path;
    // The answer is not checked: the key is written with whatever the call left in the string,
    // which started out empty.
    m_engine->GetFullGroupName(categoryId, path);
    object.AddElement(std::make_shared<VXJSONNode>(u"path", path));
  }
  if (walk.Wants(u"name")) object.AddElement(std::make_shared<VXJSONNode>(u"name", category.Name()));
  if (walk.Wants(u"description"))
    object.AddElement(std::make_shared<VXJSONNode>(u"description", category.Description()));
}

void COrvidaWebServices::AddCategoryFileKeys(CRKGroup5& category, const COrvidaWebServicesTreeWalk& walk,
                                             VXJSONNode& object) {
  const bool restricted = walk.Restricts(CRKWSACL::SACLSet::eFiles);
  // Writes one pair of list and count from one set. The ids are converted and restricted once,
  // before either key is written, so the two agree. Callers test first whether one of the pair is
  // wanted, which saves the conversion.
  const auto add = [&](const char16_t* field, const char16_t* key, const char16_t* countField, const char16_t* countKey,
                       const CBitVector& set) {
    std::vector<UINT> ids;
    set.Convert(ids);
    if (restricted) RestrictToAccess(walk.access, ids, CRKWSACL::SACLSet::eFiles);
    if (walk.Wants(field)) object.AddElement(std::make_shared<VXJSONNode>(key, ids));
    if (walk.Wants(countField))
      object.AddElement(std::make_shared<VXJSONNode>(countKey, static_cast<UINT>(ids.size())));
  };
  if (walk.Wants(u"files") || walk.Wants(u"filescount")) {
    CBitVector files;
    // A failed calculation may have set some bits already; the reset turns that into an empty set,
    // so the reply shows no partial result.
    if (category.Calculate(m_engine->Catalog(), files) != kJSONTreesEngineOk) files.Reset();
    add(u"files", u"files", u"filescount", u"filesCount", files);
  }
  // Reads the set kept in the category record, with no calculation, so directFiles can differ from
  // files.
  if (walk.Wants(u"directfiles") || walk.Wants(u"directfilescount"))
    add(u"directfiles", u"directFiles", u"directfilescount", u"directFilesCount", category.Files());
  if (walk.Wants(u"formula"))
    object.AddElement(std::make_shared<VXJSONNode>(u"formula", category.Expression(m_engine->Catalog())));
}

void COrvidaWebServices::AddCategoryFlagKeys(UINT categoryId, const CRKGroup5& category,
                                             const COrvidaWebServicesTreeWalk& walk, VXJSONNode& object) {
  if (walk.Wants(u"sortsequence"))
    object.AddElement(std::make_shared<VXJSONNode>(u"sortSequence", static_cast<LONG>(category.SortSequence())));
  const std::pair<const char16_t*, const char16_t*> flagKeys[] = {{u"issystem", u"isSystem"},
                                                                  {u"issealed", u"isSealed"},
                                                                  {u"iskeywordroot", u"isKeywordRoot"},
                                                                  {u"iskeywordchild", u"isKeywordChild"},
                                                                  {u"isdatadrivenroot", u"isDataDrivenRoot"},
                                                                  {u"isdatadrivenchild", u"isDataDrivenChild"}};
  // Runs in step with flagKeys by position, and the loop takes its bound from this array. An entry
  // added to one must be added to the other at the same index: a longer flags array would read
  // past the end of flagKeys, and a swapped pair would put a value under the wrong key.
  const bool flags[] = {category.IsSystem(),       category.IsSealed(), category.IsKeywordRoot(),
                        category.IsKeywordChild(), category.IsDDRoot(), category.IsDDChild()};
  for (size_t i = 0; i < std::size(flags); ++i)
    if (walk.Wants(flagKeys[i].first)) object.AddElement(std::make_shared<VXJSONNode>(flagKeys[i].second, flags[i]));
  // Lower case for categories, unlike the folders' key and the effective twin.
  if (walk.Wants(u"colorcodesettings"))
    object.AddElement(
        std::make_shared<VXJSONNode>(u"colorcodesettings", JSONTreesColorCodeText(category.ColorCodeSettings())));
  if (walk.Wants(u"textcolor"))
    object.AddElement(
        JSONTreesColor(u"textColor", category.TextColor(), (category.Flags() & kJSONTreesGroupTextColor) != 0));
  if (walk.Wants(u"backgroundcolor"))
    object.AddElement(
        JSONTreesColor(u"backgroundColor", category.BackColor(), (category.Flags() & kJSONTreesGroupBackColor) != 0));
  if (!walk.Wants(u"colorcodesettingseff") && !walk.Wants(u"textcoloreff") && !walk.Wants(u"backgroundcoloreff"))
    return;
  // Relies on this slot holding a category cache, just as the folder method relies on its own
  // slot; the two must not be mixed up, because the cast checks nothing.
  auto* cache = static_cast<CRKWSCategoryCache*>(m_caches[eCacheCategory].get());
  const std::shared_ptr<const SRKWSColorCodeData> data = cache ? cache->GetData(categoryId) : nullptr;
  JSONTreesEffectiveColors(data.get(), walk, object);
}

bool COrvidaWebServices::JSONCollection(CRKWSRequestInfo* request, int collectionId,
                                        std::shared_ptr<VXJSONNode>& array, int level) {
  COrvidaWebServicesTreeWalk walk;
  StartTreeWalk(request, walk);
  return TreeCollection(collectionId, array, level, walk);
}

bool COrvidaWebServices::TreeCollection(int collectionId, std::shared_ptr<VXJSONNode>& array, int level,
                                        COrvidaWebServicesTreeWalk& walk) {
  CRKCollectionManager& manager = m_engine->CollectionManager();
  CRKCollection collection(&manager, 0, 0);
  if (!manager.GetCollection(collectionId, collection, false)) return false;
  // The cast must match the one applied to the child list further down, because the path is
  // compared as UINT. An id of -1 becomes 4294967295 in both places and turns back into -1 before
  // the next call.
  const JSONTreesOnPath onPath(walk, static_cast<UINT>(collectionId));
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  if (walk.Wants(u"id")) object->AddElement(std::make_shared<VXJSONNode>(u"id", static_cast<LONG>(collectionId)));
  if (walk.Wants(u"level")) object->AddElement(std::make_shared<VXJSONNode>(u"level", static_cast<LONG>(level)));
  if (walk.Wants(u"parentid")) {
    // The copy's parent is the manager's own node: read under its lock.
    VXCriticalSectionLock lock(&manager.CriticalSection());
    // A collection without a parent reports 0. The id is copied out under the lock, which is
    // released at the end of this block.
    const LONG parentId = collection.Parent() ? collection.Parent()->ID() : 0;
    object->AddElement(std::make_shared<VXJSONNode>(u"parentId", parentId));
  }
  // Serves the two path keys, which differ only in the invariant argument. When the manager cannot
  // build a qualified name, a single backslash is written in place of an empty string.
  const auto qualified = [&](const char16_t* key, bool invariant) {
    CString path;
    if (!manager.GetQualifiedCollectionName(collectionId, path, u'|', invariant, true)) path = u"\\";
    object->AddElement(std::make_shared<VXJSONNode>(key, path));
  };
  if (walk.Wants(u"path")) qualified(u"path", false);
  if (walk.Wants(u"internalpath")) qualified(u"internalPath", true);
  if (walk.Wants(u"name")) object->AddElement(std::make_shared<VXJSONNode>(u"name", collection.Name()));
  if (walk.Wants(u"internalname"))
    object->AddElement(std::make_shared<VXJSONNode>(u"internalName", manager.GetCollectionName(collectionId, true)));
  // The type name is looked up from the id itself, converted to the type enumeration, and not from
  // the record that was read.
  if (walk.Wants(u"typename"))
    object->AddElement(std::make_shared<VXJSONNode>(
        u"typeName", CRKCollectionManager::GetCollectionTypeName(static_cast<CRKCollectionManager::EType>(collectionId))));
  if (walk.Wants(u"description")) object->AddElement(std::make_shared<VXJSONNode>(u"description", collection.Desc()));
  const DWORD flags = collection.Data().Flags;
  if (walk.Wants(u"mutable"))
    object->AddElement(std::make_shared<VXJSONNode>(u"mutable", (flags & kJSONTreesCollectionMutable) != 0));
  if (walk.Wants(u"dynamic"))
    object->AddElement(std::make_shared<VXJSONNode>(u"dynamic", (flags & kJSONTreesCollectionDynamic) != 0));
  if (JSONTreesWantsChildList(walk)) {
    std::vector<int> listed;
    manager.GetCollectionChildren(collectionId, listed, false);
    // The shared helpers work on UINT ids, so the manager's int list is converted here, and the
    // lambda below converts each child back.
    const std::vector<UINT> children(listed.begin(), listed.end());
    AddTreeChildIds(children, CRKWSACL::SACLSet::eCollections, walk, *object);
    // The sort step is deliberately empty in effect: the children are written in the order in
    // which the filters leave the manager's list.
    if (walk.WantsChildren(level))
      object->AddElement(TreeChildren(
          children, CRKWSACL::SACLSet::eCollections, walk, [](std::vector<UINT>&) {},
          [&](UINT child, std::shared_ptr<VXJSONNode>& list) {
            TreeCollection(static_cast<int>(child), list, level + 1, walk);
          }));
  }
  if (walk.Wants(u"files") || walk.Wants(u"filescount")) {
    CBitVector files;
    // A set that could not be read is emptied, so that bits from an incomplete attempt do not
    // reach the reply.
    if (!manager.GetCollectionOids(collectionId, files)) files.Reset();
    JSONTreesAddFiles(JSONTreesAllowedFiles(files, walk), walk, *object);
  }
  array->AddElement(object);
  return true;
}

bool COrvidaWebServices::JSONTimelineNode(CRKWSRequestInfo* request, int nodeId, std::shared_ptr<VXJSONNode>& array,
                                          int level) {
  COrvidaWebServicesTreeWalk walk;
  StartTreeWalk(request, walk);
  std::set<CString> levels;
  bool levelsGiven = false;
  if (const CRKWSRequestInfo::SValues* values = request->GetParam(u"levels")) {
    levelsGiven = true;
    levels = values->valueSet;
  }
  // Levels are only left out where children are asked for by name.
  const bool skipLevels = levelsGiven && walk.fieldsGiven && walk.fields.count(u"children") != 0;
  // A null pointer means that no level is left out. The filter needs "children" named in "fields":
  // with "levels" alone it has no effect, even though children are then written by default. The
  // set is local, which suffices because the walk finishes before this method returns.
  return TreeTimelineNode(nodeId, array, level, walk, skipLevels ? &levels : nullptr);
}

bool COrvidaWebServices::TreeTimelineNode(int nodeId, std::shared_ptr<VXJSONNode>& array, int level,
                                          COrvidaWebServicesTreeWalk& walk, const std::set<CString>* levels) {
  CRKTimeline* timeline = m_engine->Timeline();
  if (!timeline) return false;
  // The nodes belong to the timeline, which changes them as files change.
  VXCriticalSectionLock lock(&timeline->Data().lock);
  // The pointer is used down to the end of the method and is good only while the lock is held. The
  // nested calls take the same lock again on the same thread, so it must allow re-entry.
  const CRKTimelineNode* node = timeline->GetNode(nodeId);
  if (!node) return false;
  const JSONTreesOnPath onPath(walk, static_cast<UINT>(nodeId));
  const CRKTimelineNode::SKey& key = node->Data().key;
  // Reads the child list on demand, since a node that is written without child keys does not need
  // it.
  const auto children = [&]() {
    std::vector<UINT> ids;
    timeline->GetNodeChildren(nodeId, ids, false);
    return ids;
  };
  // The start node at level 0 is exempt, so there is an object to hold the rest. With levels
  // "year" and "month", a quarter below a year is left out and its months go straight into the
  // year's array.
  if (level >= 1 && levels && levels->count(JSONTreesTimelineTypeName(key.type)) == 0) {
    // Left out: its children take its place in the same array.
    std::vector<UINT> lifted = children();
    // Lifted children do not pass through TreeChildren, so the path and access filters are
    // repeated here. The node left out is itself on the path, which also stops a loop made up of
    // such nodes.
    std::erase_if(lifted, [&walk](UINT id) { return walk.path.count(id) != 0; });
    if (walk.Restricts(CRKWSACL::SACLSet::eTimeline)) RestrictToAccess(walk.access, lifted, CRKWSACL::SACLSet::eTimeline);
    // The level still counts the node left out: if it stood at level 2, its children report level
    // 3. "recursive" is not asked here, so the descent goes on until a wanted level is found or
    // the branch ends, in which case nothing is added.
    for (const UINT child : lifted) TreeTimelineNode(static_cast<int>(child), array, level + 1, walk, levels);
    return true;
  }
  auto object = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
  if (walk.Wants(u"id")) object->AddElement(std::make_shared<VXJSONNode>(u"id", static_cast<LONG>(nodeId)));
  if (walk.Wants(u"level")) object->AddElement(std::make_shared<VXJSONNode>(u"level", static_cast<LONG>(level)));
  if (walk.Wants(u"parentid"))
    object->AddElement(
        std::make_shared<VXJSONNode>(u"parentId", static_cast<LONG>(node->Parent() ? node->Parent()->ID() : 0)));
  if (walk.Wants(u"type")) object->AddElement(std::make_shared<VXJSONNode>(u"type", JSONTreesTimelineTypeName(key.type)));
  if (walk.Wants(u"name")) object->AddElement(std::make_shared<VXJSONNode>(u"name", node->GetName()));
  if (walk.Wants(u"value")) {
    if (key.type == CRKTimelineNode::eDay) {
      // A day's value counts the days of its year from the first of January.
      const COleDateTime day = COleDateTime(key.year, 1, 1, 12, 0, 0) + COleDateTimeSpan(key.value - 1, 0, 0, 0);
      CString text;
      // Days go out as text of two digits, such as "01", whereas the other types write their value
      // as a number.
      text.Format(u"%02d", day.GetDay());
      object->AddElement(std::make_shared<VXJSONNode>(u"value", text));
    } else {
      object->AddElement(std::make_shared<VXJSONNode>(u"value", static_cast<LONG>(key.value)));
    }
  }
  if (walk.Wants(u"description")) object->AddElement(std::make_shared<VXJSONNode>(u"description", node->Desc()));
  if (JSONTreesWantsChildList(walk)) {
    const std::vector<UINT> listed = children();
    // The "levels" filter does not touch these ids: they name the direct children, including those
    // the nested array replaces by their own children. The count can therefore differ from the
    // length of that array.
    AddTreeChildIds(listed, CRKWSACL::SACLSet::eTimeline, walk, *object);
    if (walk.WantsChildren(level))
      object->AddElement(TreeChildren(
          listed, CRKWSACL::SACLSet::eTimeline, walk, [](std::vector<UINT>&) {},
          [&](UINT child, std::shared_ptr<VXJSONNode>& list) {
            // Passes the filter on unchanged. The call may append several nodes or none to the
            // list, depending on whether the child is left out.
            TreeTimelineNode(static_cast<int>(child), list, level + 1, walk, levels);
          }));
  }
  if (walk.Wants(u"files") || walk.Wants(u"filescount")) {
    CBitVector files;
    // Runs while the timeline's lock is still held, as the node must not change during the
    // calculation. The set starts empty, and the access cut is made afterwards on the converted
    // ids.
    node->Calculate(files);
    JSONTreesAddFiles(JSONTreesAllowedFiles(files, walk), walk, *object);
  }
  array->AddElement(object);
  return true;
}
