#pragma once
// The attribute database: sets ("domains") of typed attributes of the
// user's own design and their values per object and instance, in the
// tables vxsdb_domain, vxsdb_attribute and vxsdb_data. Every set and
// attribute definition is kept in memory; attributes are shared between
// the sets' lists, both indexes and callers, so a caller's pointer stays
// valid across a reload.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKFile;
class COleVariant;
class VXProperty;

class RKENGINE_API VXSimpleDB {
 public:
  enum EDataType : int {
    DataTypeString = 10,
    DataTypeHyperlink = 20,
    DataTypeBool = 100,
    DataTypeDate = 200,
    DataTypeTime = 210,
    DataTypeDateTime = 220,
    DataTypeInt = 300,
    DataTypeReal = 400,
    DataTypeCurrency = 450,
    DataTypeReference = 1000,
  };
  enum EError : int {
    ErrorNone = 0,
    ErrorCreate = 1,
    ErrorEmptyList = 2,
    ErrorDatabase = 3,
    ErrorInvalid = 5,
    ErrorDuplicate = 6,
  };
  enum : DWORD { AttributeHasDefault = 1 };

  struct RKENGINE_API SAttribute {
    UINT oid = 0;
    UINT domain_oid = 0;
    CString name;
    CString desc;
    DWORD flags = 0;
    int sort_order = 0;
    EDataType dtype = DataTypeString;
    UINT ref_domain_oid = 0;
    UINT ref_attribute_oid = 0;
    CString currency_unit;
    CString default_val;
    void Clear() { *this = SAttribute(); }
    // The definitions match; the ids are not compared.
    bool operator==(const SAttribute& other) const;
  };
  typedef std::shared_ptr<SAttribute> AttributePtr;

  struct RKENGINE_API SDomain {
    UINT oid = 0;
    int Class = 10;  // 10: a file set; 0: kept under object id 0
    DWORD flags = 0;
    CString name;
    CString desc;
    std::vector<AttributePtr> attributes;
    void Clear() { *this = SDomain(); }
    AttributePtr GetAttribute(UINT attributeOid) const;
    AttributePtr GetAttribute(const CString& attributeName) const;
    UINT GetAttributeOid(const CString& attributeName) const;
  };

  struct RKENGINE_API SValue {
    enum : DWORD { FlagNull = 0x1, FlagResolved = 0x2, FlagUpdated = 0x400, FlagDeleted = 0x800 };
    EDataType dtype = EDataType(0);
    UINT attribute_oid = 0;
    DWORD flags = FlagNull;
    CString val;
    SValue() = default;
    SValue(UINT attributeOid, LPCWSTR text, DWORD valueFlags, EDataType type)
        : dtype(type), attribute_oid(attributeOid), flags(valueFlags), val(text) {}
    void Clear() { *this = SValue(); }
    // The text in the stored form of the value's own type; false (the text
    // mostly kept) when it cannot be read as that type. Flags stay as they are.
    bool SetFromString(const CString& text);
    // Nulls first (equal among themselves), then by this value's type.
    bool operator<(const SValue& other) const;
    bool IsNull() const { return (flags & FlagNull) != 0; }
    void SetNull(bool on) { flags = on ? (flags | FlagNull) : (flags & ~DWORD(FlagNull)); }
    bool IsUpdated() const { return (flags & FlagUpdated) != 0; }
    void SetUpdated(bool on) { flags = on ? (flags | FlagUpdated) : (flags & ~DWORD(FlagUpdated)); }
    bool IsDeleted() const { return (flags & FlagDeleted) != 0; }
    void SetDeleted(bool on) { flags = on ? (flags | FlagDeleted) : (flags & ~DWORD(FlagDeleted)); }
    // Version word 1, type, attribute id, flags, text; false when the stream fails.
    bool Store(CRKFile* file) const;
    bool Load(CRKFile* file);
  };

  // Set name to set, by case-sensitive name order.
  typedef std::map<CString, SDomain> DomainMap;
  // Instance id to its values.
  typedef std::map<UINT, std::vector<SValue>> InstanceMap;
  // Object id to its instances.
  typedef std::map<UINT, InstanceMap> ObjectMap;
  // Set id to its instances (one object's values by set).
  typedef std::map<UINT, InstanceMap> DomainInstanceMap;

  // The set map as one reload left it: never changed once built, so it stays
  // whole while held, whatever reloads run on other threads meanwhile.
  class DomainSnapshot {
   public:
    typedef DomainMap::const_iterator const_iterator;
    typedef DomainMap::size_type size_type;
    DomainSnapshot() : m_map(std::make_shared<const DomainMap>()) {}
    explicit DomainSnapshot(std::shared_ptr<const DomainMap> map) : m_map(std::move(map)) {}
    const DomainMap& operator*() const { return *m_map; }
    const DomainMap* operator->() const { return m_map.get(); }
    const_iterator begin() const { return m_map->begin(); }
    const_iterator end() const { return m_map->end(); }
    bool empty() const { return m_map->empty(); }
    size_type size() const { return m_map->size(); }
    const_iterator find(const CString& name) const { return m_map->find(name); }
    size_type count(const CString& name) const { return m_map->count(name); }
    const SDomain& at(const CString& name) const { return m_map->at(name); }

   private:
    std::shared_ptr<const DomainMap> m_map;
  };

  // A set found by GetDomain: an iterator of the set map together with the
  // snapshot it points into, so it stays valid while held.
  class DomainIterator {
   public:
    const DomainMap::value_type& operator*() const { return *m_it; }
    const DomainMap::value_type* operator->() const { return &*m_it; }
    const DomainSnapshot& Snapshot() const { return m_snapshot; }
    DomainMap::const_iterator Iterator() const { return m_it; }

   private:
    friend class VXSimpleDB;
    DomainSnapshot m_snapshot;
    DomainMap::const_iterator m_it;
  };

  explicit VXSimpleDB(CRKEngine5* engine);
  virtual ~VXSimpleDB();
  VXSimpleDB(const VXSimpleDB&) = delete;
  VXSimpleDB& operator=(const VXSimpleDB&) = delete;

  // The type's name ("string", "int", ...); empty for an unknown value.
  static CString DataTypeToString(EDataType type);
  // Case-sensitive; the out value stays untouched when nothing matches.
  static bool StringToDataType(const CString& name, EDataType& type);

  // The sets as loaded now; later changes swap in a new map, the one held stays.
  DomainSnapshot Domains() const;
  EError Error() const { return m_error; }
  CRKEngine5* Engine() const { return m_engine; }
  // Tick count (ms) of the last change; 0 until the first.
  ULONGLONG LastUpdate() const { return m_lastUpdate; }

  // Set and attribute names: not empty, and none of the characters that
  // variables, keys and paths use as separators.
  bool IsValidName(LPCWSTR name) const;

  // ---- look-ups (any thread; they never fail, they find nothing)
  bool GetDomain(const CString& name, DomainIterator& it) const;
  bool GetDomain(UINT domainOid, DomainIterator& it) const;
  // 0 for an unknown set.
  UINT GetDomainOid(const CString& name) const;
  AttributePtr GetAttribute(UINT attributeOid);
  // By "set.attribute".
  AttributePtr GetAttribute(const CString& key);
  // The reference attributes that show the attribute's value, by ascending
  // id; true when there is one.
  bool AttributeHasReference(UINT attributeOid, std::vector<UINT>& referencing) const;

  // ---- sets and attributes (each in a transaction of its own; the error
  // code tells why one failed)
  bool DomainCreate(const CString& name, int Class, LPCWSTR desc, DWORD flags);
  bool DomainDelete(const CString& name);
  // The set's values go, its attributes stay.
  bool DomainTruncate(const CString& name);
  bool DomainUpdateFlags(const CString& name, DWORD setBits, DWORD clearBits);
  bool DomainUpdateDesc(const CString& name, LPCWSTR desc);
  bool DomainRename(const CString& oldName, const CString& newName);
  // Writes the new id and its position (after the set's last) into the record.
  bool AttributeCreate(SAttribute& attribute);
  // The data type never changes.
  bool AttributeUpdate(const SAttribute& attribute);
  bool AttributeDelete(const SAttribute& attribute);

  // ---- life and storage
  // Create drops and makes the three tables (the sets stay unloaded);
  // Open makes them when missing and loads the sets; Close forgets the
  // sets and the reference cache. Each resets the error code first.
  bool Create();
  bool Open();
  bool Close();

  // Events of group 5700, raised once a change is committed: sets, attributes
  // and values.
  static constexpr UINT kEventGroup = 5700;
  enum : UINT {
    eEventDomainCreated = 100,
    eEventDomainChanged = 110,
    eEventDomainDeleted = 120,
    eEventDomainRenamed = 130,
    eEventAttributeCreated = 200,
    eEventAttributeUpdated = 210,
    eEventAttributeDeleted = 220,
    eEventDataCopied = 300,
    eEventDataSet = 310,
    eEventDataDeleted = 320,  // also a set truncated
  };

  // ---- value lists (VXSimpleDBData.cpp)
  // One value per attribute of the set, in its order: bools "0", the rest null.
  bool DataCreate(UINT domainId, std::vector<SValue>& values, bool applyDefaults);
  // A null value of an attribute with a default takes the default.
  void DataApplyDefaults(SValue& value);
  void DataApplyDefaults(std::vector<SValue>& values);

  // ---- writing (VXSimpleDBData.cpp); flags travel as the event's flags.
  // The key 0 of the map stands for a new instance, whose id goes to
  // newInstance. Null or deleted values remove their rows; with onlyUpdated
  // only the values marked as updated are written.
  bool DataSet(UINT objectId, const InstanceMap& values, bool onlyUpdated, UINT* newInstance, DWORD flags);
  // The same values for every object, all or nothing.
  bool DataSet(const std::vector<UINT>& objectIds, const InstanceMap& values, bool onlyUpdated, DWORD flags);
  bool DataSet(const ObjectMap& values, bool onlyUpdated, DWORD flags);

  // ---- reading (VXSimpleDBDataRead.cpp); false, with ErrorDatabase, when
  // the values cannot be read. Set, attribute 0: all; object 0: every object.
  bool DataGet(UINT objectId, InstanceMap& values, UINT domainId, UINT attributeId,
               const std::vector<UINT>* instances = nullptr) const;
  bool DataGet(const std::vector<UINT>& objectIds, ObjectMap& values, UINT domainId, UINT attributeId) const;
  // Every value of the object by set, references resolved in the query.
  bool DataGetObject(UINT objectId, DomainInstanceMap& values);
  // "set.attribute[.attribute...]", following references from the second
  // part on.
  bool DataGetPath(UINT objectId, const CString& path, InstanceMap& values);
  bool DataGetInstanceCount(UINT domainId, __int64& count);
  bool DataGetAttributeCount(UINT domainId, __int64& count);

  // ---- deleting (VXSimpleDBData.cpp)
  bool DataDeleteInstance(UINT objectId, UINT domainId, UINT instanceId, DWORD flags);
  bool DataDelete(UINT objectId, const std::vector<UINT>& attributeIds, DWORD flags);
  bool DataDelete(UINT objectId, UINT attributeId, UINT instanceId, DWORD flags);

  // ---- references (VXSimpleDBDataRead.cpp)
  // The referenced record's value in place of the reference; false, out a
  // copy of in, when it does not resolve.
  bool DataResolveReference(const SValue& in, SValue& out);
  // The referenced record, its own references resolved.
  bool DataResolveReference(const SValue& in, InstanceMap& out);
  // Some reference to the attribute holds the instance.
  bool DataHasReference(UINT instanceId, UINT attributeId) const;
  bool DataHasReference(const std::vector<UINT>& instanceIds, UINT attributeId) const;

  // Every instance of the set in which a value (of the attribute) equals
  // the text or matches it as a regular expression, with all its values.
  bool Find(const CString& text, bool regularExpression, InstanceMap& values, UINT domainId, UINT attributeId);

  // ---- formatting and conversion (VXSimpleDBFormat.cpp)
  // The value as the user reads it; option "hex", "int" or "integer" for numbers.
  CString DataFormat(const SValue& value, LPCWSTR option, bool resolveReferences);
  bool DataConvert(const SValue& value, VXProperty* property, bool resolveReferences);
  bool DataConvert(const SValue& value, COleVariant& variant, bool resolveReferences);
  // Same length, and pairwise the same null flag, type and text.
  static bool DataCompare(const std::vector<SValue>& first, const std::vector<SValue>& second, bool skipNulls);

  // ---- copying and removing a file's values (VXSimpleDBFileData.cpp)
  // Every value of the object, or those of one set; flags travel as the
  // event's flags.
  bool DataDelete(UINT objectId, UINT domainId, DWORD flags);
  // The target's values (of the set, or all) become copies of the source's,
  // instance ids kept.
  bool DataCopy(UINT source, UINT target, UINT domainId, DWORD flags);
  // Every value of a removed file goes (only while sets are loaded).
  void OnFileRemove(UINT objectId);

 protected:
  // Reads every set and attribute; a failed read keeps the sets as they were.
  bool LoadDomains();
  // After a committed change: its event, then the sets read again.
  bool AnnounceAndReload(bool done, UINT code);
  // "set.attribute" to the attribute; the first of equal keys stays.
  void LoadAttributeNameCache();
  // Marks a change now.
  void Touch();
  // Fills the reference cache's entry of the set with all its records.
  bool LoadDomainRefCache(UINT domainId);
  // One set's entry, or all for 0.
  void ClearDomainRefCache(UINT domainId);

 private:
  typedef std::map<UINT, AttributePtr> AttributeIndex;

  // DataFormat with the option prepared; visited holds the records (set,
  // instance) that references have led to so far.
  CString DataFormatValue(const SValue& value, const CString& option, bool resolveReferences,
                          std::vector<std::pair<UINT, UINT>>& visited);

  // Swaps in a copy of the sets with the loaded set of that name changed;
  // false when no such set is loaded.
  bool ChangeDomainInMemory(const CString& name, const std::function<void(SDomain&)>& change);

  // One delete of an object's values in a transaction of its own, with ?1,
  // ?2, ... bound in order: the error word, the change stamp, the event once
  // committed; an exception is logged and fails it. With a name the
  // thread's handle keeps the statement prepared under it (a fixed text).
  bool DeleteValues(UINT objectId, LPCWSTR label, LPCWSTR sql, std::initializer_list<__int64> binds, DWORD flags,
                    LPCWSTR name = nullptr);

  CRKEngine5* m_engine;
  mutable std::atomic<EError> m_error{ErrorNone};
  // Reloads and in-memory changes one at a time, so that none swaps in a map
  // older than another's.
  CCriticalSection m_loadLock;
  // Guards the two members below: look-ups read them, reloads swap them.
  mutable CCriticalSection m_domainLock;
  std::shared_ptr<const DomainMap> m_domains;
  AttributeIndex m_attributes;
  // "set.attribute" to the attribute; built on the first look-up after a load.
  CCriticalSection m_nameIndexLock;
  std::map<CString, AttributePtr> m_nameIndex;
  // Set id to the records that references point at.
  mutable CCriticalSection m_referenceCacheLock;
  std::map<UINT, InstanceMap> m_referenceCache;
  std::atomic<ULONGLONG> m_lastUpdate{0};
};
