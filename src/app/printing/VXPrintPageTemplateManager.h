#pragma once
// VXPrintPageTemplateManager: the ready-made page layouts the designer
// offers (an empty page, image grids, images with captions, and the layouts
// of dynamic documents that repeat an image over the whole grid), and the
// filling of a page with the containers of one of them. The layouts are the
// rows of PrintPageLayouts.inc.
//
// One thread (the user interface's); the manager holds no page.
//
// Error rule: LoadTemplates answers false after logging an exception (the
// records appended before it stay); UpdatePage false only for an unknown
// layout id. Nothing is thrown to the caller.
#include <memory>
#include <vector>

#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXPrintTemplateContainerFile;
class VXPrintTemplateContainerText;
class VXPrintTemplatePage;

class VXPrintPageTemplateManager {
 public:
  enum EDocumentTypes : int { eForStatic = 1, eForDynamic = 2 };
  // The ids the designer offers, 0 to kLayoutCount - 1.
  static constexpr int kLayoutCount = 43;

  // One container of a layout, made in the order of its record.
  struct SCell {
    enum EKind : int { eFile = 0, eText = 1 };
    int Kind = eFile;
    DWORD Row = 0;
    DWORD Col = 0;
    DWORD RowSpan = 1;
    DWORD ColSpan = 1;
  };
  struct SPrintPageTemplate {
    int Id = 0;
    CString Icon;  // the layout's picture in the program's bitmap folder
    int DocumentTypes = eForStatic | eForDynamic;
    DWORD Rows = 0;  // 0 rows or columns: the page's grid stays as it is
    DWORD Columns = 0;
    std::vector<SCell> Cells;
  };

  VXPrintPageTemplateManager() = default;
  virtual ~VXPrintPageTemplateManager() = default;
  VXPrintPageTemplateManager(const VXPrintPageTemplateManager&) = delete;
  VXPrintPageTemplateManager& operator=(const VXPrintPageTemplateManager&) = delete;

  // The list of layouts, emptied and filled in id order.
  bool LoadTemplates();
  const std::vector<SPrintPageTemplate>& GetTemplates() const { return m_templates; }
  // Adds the layout's containers to the page, then expands the page's fill
  // containers (also for an unknown id, and for layout 0, which adds nothing).
  bool UpdatePage(int id, const std::shared_ptr<VXPrintTemplatePage>& page);

  // The page's own grid of that size, with the margins and spacings of the
  // document's unit (a percent unit, or no document, keeps them).
  static void SetPageGrid(DWORD rows, DWORD columns, const std::shared_ptr<VXPrintTemplatePage>& page);
  // New containers of the page placed in a grid cell, named and identified,
  // not yet on the page.
  static std::shared_ptr<VXPrintTemplateContainerFile> AddFileContainer(
      DWORD row, DWORD col, DWORD rowSpan, DWORD colSpan, const std::shared_ptr<VXPrintTemplatePage>& page);
  // Left-top aligned justified text; auto-suppressed in a dynamic document.
  static std::shared_ptr<VXPrintTemplateContainerText> AddTextContainer(
      DWORD row, DWORD col, DWORD colSpan, const std::shared_ptr<VXPrintTemplatePage>& page);

 private:
  void AppendLayouts();
  const SPrintPageTemplate* Find(int id) const;
  static void AddCells(const SPrintPageTemplate& layout, const std::shared_ptr<VXPrintTemplatePage>& page);
  // The repeated image (and captions) of layouts 39 to 42.
  static void FinishDynamicLayout(int id, const std::shared_ptr<VXPrintTemplatePage>& page);

  std::vector<SPrintPageTemplate> m_templates;
};
