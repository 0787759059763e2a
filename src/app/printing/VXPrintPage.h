#pragma once
// VXPrintPage: one page of a print layout, bound to the template page it
// shows, the files placed on it and its numbers; the engine that laid it out
// hands the files to the page's containers through its cursor.
//
// Ownership: held by shared pointer in the engine's layout; the engine
// pointer is a plain back pointer (the engine outlives its layout).
#include <memory>
#include <vector>

#include "win32/WinTypes.h"

class CBitVector;
class VXPrintEngine;
class VXPrintEngineGroup;
class VXPrintTemplateContainer;
class VXPrintTemplatePage;

class VXPrintPage {
 public:
  enum ESectionType : UINT {
    eFrontCover = 0,
    eGroupHeader = 1,
    eGroupPage = 2,
    eGroupFooter = 3,
    eBackCover = 4,
    eStaticPage = 100,
  };

  VXPrintPage() = default;
  virtual ~VXPrintPage();
  virtual void ResetFileCursor() { FileCursor = 0; }

  // The file under the cursor (0 at the end); the cursor moves on only for
  // a container that consumes files, and not when peeking.
  UINT GetNextFile(const VXPrintTemplateContainer* container, bool peek);
  // The page's files: those laid out on it for a dynamic document
  // (duplicates counted), else those the template page's containers name.
  void GetFiles(UINT& count, CBitVector& files) const;
  bool IsCursorAtEnd() const { return FileCursor >= Files.size(); }

  UINT SectionType = eStaticPage;
  UINT Position = 0;       // 1-based place in the layout
  UINT PrintedNumber = 0;  // 0 on back covers and a filler after a footer
  UINT SectionPageNumber = 0;
  UINT SectionPageCount = 0;
  UINT GroupIndex = 0;  // 1-based; 0 outside groups
  std::shared_ptr<VXPrintEngineGroup> Group;
  UINT GroupPageNumber = 0;
  UINT GroupPageCount = 0;
  UINT FirstFileNumber = 0;  // running number of its first placement
  bool Filler = false;
  VXPrintEngine* Engine = nullptr;
  std::shared_ptr<VXPrintTemplatePage> TemplatePage;
  std::vector<UINT> Files;  // in placement order
  size_t FileCursor = 0;
};
