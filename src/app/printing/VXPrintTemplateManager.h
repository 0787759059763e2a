#pragma once
// VXPrintTemplateManager: the catalogue of print template files (".rkptx")
// the designer offers: the program's own templates in the shared "printing"
// folder and the user's in the "printing" folder of the user's application
// data, grouped by their group name, each with its name, description and
// preview pictures in the program's language; the ten templates used last
// (settings key "printui.templatemgr.lru"); and the ready-made page layouts.
// Only the head of each template file is read, never its pages.
//
// Ids are decimal texts handed out from 1 by each LoadTemplates; they mean
// nothing after the next one. Groups are ordered by name as written
// (case-sensitive); inside a group the program's templates come first, then
// by name in the user's collation.
//
// A template may come from anyone, so the names it gives are not followed
// out of its folder: a preview picture is only taken from the template's
// folder or below it, and deleting a template moves to the trash only the
// template file and the pictures in its own folder whose names begin with
// the template's name. The program's templates are never deleted.
//
// One thread (the user interface's); no lock.
//
// Error rule: operations answer false after logging why (exceptions caught
// and logged; a catalogue half built stays so); nothing is thrown.
#include <map>
#include <memory>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKProgressDialogHelper;
class VXPrintPageTemplateManager;
class VXPrintTemplateDocument;

class VXPrintTemplateManager {
 public:
  enum EKind : int { eKindSystem = 1, eKindUser = 2 };
  static constexpr size_t kMaxRecentlyUsed = 10;
  static constexpr const char16_t* kRecentlyUsedKey = u"printui.templatemgr.lru";
  // The standard picture of a template without one of its own.
  static constexpr LONG kStandardPreviewBitmap = 126;

  struct STemplateInfo {
    int Kind = eKindUser;
    bool Dynamic = false;
    CString Id;
    CString Path;
    CString Name;
    CString Description;
    CString Group;  // the key it is filed under
    std::vector<CString> Previews;
  };
  using TemplateGroups = std::map<CString, std::vector<STemplateInfo>>;
  // Where a record is: its group and its index there.
  struct SPosition {
    CString Group;
    size_t Index = 0;
  };

  // Empty; the page layouts made and loaded.
  VXPrintTemplateManager();
  virtual ~VXPrintTemplateManager();
  VXPrintTemplateManager(const VXPrintTemplateManager&) = delete;
  VXPrintTemplateManager& operator=(const VXPrintTemplateManager&) = delete;

  // Builds the catalogue anew; the progress dialog, when given, hears after
  // every file. The user's folder is made when missing.
  bool LoadTemplates(CRKProgressDialogHelper* progress);
  // The first record of the id (or path, compared exactly), over the groups
  // in their order.
  bool FindTemplate(const CString& id, SPosition& position) const;
  bool FindTemplateByPath(const CString& path, SPosition& position) const;
  // The record at a position found; null when there is none.
  const STemplateInfo* GetTemplate(const SPosition& position) const;
  // A user's template to the trash with the pictures that belong to it (see
  // above). False for an unknown id, for one of the program's templates (with
  // nothing changed) and when the template file could not be moved.
  bool DeleteTemplate(const CString& id);
  // The template's path to the front of the recently used list (without a
  // second copy; past the tenth dropped), removed from it, or the list
  // emptied; each change is stored at once. Unknown ids change nothing.
  void AddLRU(const CString& id);
  void RemoveLRU(const CString& id);
  void ClearLRU();
  // After the designer saved the document (its FilePath): the record of that
  // path catalogued again under a new id (a path without a record: added),
  // put first in the recently used list when asked, the groups sorted.
  bool UpdateTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document, bool addToRecentlyUsed);
  // After a save under a new name; a path already catalogued is updated.
  bool AddTemplate(bool addToRecentlyUsed, const std::shared_ptr<VXPrintTemplateDocument>& document);
  // The distinct non-empty group names of the records, in ascending order.
  void GetGroups(std::vector<CString>& groups) const;
  // The whole template, for printing, read with the application's log.
  static bool LoadDocument(const CString& path, const std::shared_ptr<VXPrintTemplateDocument>& document);

  const TemplateGroups& GetTemplateGroups() const { return m_groups; }
  const std::vector<CString>& GetRecentlyUsed() const { return m_recentlyUsed; }
  VXPrintPageTemplateManager* GetPageTemplateManager() const { return m_pageTemplates.get(); }

 protected:
  // Catalogues one file; id is the one it used up. False when its head
  // cannot be read; true with nothing filed for a template without a name.
  bool LoadTemplate(const CString& path, CString& id);

 private:
  bool LoadTemplatesSteps(CRKProgressDialogHelper* progress);
  void ReadRecentlyUsed(bool& existed);
  void LoadFolder(const CString& folder, CRKProgressDialogHelper* progress);
  void AddFirstUseTemplates();
  void SortGroups();
  void StoreRecentlyUsed();
  bool DeleteTemplateFiles(const STemplateInfo& record);
  void FindPreviews(const VXPrintTemplateDocument& document, STemplateInfo& record) const;
  CString StandardPreview() const;
  // Whether the record is one of the program's: flagged so, or in its folder.
  bool IsSystemTemplate(const STemplateInfo& record) const;
  template <typename Match>
  bool FindBy(Match match, SPosition& position) const;

  TemplateGroups m_groups;
  int m_nextId = 1;
  std::vector<CString> m_recentlyUsed;
  std::unique_ptr<VXPrintPageTemplateManager> m_pageTemplates;
};
