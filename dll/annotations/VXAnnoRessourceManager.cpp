/*
 * Reads sticker and shape entries from XML catalogues into lists, and keeps user-saved objects as
 * signed binary files that it lists, loads, writes and deletes. Init must run first, because it
 * sets the folders, language and log that the other calls use. Load then refills the catalogue
 * lists through LoadXML, while the user list fills on its first query and is afterwards edited in
 * memory along with the files. Storing and loading a user object share one layout: signature,
 * header fields, then the record the object itself writes. Most entry points catch exceptions, log
 * them and return false.
 */
#include "annotations/VXAnnoRessourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXStringHelper.h"
#include "base/VXXML.h"
#include "win32/Crt.h"
#include "win32/ScopeExit.h"
#include "xml/XmlDom.h"

namespace {
// Six raw bytes without a terminating zero. Writer and readers take the length from sizeof, so all
// of them stay in step if the signature changes.
constexpr char RessourceUserObjectMagic[6] = {'R', 'K', 'A', 'N', 'N', 'O'};
constexpr WORD RessourceUserObjectVersion = 1;
constexpr char16_t RessourceCatalogueFilter[] = u"*.rkad";
constexpr char16_t RessourceUserObjectFilter[] = u"*.rkau";
constexpr char16_t RessourceUserObjectExt[] = u".rkau";
// Beside the file it replaces, under a name the listing of user objects skips.
constexpr char16_t RessourceWriteAsideExt[] = u".part";

std::u16string RessourceText(const CString& text) { return std::u16string(text.GetString()); }

// A value in the range; NaN gives the lower end.
double RessourceClamp(double value, double low, double high) {
  // Written as a negated comparison because every comparison with NaN is false, so NaN takes this
  // exit too. With the range 0.01 to 100, a value of 250 gives 100 and -3 gives 0.01.
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

// The opaque colour of a colour text; false when it cannot be read.
bool RessourceColor(const CString& text, Gdiplus::ARGB& value) {
  // The output is written only after a successful parse, so a caller's default colour survives
  // unreadable text. A COLORREF keeps red in its lowest byte and has no alpha: 0x000000FF becomes
  // the ARGB value 0xFFFF0000.
  COLORREF ref{};
  if (!VXXML::ParseColor(text, ref)) return false;
  Gdiplus::Color color;
  color.SetFromCOLORREF(ref);
  value = color.GetValue();
  return true;
}

// The text of a child element of the localised s element; false when absent.
bool RessourceValue(IXMLDOMElementPtr localised, const char16_t* name, CString& value) {
  return VXXML::GetChildNode(localised, name, value);
}

// The warning of an entry of that kind ("sticker" or "shape") with its id.
void RessourceWarnEntry(CTZLLogfile* log, const char16_t* format, const char16_t* kind, const CString& id) {
  // The format must hold two string placeholders, the kind first and the id second.
  if (!log) return;
  CString text;
  text.Format(format, kind, id.GetString());
  log->AddWarning(text.GetString(), 1, __LINE__, RK_SOURCE_FILE);
}

// The entries the path selects, in document order: each needs its id, the s
// element of the language and in it a name and a file that exists in the
// catalogue folder; readValues takes the optional values; the first entry of
// an id wins.
template <typename Record, typename ReadValues>
void RessourceReadEntries(CTZLLogfile* log, IXMLDOMDocument* document, const char16_t* path, const char16_t* kind,
                          const CString& language, const CString& folder, std::vector<Record>& list,
                          ReadValues readValues) {
  IXMLDOMNodeListPtr nodes = document->selectNodes(_bstr_t(path));
  if (!nodes) return;
  const LONG count = nodes->Getlength();
  // The list is appended to and not cleared here, so entries of several catalogue files collect in
  // it and the duplicate check below spans them all.
  for (LONG i = 0; i < count; ++i) {
    IXMLDOMElementPtr element = nodes->Getitem(i);
    Record record;
    if (!element || !VXXML::HasAttribute(element, u"id", record.ID)) continue;
    IXMLDOMElementPtr localised = VXXML::FindLangNode(element, u"s", language.GetString(), u"en", true);
    if (!localised || !RessourceValue(localised, u"name", record.Name) ||
        !RessourceValue(localised, u"file", record.File))
      continue;
    // Plain concatenation, which relies on the folder ending in a backslash; Init sees to that. An
    // entry dropped here does not claim its id, so a later entry with the same id and an existing
    // file can still be taken.
    if (!VXFileSystem::FileExistsStatic(folder + record.File)) {
      RessourceWarnEntry(log, u"VXAnnoRessourceManager: file not found for <%s>. Node: %s", kind, record.ID);
      continue;
    }
    // The description is optional: the result is ignored and an absent element leaves the text
    // empty.
    RessourceValue(localised, u"desc", record.Desc);
    readValues(localised, record);
    if (std::any_of(list.begin(), list.end(), [&](const Record& known) { return known.ID == record.ID; })) {
      RessourceWarnEntry(log, u"VXAnnoRessourceManager: Duplicate id for <%s> Node: %s", kind, record.ID);
      continue;
    }
    list.push_back(record);
  }
}

// The optional values of a shape entry, with the flags of the style values given.
void RessourceShapeValues(IXMLDOMElementPtr localised, VXAnnoRessourceManager::SShape& shape) {
  using Manager = VXAnnoRessourceManager;
  CString value;
  if (RessourceValue(localised, u"basescale", value)) {
    std::vector<CString> parts;
    VXStringHelper::Tokenize(value, parts, u',', u'"', false, false);
    // One number serves both axes, since front and back are then the same part: "0.5" gives 0.5 by
    // 0.5, and "2,0.5" gives 2 by 0.5. With any other number of parts the scale stays 1 by 1; the
    // size test also keeps front and back off an empty vector.
    if (parts.size() == 1 || parts.size() == 2) {
      double x = 0, y = 0;
      VXXML::ParseDouble(parts.front(), x);
      VXXML::ParseDouble(parts.back(), y);
      shape.BaseScale = Gdiplus::PointF(static_cast<float>(RessourceClamp(x, 0.01, 100)),
                                        static_cast<float>(RessourceClamp(y, 0.01, 100)));
    }
  }
  // Each colour or width read marks the style value as given.
  const struct {
    const char16_t* name;
    Gdiplus::ARGB* value;
    DWORD flag;
  } colours[] = {
      {u"framecolor", &shape.FrameColor, Manager::styleFrameColor},
      {u"fillcolor", &shape.FillColor, Manager::styleFillColor},
      {u"textoutlinecolor", &shape.TextOutlineColor, Manager::styleTextOutlineColor},
      {u"textfillcolor", &shape.TextFillColor, Manager::styleTextFillColor},
  };
  // The flag is set only when the element exists and its colour could be read. Otherwise the
  // record keeps its default colour and the flag stays clear, which lets a user of the record tell
  // a given black from the default black.
  for (const auto& colour : colours)
    if (RessourceValue(localised, colour.name, value) && RessourceColor(value, *colour.value))
      shape.StyleFlags |= colour.flag;
  const struct {
    const char16_t* name;
    float* value;
    DWORD flag;
  } widths[] = {
      {u"framewidth", &shape.FrameWidth, Manager::styleFrameWidth},
      {u"textoutlinewidth", &shape.TextOutlineWidth, Manager::styleTextOutlineWidth},
  };
  // Widths are limited to 0 to 999: 1200 is stored as 999 and -4 as 0. An absent element keeps the
  // default of 1 and leaves the flag clear.
  for (const auto& width : widths) {
    if (!RessourceValue(localised, width.name, value)) continue;
    double number = 0;
    VXXML::ParseDouble(value, number);
    *width.value = static_cast<float>(RessourceClamp(number, 0, 999));
    shape.StyleFlags |= width.flag;
  }
  RessourceValue(localised, u"inittext", shape.InitText);
  if (RessourceValue(localised, u"fontface", value)) {
    value.Trim();
    shape.FontFace = value;
  }
  // Sizes are limited to 3 to 999, so 1 becomes 3. When the element is absent or is no integer,
  // the record's default of 24 stays. Font face and size have no style flag.
  int fontSize = 0;
  if (RessourceValue(localised, u"fontsize", value) && VXXML::ParseInt(value, fontSize))
    shape.FontSize = std::clamp(fontSize, 3, 999);
}

bool RessourceByName(const VXAnnoRessourceManager::SUserObject& a, const VXAnnoRessourceManager::SUserObject& b) {
  // Compares code units, not by language rules: "Zebra" sorts before "apple" because capitals have
  // the lower codes.
  return std::u16string_view(a.Name.GetString()) < std::u16string_view(b.Name.GetString());
}

// The current exception as the log's text; false, for the caller to return.
bool RessourceLogException(CTZLLogfile* log, int line) {
  // Call this only from within a catch block, as it reports the exception being handled there.
  if (log) log->AddCurrentException(line, RK_SOURCE_FILE, u"...");
  return false;
}
}  // namespace

// No folder is read here; the pending flag starts out true, so the user objects are read on the
// first query.
VXAnnoRessourceManager::VXAnnoRessourceManager()
    : m_defaultLayerName(u"Layer"), m_lastUserObjectUpdate(COleDateTime::GetCurrentTime()) {}
VXAnnoRessourceManager::~VXAnnoRessourceManager() = default;

VXAnnoRessourceManager& VXAnnoRessourceManager::Instance() {
  // The language guarantees that a local static is constructed once, even when several threads
  // make the first call together.
  static VXAnnoRessourceManager manager;
  return manager;
}

bool VXAnnoRessourceManager::Init(CTZLLogfile* log, const CString& ressourceFolder, const CString& userFolder,
                                  const CString& langId) {
  // An empty user folder skips the creation. The outcome of the creation is not checked, so a true
  // result does not prove that the folder exists.
  if (!userFolder.IsEmpty() && !VXFileSystem::DirectoryExistsStatic(userFolder))
    VXFileSystem::CreateDirectoryW(userFolder);
  // The pointer is kept but not owned: the log must outlive its use by this object. Null is
  // allowed for the messages written here, which test it first.
  m_log = log;
  m_ressourceFolder = ressourceFolder;
  // File names are simply appended to both folders, so each needs its closing backslash.
  VXFileSystem::AppendBackslash(m_ressourceFolder);
  // A user list that was already read still shows the former folder after this; LoadUserObjects
  // reads it anew.
  m_userFolder = userFolder;
  VXFileSystem::AppendBackslash(m_userFolder);
  m_langId = langId;
  return true;
}

// ---- the catalogue

bool VXAnnoRessourceManager::Load(CString& errorText) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::Load", __LINE__, RK_SOURCE_FILE);
  errorText.Empty();
  // Cleared before the folder is looked at, so both lists end up empty when it cannot be listed.
  m_stickers.clear();
  m_shapes.clear();
  VXFileSystem fileSystem(m_log);
  VXFSFolder folder;
  // The listing takes a missing folder for an empty one.
  const bool listed = VXFileSystem::DirectoryExistsStatic(m_ressourceFolder) &&
                      fileSystem.ScanFolder(m_ressourceFolder, 0, {CString(RessourceCatalogueFilter)}, false, folder);
  // The result of LoadXML is not looked at, so one unreadable catalogue does not keep the others
  // from loading.
  if (listed)
    for (const VXFSFile& file : folder.Files()) LoadXML(file.FullName(), errorText);
  if (!errorText.IsEmpty() && m_log) m_log->AddError(errorText.GetString(), __LINE__, RK_SOURCE_FILE);
  return listed;
}

bool VXAnnoRessourceManager::LoadXML(const CString& path, CString& errorText) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadXML", __LINE__, RK_SOURCE_FILE);
  if (m_log && m_log->GetLogLevel() >= 10) {
    CString text;
    text.Format(u"VXAnnoRessourceManager: Loading %s", path.GetString());
    m_log->AddInformal(text.GetString(), 10, __LINE__, RK_SOURCE_FILE);
  }
  // An exception ends only this catalogue: entries already appended stay in the lists, and Load
  // goes on with the next file.
  try {
    IXMLDOMDocument2Ptr document;
    if (!VXXML::LoadDocument(path, document, errorText)) return false;
    bool result = LoadStickers(document);
    if (result) result = LoadShapes(document);
    return result;
  } catch (...) {
    return RessourceLogException(m_log, __LINE__);
  }
}

bool VXAnnoRessourceManager::LoadStickers(IXMLDOMDocument* document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadStickers", __LINE__, RK_SOURCE_FILE);
  RessourceReadEntries(m_log, document, u"vx_annotation_schema/stickers/sticker", u"sticker", m_langId,
                       m_ressourceFolder, m_stickers, [](IXMLDOMElementPtr localised, SSticker& sticker) {
                         CString value;
                         if (RessourceValue(localised, u"basescale", value)) {
                           double scale = 0;
                           VXXML::ParseDouble(value, scale);
                           // Unlike a shape's scale, a value out of range is not pulled to the
                           // nearest limit but replaced by 1: 250 gives 1 here, while a shape
                           // would get 100.
                           sticker.BaseScale = scale >= 0.01 && scale <= 100 ? scale : 1.0;
                         }
                         if (RessourceValue(localised, u"keepaspect", value))
                           VXXML::ParseBool(value, sticker.KeepAspect);
                       });
  return true;
}

bool VXAnnoRessourceManager::LoadShapes(IXMLDOMDocument* document) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadShapes", __LINE__, RK_SOURCE_FILE);
  RessourceReadEntries(m_log, document, u"vx_annotation_schema/shapes/shape", u"shape", m_langId, m_ressourceFolder,
                       m_shapes, RessourceShapeValues);
  return true;
}

bool VXAnnoRessourceManager::GetSticker(const CString& id, SSticker& sticker) const {
  // Ids are compared exactly. The caller receives a copy, which stays valid when Load rebuilds the
  // list; on false its record is left untouched.
  const auto it = std::find_if(m_stickers.begin(), m_stickers.end(), [&](const SSticker& s) { return s.ID == id; });
  if (it == m_stickers.end()) return false;
  sticker = *it;
  return true;
}

bool VXAnnoRessourceManager::GetShape(const CString& id, SShape& shape) const {
  // Works as GetSticker does: a copy on success, the caller's record unchanged otherwise.
  const auto it = std::find_if(m_shapes.begin(), m_shapes.end(), [&](const SShape& s) { return s.ID == id; });
  if (it == m_shapes.end()) return false;
  shape = *it;
  return true;
}

// ---- kinds

VXAnnoObject::EClassID VXAnnoRessourceManager::MapStringID(const CString& id) {
  for (const auto& kind : VXAnnoContainer::BuiltInKinds())
    if (id == kind.classData) return kind.classId;
  return VXAnnoObject::classNone;
}

VXAnnoShapeBase::EType VXAnnoRessourceManager::MapStringType(const CString& id) {
  for (const auto& kind : VXAnnoContainer::BuiltInKinds())
    if (id == kind.classData) return static_cast<VXAnnoShapeBase::EType>(kind.type);
  return VXAnnoShapeBase::typeNone;
}

CString VXAnnoRessourceManager::MapClassIDToString(VXAnnoObject::EClassID classId) {
  // Several identifiers may share a class id, and the first row of the table wins. Mapping an
  // identifier to its class id and back can therefore give a different identifier.
  for (const auto& kind : VXAnnoContainer::BuiltInKinds())
    if (kind.classId == classId) return CString(kind.classData);
  return CString();
}

Gdiplus::Image* VXAnnoRessourceManager::LoadImageW(const CString& path) {
  // Metafiles (".WMF", ".EMF") go the same way: the image layer reads none,
  // so theirs is an image with the failure status and no size.
  return new (std::nothrow) Gdiplus::Image(path.GetString());
}

// ---- user objects

const std::vector<VXAnnoRessourceManager::SUserObject>& VXAnnoRessourceManager::GetUserObjects() {
  // The reference returned is to the live list. Storing, deleting or reloading changes that list,
  // so don't hold iterators or element references across those calls.
  if (m_userObjectsPending) LoadUserObjects();
  return m_userObjects;
}

bool VXAnnoRessourceManager::GetUserObject(const CString& id, SUserObject& object) {
  if (m_userObjectsPending) LoadUserObjects();
  const auto it =
      std::find_if(m_userObjects.begin(), m_userObjects.end(), [&](const SUserObject& o) { return o.ID == id; });
  if (it == m_userObjects.end()) return false;
  object = *it;
  return true;
}

void VXAnnoRessourceManager::SortUserObjects() {
  // A stable sort, so objects of equal name keep their order; a newly stored one, appended before
  // sorting, comes after its namesakes.
  std::stable_sort(m_userObjects.begin(), m_userObjects.end(), RessourceByName);
}

bool VXAnnoRessourceManager::LoadUserObject(CRKFile* file, SUserObject& record) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadUserObject", __LINE__, RK_SOURCE_FILE);
  // The file must stand just after the signature. The fields are read in exactly the order and
  // types StoreUserObject writes, the class id as an int, so both must change together. Afterwards
  // the file stands at the object's own record. FileName is not part of the header.
  WORD version = 0;
  int classId = 0;
  *file >> version >> record.ID >> record.Name >> record.Description >> classId >> record.ClassData;
  record.ClassID = static_cast<VXAnnoObject::EClassID>(classId);
  return true;
}

bool VXAnnoRessourceManager::LoadUserObjects() {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadUserObjects", __LINE__, RK_SOURCE_FILE);
  // Reset before the work, so a failed read is not repeated at every query; after a failure, an
  // explicit call of this method tries again.
  m_userObjectsPending = false;
  m_userObjects.clear();
  try {
    VXFileSystem fileSystem(m_log);
    VXFSFolder folder;
    folder.Load(&fileSystem, m_userFolder, 0, {CString(RessourceUserObjectFilter)}, false, 0, nullptr, nullptr);
    for (const VXFSFile& found : folder.Files()) {
      // A damaged file is left out; it does not hide the others.
      try {
        CRKFile file;
        if (!file.Open(RessourceText(found.FullName()), true, 0)) continue;
        char magic[sizeof RessourceUserObjectMagic] = {};
        // The length is tested first, so a file shorter than the signature is passed over before
        // the bytes are compared.
        if (file.Read(magic, sizeof magic) != sizeof magic ||
            std::memcmp(magic, RessourceUserObjectMagic, sizeof magic) != 0)
          continue;
        SUserObject record;
        // Only the header is read; the object itself is built later, by the overload that takes a
        // path.
        LoadUserObject(&file, record);
        record.FileName = found.FullName();
        m_userObjects.push_back(record);
      } catch (...) {
        RessourceLogException(m_log, __LINE__);
      }
    }
    SortUserObjects();
    return true;
  } catch (...) {
    return RessourceLogException(m_log, __LINE__);
  }
}

bool VXAnnoRessourceManager::LoadUserObject(const CString& path, VXAnnoLayer* layer, VXAnnoObject*& object) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::LoadUserObject", __LINE__, RK_SOURCE_FILE);
  // Set before any early return, so the caller never sees an old pointer.
  object = nullptr;
  // The object reaches the container through its layer while it loads.
  if (!layer) return false;
  try {
    CRKFile file;
    if (!file.Open(RessourceText(path), true, 0)) return false;
    char magic[sizeof RessourceUserObjectMagic] = {};
    if (file.Read(magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, RessourceUserObjectMagic, sizeof magic) != 0)
      return false;
    SUserObject record;
    LoadUserObject(&file, record);
    // A kind the factory does not make, or a sticker gone from the catalogue.
    object = VXAnnoContainer::CreateInstance(layer, record.ClassID, record.ClassData);
    if (!object) return false;
    // The object joins the layer only after its record has loaded. If loading throws, the pointer
    // stays set as well, so the caller has to look at it after false in both cases.
    const bool loaded = object->Load(&file);
    if (loaded) layer->AddObject(object);
    return loaded;
  } catch (...) {
    return RessourceLogException(m_log, __LINE__);
  }
}

CString VXAnnoRessourceManager::GetObjectFileName(const CString& name, bool fullPath) const {
  CString base;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    // Path separators and dots are replaced too, so the result stays a single name: "A/B: 1?"
    // becomes "A_B_ 1_". Different names can meet in one file: "a/b" and "a?b" both give "a_b",
    // and storing the second replaces the first.
    base += (iswalnum(c) || c == u' ' || c == u'-' || c == u'_') ? c : u'_';
  }
  return fullPath ? m_userFolder + base + RessourceUserObjectExt : base;
}

bool VXAnnoRessourceManager::StoreUserObject(SUserObject& record, const VXAnnoObject* object) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::StoreUserObject", __LINE__, RK_SOURCE_FILE);
  if (!object) return false;
  try {
    // The record is filled before anything is written, so its ID, FileName, ClassID and ClassData
    // have changed even when the store then fails.
    VXGUID::GenerateGUID(record.ID);
    record.FileName = GetObjectFileName(record.Name, true);
    record.ClassID = object->ClassID();
    record.ClassData = object->ClassData();
    // Written aside: an older object of the same file name stays until the
    // new file is whole.
    const std::u16string target = RessourceText(record.FileName);
    // In the same folder as the target, for example "Star.rkau.part", so the final step is a
    // rename and not a copy between drives.
    const std::u16string aside = target + RessourceWriteAsideExt;
    bool stored = false;
    {
      // Declared before the file so that it is destroyed after it: the file object is gone by the
      // time the partial file is deleted. It also runs when an exception leaves the block.
      auto dropAside = plat::MakeScopeExit([&] {
        if (!stored) CRKFile::DeleteFileW(aside, false);
      });
      CRKFile file;
      file.Create(aside, false, 0, 0);
      file.Write(RessourceUserObjectMagic, sizeof RessourceUserObjectMagic);
      // The order and types here are the file format; the header reader must match them. The class
      // id is written as an int.
      file << RessourceUserObjectVersion << record.ID << record.Name << record.Description
           << static_cast<int>(record.ClassID) << record.ClassData;
      if (object->Store(&file)) {
        // Closed before the rename, so that the name changes only after the contents are written
        // out.
        file.Close();
        // Only now is the new file whole; a failed close above leaves stored false.
        stored = CRKFile::RenameFile(aside, target, false);
      } else {
        file.Abort();
      }
    }
    // The time moves on even when the store failed, here and in the catch block; only a null
    // object returns without touching it.
    m_lastUserObjectUpdate = COleDateTime::GetCurrentTime();
    if (!stored) return false;
    // Matched by file name because every store makes a new ID. Case is ignored, as Windows file
    // names do, so "star.rkau" takes the place of "Star.rkau".
    std::erase_if(m_userObjects, [&](const SUserObject& o) { return o.FileName.CompareNoCase(record.FileName) == 0; });
    // If the list has not been read yet, this entry is not doubled later: the first read clears
    // the list and finds the new file in the folder.
    m_userObjects.push_back(record);
    SortUserObjects();
    return true;
  } catch (...) {
    m_lastUserObjectUpdate = COleDateTime::GetCurrentTime();
    return RessourceLogException(m_log, __LINE__);
  }
}

bool VXAnnoRessourceManager::DeleteUserObject(const CString& id) {
  CTZLogfileMethodTracker tracker(m_log, 10, u"VXAnnoRessourceManager::DeleteUserObject", __LINE__, RK_SOURCE_FILE);
  // Set before the search, so the time changes even for an unknown id.
  m_lastUserObjectUpdate = COleDateTime::GetCurrentTime();
  try {
    const auto it =
        std::find_if(m_userObjects.begin(), m_userObjects.end(), [&](const SUserObject& o) { return o.ID == id; });
    if (it == m_userObjects.end()) return false;
    // The file goes first because its path lives in the entry erased next. Should the deletion
    // throw, the entry stays in the list.
    CRKFile::DeleteFileW(RessourceText(it->FileName), false);
    m_userObjects.erase(it);
    return true;
  } catch (...) {
    return RessourceLogException(m_log, __LINE__);
  }
}
