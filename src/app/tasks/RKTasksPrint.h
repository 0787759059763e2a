#pragma once
// CRKTaskPrint: the undoable task of the print designer. Every edit of a
// print template document goes through one task, which the designer hands
// to its own task manager (CPUITaskManager, src/app/printing) on success:
//
//   auto* task = new CRKTaskPrint(true, document);
//   if (task->RemovePage(page)) designerTasks.Add(task); else delete task;
//
// The task records state before a change, never after it: a deep copy of
// the document for changes of its structure (its properties, adding,
// removing and moving pages), copies of the pages for changes inside them,
// copies of single containers for changes of their settings. The property
// operations only record and the designer then changes the object itself;
// the page and container operations record and make the change. Undo puts
// the recorded state back into the live document (pages and containers
// found again by their ids) and leaves the ids it restored for the designer
// to refresh its views.
//
// Containers pasted from the clipboard come under format 526: a 32-bit
// count, then each container in its copied form (a version word, the type
// id and its Store, VXPrintTemplateContainer.h). Any program on the desktop
// can place data under that format, so a block whose count or records do
// not hold is refused whole: nothing is pasted and the page stays as it was.
//
// The designer's dialogs are not part of the program yet: the operations
// that need one (NewTemplate, AddContainerWithDialog, a new page of the
// group or pages sections with a parent window) answer false and log why.
// What the new-container dialog's answer adds is AddChosenContainers, which
// takes that answer as its arguments, from the cell ProposeContainerCell
// gives the dialog to start from.
//
// Everything runs on the user-interface thread.
//
// Error rule: every operation catches all exceptions, logs them (source
// RKTasksPrint) and answers false with the task not undoable; Undo leaves
// the undo flag alone. A page, an anchor or a container that is not found
// answers false after the state was recorded; the caller then deletes the task.
#include <memory>
#include <vector>

#include "src/app/printing/VXPrintEngine.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKFile;
class CWnd;
class VXPrintTemplateContainer;
class VXPrintTemplateDocument;
class VXPrintTemplatePage;

class CRKTaskPrint : public CRKTaskBase {
 public:
  using PagePtr = std::shared_ptr<VXPrintTemplatePage>;
  using ContainerPtr = std::shared_ptr<VXPrintTemplateContainer>;
  using ContainerList = std::vector<ContainerPtr>;

  // The operation recorded last; 13 is never recorded.
  enum EKind : int {
    eKindNone = 0,
    eKindTemplateProperties = 1,
    eKindPageProperties = 2,
    eKindAddPage = 3,
    eKindCopyPage = 4,
    eKindRemovePage = 5,
    eKindMovePage = 6,
    eKindContainerProperties = 7,
    eKindContainerOverlay = 8,
    eKindAddContainer = 9,
    eKindRemoveContainer = 10,
    eKindReplaceContainer = 11,
    eKindConvertContainer = 12,
    eKindZOrder = 14,
    eKindPrintJob = 15,
  };
  // Where InnerAddPage puts the new page in its list.
  enum EPagePosition : int { ePageFront = 0, ePageAppend = 1, ePageBefore = 2, ePageAfter = 3 };
  // ChangeZOrder's modes.
  enum EZOrder : int { eZForward = 0, eZBackward = 1, eZToTop = 2, eZToBottom = 3 };
  // The attribute groups ClipboardPasteAttr copies. The first five apply to
  // any container, the text ones only from a text onto a text, the image
  // ones only between file and graphic containers.
  enum EPasteAttr : DWORD {
    eAttrSize = 0x1,
    eAttrBorder = 0x2,
    eAttrFill = 0x4,
    eAttrOverlay = 0x8,
    eAttrMask = 0x10,
    eAttrTextContent = 0x1000,
    eAttrTextFont = 0x2000,
    eAttrTextAlign = 0x4000,
    eAttrTextColor = 0x8000,
    eAttrImageAlign = 0x10000,
    eAttrImageOffset = 0x20000,
    eAttrImageFit = 0x40000,
    eAttrImageScale = 0x80000,
    eAttrImageEffects = 0x100000,
  };
  // The least a container record of format 526 takes: its version word and type id.
  static constexpr UINT kMinContainerRecordBytes = 6;

  CRKTaskPrint(bool bInteractive, const std::shared_ptr<VXPrintTemplateDocument>& document);
  ~CRKTaskPrint() override;

  // Recording only; the designer then changes the object itself.
  bool UpdateTemplateProperties();
  bool UpdatePageProperties(const PagePtr& page);
  bool UpdateContainerProperties(const ContainerPtr& container);
  bool UpdateContainerOverlay(const ContainerPtr& container);

  // The new-template dialog: false for a task that is not interactive, and
  // until the dialog is part of the program.
  bool NewTemplate(CWnd* pParent);

  // A new page (from the source page when given, else an empty one) in the
  // section's list, placed by the position mode about the anchor; out holds
  // it on success and is empty otherwise.
  bool InnerAddPage(PagePtr& out, CWnd* pParent, const PagePtr& source, int section, const PagePtr& anchor, int position);
  bool AddPage(PagePtr& out, CWnd* pParent, int section, const PagePtr& anchor, int position);
  bool CopyPage(PagePtr& out, const PagePtr& source, int section, const PagePtr& anchor, int position);
  bool RemovePage(const PagePtr& page);
  bool MovePage(const PagePtr& page, bool up);

  // The template file read and queued on the application's print queue
  // for the files of the settings; never undoable.
  bool AddPrintJob(const CString& strTemplatePath, const VXPrintEngine::SFileSource* settings);

  // A new container of the type (file 1100, text 1200, rectangle 1300,
  // graphic 2100, QR 2200) centred on the page at a quarter of its size,
  // before the anchor when that is on the page, else on top. No kind.
  bool InnerAddContainer(ContainerPtr& out, int type, const PagePtr& page, const ContainerPtr& anchor);
  bool AddContainer(ContainerPtr& out, int type, const PagePtr& page);
  // What the new-container dialog yields: the choice (0 file, 1 graphic,
  // 2 text, 3 rectangle, 4 QR code, 5 header and footer, 6 text grid) and
  // the grid cell with its spans.
  struct SContainerChoice {
    int Choice = 0;
    int Row = 0;
    int Column = 0;
    int RowSpan = 1;
    int ColumnSpan = 1;
  };
  enum EContainerChoice : int {
    eChoiceFile = 0,
    eChoiceGraphic = 1,
    eChoiceText = 2,
    eChoiceRect = 3,
    eChoiceQR = 4,
    eChoiceHeaderFooter = 5,
    eChoiceTextGrid = 6,
  };
  // The cell the dialog starts from: the caller's column and row when both
  // are given (0 or more); else the first row of the page's grid that holds
  // a grid-placed container and has a column free, at the column after the
  // highest used in it; none (Proposed false) when no row has room.
  struct SCellProposal {
    bool Proposed = false;
    int Row = 0;
    int Column = 0;
    bool GridPlaced = false;  // the page places containers in its grid
  };
  static SCellProposal ProposeContainerCell(const PagePtr& page, int column, int row);

  // The new-container dialog: false until it is part of the program.
  bool AddContainerWithDialog(ContainerList& out, const PagePtr& page, CWnd* pParent, int column, int row);
  // What the dialog's OK adds to the page for the choice; choices 0 to 4
  // go into the grid cell (clamped to the grid) on a grid-placed page.
  bool AddChosenContainers(ContainerList& out, const PagePtr& page, const SContainerChoice& choice, bool gridPlaced);
  bool ReplaceContainer(ContainerPtr& out, int type, const ContainerPtr& old);
  // As ReplaceContainer, the new container taking over the old one's settings.
  bool ConvertContainer(ContainerPtr& out, int type, const ContainerPtr& old);
  bool RemoveContainer(const ContainerList& containers);
  // Moves the first container of the list found on its page.
  bool ChangeZOrder(int mode, const ContainerList& containers);
  bool ChangeZOrder(size_t index, const ContainerPtr& container);
  bool Unlink(const ContainerList& containers);
  // The containers of format 526 onto the page (appended, else at the
  // bottom in their order), with new ids and copy names; sameSource tells
  // whether every one came from this page.
  bool ClipboardPasteContainer(const PagePtr& page, ContainerList& out, bool& sameSource, bool append);
  // The attribute groups of the flags, from the first container of format
  // 526 onto each target.
  bool ClipboardPasteAttr(const ContainerList& targets, DWORD flags);

  // The same two on a block already read (the stream at the count); the
  // clipboard forms call them.
  bool PasteContainers(CRKFile& block, const PagePtr& page, ContainerList& out, bool& sameSource, bool append);
  bool PasteAttributes(CRKFile& block, const ContainerList& targets, DWORD flags);

  bool Undo() override;
  // The ids restored by the last Undo, joined by ";".
  CString GetUndonePageIds() const { return m_strUndonePageIds; }
  CString GetUndoneContainerIds() const { return m_strUndoneContainerIds; }

  // Recording, by the current kind.
  bool SaveState(const PagePtr& page);
  bool SaveContainer(const ContainerPtr& container);
  bool SaveContainers(const ContainerList& containers, bool pages);

  int Kind() const { return m_nKind; }
  const std::shared_ptr<VXPrintTemplateDocument>& Document() const { return m_document; }
  size_t RecordedPageCount() const { return m_pageCopies.size(); }
  size_t RecordedContainerCount() const { return m_containerCopies.size(); }
  bool HoldsDocumentCopy() const { return m_documentCopy != nullptr; }

 private:
  void Begin(int kind, const char16_t* title);
  void MarkModified();
  void RestorePages();
  void RestoreContainers();
  // The format-526 block into the stream at its count; false when none.
  bool ReadClipboardBlock(CRKFile& block);
  // The block's count, 0 (logged) when it announces none.
  DWORD ReadBlockCount(CRKFile& block);
  // A new container of the type before the old one, which leaves its page.
  bool PutInPlaceOf(ContainerPtr& out, int type, const ContainerPtr& old);
  void TakeOverConverted(const ContainerPtr& to, const ContainerPtr& from);

  int m_nKind = eKindNone;
  std::shared_ptr<VXPrintTemplateDocument> m_document;
  std::shared_ptr<VXPrintTemplateDocument> m_documentCopy;
  int m_nSavedModified = 0;
  std::vector<PagePtr> m_pageCopies;
  ContainerList m_containerCopies;
  CString m_strUndonePageIds;
  CString m_strUndoneContainerIds;
};
