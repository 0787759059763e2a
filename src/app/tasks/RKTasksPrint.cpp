// CRKTaskPrint (RKTasksPrint.h): the print designer's edits with undo.
#include "src/app/tasks/RKTasksPrint.h"

#include <algorithm>
#include <set>
#include <string>

#include "base/RKMemFile.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/printing/VXPrintTemplateContainer.h"
#include "src/app/printing/VXPrintTemplateContainerFile.h"
#include "src/app/printing/VXPrintTemplateContainerGraphic.h"
#include "src/app/printing/VXPrintTemplateContainerText.h"
#include "src/app/printing/VXPrintTemplateDocument.h"
#include "src/app/printing/VXPrintTemplateLoader.h"
#include "src/app/printing/VXPrintTemplateManager.h"
#include "src/app/printing/VXPrintTemplatePage.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "win32/ScopeExit.h"

#define RK_PRINT_TASK_RUN(name, ...) \
  RKTaskRun(Log(), u"CRKTaskPrint::" name, RK_SOURCE_FILE, __LINE__, false, __VA_ARGS__)

namespace {

using Base = VXPrintTemplateBase;

COrvidaApp* PrintTaskApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

bool PrintTaskIsImage(int type) { return type == Base::eObjectContainerFile || type == Base::eObjectContainerGraphic; }

bool PrintTaskIsShownType(int type) {
  return type == Base::eObjectContainerFile || type == Base::eObjectContainerText ||
         type == Base::eObjectContainerRect || type == Base::eObjectContainerGraphic ||
         type == Base::eObjectContainerQR;
}

// Whether format 526 is on the clipboard.
bool PrintTaskClipboardHolds() {
  COrvidaApp* app = PrintTaskApp();
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  return clipboard && clipboard->IsFormatAvailable(VXClipboardManager::eFormatPrintTemplates);
}

CString PrintTaskNewGuid() {
  CString guid;
  VXGUID::GenerateGUID(guid);
  return guid;
}

// The page's containers laid out again after their list changed.
void PrintTaskLayOut(const std::shared_ptr<VXPrintTemplatePage>& page) {
  if (!page) return;
  page->AttachContainers();
  page->ExpandFillContainers();
}

void PrintTaskAppendId(CString& ids, const CString& id) {
  if (!ids.IsEmpty()) ids += u";";
  ids += id;
}

// The attribute groups of the flags from the source onto the target; the
// kind-specific groups only between containers of that kind.
void PrintTaskCopyAttributes(const VXPrintTemplateContainer& source, VXPrintTemplateContainer& target, DWORD flags) {
  using T = CRKTaskPrint;
  const auto& s = source.Data;
  auto& t = target.Data;
  if ((flags & T::eAttrSize) && s.DisplayType == t.DisplayType) {
    t.Rect.Width = s.Rect.Width;
    t.Rect.Height = s.Rect.Height;
  }
  if (flags & T::eAttrBorder) t.Border = s.Border;
  if (flags & T::eAttrFill) t.Fill = s.Fill;
  if (flags & T::eAttrOverlay) t.Overlay = s.Overlay;
  if (flags & T::eAttrMask) t.Mask = s.Mask;
  const int sourceType = source.GetObjectType();
  const int targetType = target.GetObjectType();
  if (sourceType == Base::eObjectContainerText && targetType == Base::eObjectContainerText) {
    const auto& st = static_cast<const VXPrintTemplateContainerText&>(source).TextData;
    auto& tt = static_cast<VXPrintTemplateContainerText&>(target).TextData;
    if (flags & T::eAttrTextContent) {
      tt.Content = st.Content;
      const DWORD markup = VXPrintTemplateContainerText::eTextContentMarkup;
      tt.Flags = (tt.Flags & ~markup) | (st.Flags & markup);
    }
    if (flags & T::eAttrTextFont) {
      tt.FontFamily = st.FontFamily;
      tt.FontSize = st.FontSize;
      tt.FontWeight = st.FontWeight;
      tt.FontStyle = st.FontStyle;
      tt.Angle = st.Angle;
    }
    if (flags & T::eAttrTextAlign) {
      tt.Align = st.Align;
      tt.TextAlign = st.TextAlign;
    }
    if (flags & T::eAttrTextColor) tt.Color = st.Color;
  }
  if (PrintTaskIsImage(sourceType) && PrintTaskIsImage(targetType)) {
    const auto& si = static_cast<const VXPrintTemplateContainerImageBase&>(source).ImageData;
    auto& ti = static_cast<VXPrintTemplateContainerImageBase&>(target).ImageData;
    if (flags & T::eAttrImageAlign) ti.Align = si.Align;
    if (flags & T::eAttrImageOffset) {
      ti.OffsetLeft = si.OffsetLeft;
      ti.OffsetTop = si.OffsetTop;
    }
    if (flags & T::eAttrImageFit) ti.FitMode = si.FitMode;
    if (flags & T::eAttrImageScale) ti.Scale = si.Scale;
    if (flags & T::eAttrImageEffects) ti.Effects = si.Effects;
  }
}

}  // namespace

CRKTaskPrint::CRKTaskPrint(bool bInteractive, const std::shared_ptr<VXPrintTemplateDocument>& document)
    : CRKTaskBase(rktask::kIdPrint, u"VXR_TASKMAN_PRINT_PRINT", bInteractive), m_document(document) {
  SetName(u"VXR_TASKMAN_PRINT_PRINT_DEFAULT");
  m_bCanUndo = m_bCanRedo = false;
}

CRKTaskPrint::~CRKTaskPrint() = default;

void CRKTaskPrint::Begin(int kind, const char16_t* title) {
  m_nKind = kind;
  SetName(title);
}

void CRKTaskPrint::MarkModified() {
  if (m_document) m_document->Modified = 1;
}

// ---- recording

bool CRKTaskPrint::SaveState(const PagePtr& page) {
  if (m_document) m_nSavedModified = m_document->Modified;
  switch (m_nKind) {
    case eKindTemplateProperties:
    case eKindAddPage:
      if (m_document) m_documentCopy = std::static_pointer_cast<VXPrintTemplateDocument>(m_document->Clone());
      break;
    case eKindCopyPage:
    case eKindRemovePage:
    case eKindMovePage:
      if (m_document && !m_documentCopy)
        m_documentCopy = std::static_pointer_cast<VXPrintTemplateDocument>(m_document->Clone());
      break;
    case eKindPageProperties:
    case eKindAddContainer:
    case eKindRemoveContainer:
    case eKindReplaceContainer:
    case eKindConvertContainer:
    case 13:
    case eKindZOrder:
      if (page) m_pageCopies.push_back(std::static_pointer_cast<VXPrintTemplatePage>(page->Clone()));
      break;
    default: break;
  }
  return true;
}

bool CRKTaskPrint::SaveContainer(const ContainerPtr& container) {
  if (m_document) m_nSavedModified = m_document->Modified;
  if (!container) return false;
  m_containerCopies.push_back(std::static_pointer_cast<VXPrintTemplateContainer>(container->Clone()));
  return true;
}

bool CRKTaskPrint::SaveContainers(const ContainerList& containers, bool pages) {
  if (m_document) m_nSavedModified = m_document->Modified;
  if (!pages) {
    for (const auto& container : containers)
      if (container) m_containerCopies.push_back(std::static_pointer_cast<VXPrintTemplateContainer>(container->Clone()));
    return true;
  }
  bool first = true;
  for (const auto& container : containers) {
    if (!container) continue;
    const PagePtr page = container->Page();
    const bool held = page && std::any_of(m_pageCopies.begin(), m_pageCopies.end(),
                                          [&](const PagePtr& copy) { return copy->Data.Guid == page->Data.Guid; });
    if (first || !held) SaveState(page);
    first = false;
  }
  return true;
}

// ---- template, page and property operations

bool CRKTaskPrint::UpdateTemplateProperties() {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"UpdateTemplateProperties", [&] {
    Begin(eKindTemplateProperties, u"VXR_TASKMAN_PRINT_UPDATE_TEMPLATE_PROPS");
    return SaveState(nullptr);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::UpdatePageProperties(const PagePtr& page) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"UpdatePageProperties", [&] {
    Begin(eKindPageProperties, u"VXR_TASKMAN_PRINT_UPDATE_PAGE_PROPS");
    return page != nullptr && SaveState(page);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::UpdateContainerProperties(const ContainerPtr& container) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"UpdateContainerProperties", [&] {
    Begin(eKindContainerProperties, u"VXR_TASKMAN_PRINT_UPDATE_CONTAINER_PROPS");
    return SaveContainer(container);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::UpdateContainerOverlay(const ContainerPtr& container) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"UpdateContainerOverlay", [&] {
    Begin(eKindContainerOverlay, u"VXR_TASKMAN_PRINT_UPDATE_CONTAINER_OVERLAY");
    return SaveContainer(container);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::NewTemplate(CWnd*) {
  m_bCanUndo = false;
  if (!m_bInteractive) return false;
  if (CTZLLogfile* log = Log())
    log->AddError(u"CRKTaskPrint::NewTemplate: the new-template dialog is not available", __LINE__, RK_SOURCE_FILE);
  return false;
}

bool CRKTaskPrint::InnerAddPage(PagePtr& out, CWnd* pParent, const PagePtr& source, int section, const PagePtr& anchor,
                                int position) {
  out.reset();
  m_bCanUndo = RK_PRINT_TASK_RUN(u"InnerAddPage", [&] {
    Begin(source ? eKindCopyPage : eKindAddPage, u"VXR_TASKMAN_PRINT_PRINT_ADDPAGE");
    SaveState(nullptr);
    if (!m_document || section < 0 || section >= VXPrintTemplateDocument::kSectionCount) return false;
    PagePtr page;
    if (source) {
      page = std::make_shared<VXPrintTemplatePage>(*source);
      page->SetDocument(m_document);
      page->Data.Guid = PrintTaskNewGuid();
      page->AttachContainers();
    } else {
      page = std::make_shared<VXPrintTemplatePage>(m_document);
      page->Data.Guid = PrintTaskNewGuid();
      if (m_bInteractive && pParent &&
          (section == VXPrintTemplateDocument::eSectionGroupPage || section == VXPrintTemplateDocument::eSectionPages)) {
        if (CTZLLogfile* log = Log())
          log->AddError(u"CRKTaskPrint::InnerAddPage: the page-templates dialog is not available", __LINE__,
                        RK_SOURCE_FILE);
        return false;
      }
    }
    // The page belongs to the list it goes into.
    page->Data.Section = section;
    auto& pages = m_document->Props.Sections[static_cast<size_t>(section)].Pages;
    auto where = pages.end();
    if (anchor) {
      const auto found = std::find(pages.begin(), pages.end(), anchor);
      if (found == pages.end()) return false;
      if (position == ePageFront) where = pages.begin();
      else if (position == ePageBefore) where = found;
      else if (position == ePageAfter) where = found + 1;
    } else if (position == ePageFront) {
      where = pages.begin();
    }
    pages.insert(where, page);
    MarkModified();
    out = page;
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::AddPage(PagePtr& out, CWnd* pParent, int section, const PagePtr& anchor, int position) {
  return InnerAddPage(out, pParent, nullptr, section, anchor, position);
}

bool CRKTaskPrint::CopyPage(PagePtr& out, const PagePtr& source, int section, const PagePtr& anchor, int position) {
  return InnerAddPage(out, nullptr, source, section, anchor, position);
}

bool CRKTaskPrint::RemovePage(const PagePtr& page) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"RemovePage", [&] {
    Begin(eKindRemovePage, u"VXR_TASKMAN_PRINT_PRINT_REMOVEPAGE");
    SaveState(nullptr);
    if (!m_document || !page) return false;
    for (auto& section : m_document->Props.Sections) {
      const auto found = std::find(section.Pages.begin(), section.Pages.end(), page);
      if (found == section.Pages.end()) continue;
      section.Pages.erase(found);
      MarkModified();
      return true;
    }
    return false;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::MovePage(const PagePtr& page, bool up) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"MovePage", [&] {
    Begin(eKindMovePage, u"VXR_TASKMAN_PRINT_PRINT_REMOVEPAGE");
    SaveState(nullptr);
    if (!m_document || !page) return false;
    for (auto& section : m_document->Props.Sections) {
      auto& pages = section.Pages;
      if (pages.size() < 2) continue;
      const auto found = std::find(pages.begin(), pages.end(), page);
      if (found == pages.end()) continue;
      if (up && found != pages.begin()) {
        std::iter_swap(found, found - 1);
      } else if (!up && found + 1 != pages.end()) {
        std::iter_swap(found, found + 1);
      } else {
        return false;
      }
      MarkModified();
      return true;
    }
    return false;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::AddPrintJob(const CString& strTemplatePath, const VXPrintEngine::SFileSource* settings) {
  m_bCanUndo = false;
  return RK_PRINT_TASK_RUN(u"AddPrintJob", [&] {
    Begin(eKindPrintJob, u"VXR_TASKMAN_PRINT_ADD_PRINT_JOB");
    if (!settings || strTemplatePath.IsEmpty() || !VXFileSystem::FileExistsStatic(strTemplatePath)) return false;
    const CRKBusyScope busy = Busy();
    VXPrintTemplateManager templates;
    auto document = std::make_shared<VXPrintTemplateDocument>();
    COrvidaApp* app = PrintTaskApp();
    VXPrintTemplateLoader loader(app ? app->GetLog() : Log());
    if (!loader.LoadTemplate(strTemplatePath, document)) return false;
    VXPrintQueue* queue = app ? app->GetPrintQueue() : nullptr;
    if (!queue) {
      if (CTZLLogfile* log = Log())
        log->AddError(u"CRKTaskPrint::AddPrintJob: the program has no print queue", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    return queue->Print(nullptr, document, *settings);
  });
}

// ---- containers

bool CRKTaskPrint::InnerAddContainer(ContainerPtr& out, int type, const PagePtr& page, const ContainerPtr& anchor) {
  out.reset();
  if (!page || !m_document || !PrintTaskIsShownType(type)) return false;
  ContainerPtr container = VXPrintTemplateContainer::MakeOfType(type, page);
  if (!container) return false;
  container->Data.Guid = PrintTaskNewGuid();
  if (container->Data.Name.IsEmpty()) container->Data.Name = m_document->MakeContainerName(*container);
  auto& d = container->Data;
  d.DisplayType = VXPrintTemplateContainer::eDisplayAbsolute;
  float width = 0.0f;
  float height = 0.0f;
  m_document->Props.GetPageSize(width, height);
  d.Rect.Width = width * 0.25f;
  d.Rect.Height = height * 0.25f;
  d.Rect.X = (width - d.Rect.Width) * 0.5f;
  d.Rect.Y = (height - d.Rect.Height) * 0.5f;
  auto& list = page->Containers;
  const auto found = anchor ? std::find(list.begin(), list.end(), anchor) : list.end();
  list.insert(found, container);
  out = container;
  return true;
}

bool CRKTaskPrint::AddContainer(ContainerPtr& out, int type, const PagePtr& page) {
  out.reset();
  m_bCanUndo = RK_PRINT_TASK_RUN(u"AddContainer", [&] {
    Begin(eKindAddContainer, u"VXR_TASKMAN_PRINT_ADD_CONTAINER");
    SaveState(page);
    if (!InnerAddContainer(out, type, page, nullptr)) return false;
    MarkModified();
    return true;
  });
  return m_bCanUndo;
}

CRKTaskPrint::SCellProposal CRKTaskPrint::ProposeContainerCell(const PagePtr& page, int column, int row) {
  SCellProposal proposal;
  if (!page) return proposal;
  const auto isGrid = [](const ContainerPtr& c) {
    return c && c->Data.DisplayType == VXPrintTemplateContainer::eDisplayGridCell;
  };
  if (column >= 0 && row >= 0) {
    proposal.Proposed = true;
    proposal.Row = row;
    proposal.Column = column;
    proposal.GridPlaced = std::any_of(page->Containers.begin(), page->Containers.end(), isGrid);
    return proposal;
  }
  const SPrintGrid grid = page->GetGrid();
  for (DWORD r = 0; r < grid.Rows && r < VXPrintTemplatePage::kMaxGridLines; ++r) {
    std::set<DWORD> columns;
    for (const auto& container : page->Containers) {
      if (!isGrid(container)) continue;
      proposal.GridPlaced = true;
      if (container->Data.GridRow == r) columns.insert(container->Data.GridCol);
    }
    if (!columns.empty() && columns.size() < grid.Columns) {
      proposal.Proposed = true;
      proposal.Row = static_cast<int>(r);
      proposal.Column = static_cast<int>(*columns.rbegin()) + 1;
      break;
    }
  }
  return proposal;
}

bool CRKTaskPrint::AddContainerWithDialog(ContainerList& out, const PagePtr&, CWnd*, int, int) {
  out.clear();
  m_bCanUndo = false;
  if (CTZLLogfile* log = Log())
    log->AddError(u"CRKTaskPrint::AddContainerWithDialog: the new-container dialog is not available", __LINE__,
                  RK_SOURCE_FILE);
  return false;
}

namespace {

// The height of a header or footer in the template's unit.
bool PrintTaskBandHeight(int unit, float& height) {
  switch (unit) {
    case ePrintUnitPixel: height = 30.0f; return true;
    case ePrintUnitCentimetre: height = 1.0f; return true;
    case ePrintUnitInch: height = 0.5f; return true;
    case ePrintUnitMillimetre: height = 10.0f; return true;
    default: return false;
  }
}

// Two by two bordered cells, each holding the default text with its number.
CString PrintTaskTextGridMarkup() {
  static const char16_t* const kLines[] = {
      u"<Grid>",
      u"<Grid.ColumnDefinitions>",
      u"\t<ColumnDefinition Width='Auto'/>",
      u"\t<ColumnDefinition Width='Auto'/>",
      u"</Grid.ColumnDefinitions>",
      u"<Grid.RowDefinitions>",
      u"\t<RowDefinition />",
      u"\t<RowDefinition />",
      u"</Grid.RowDefinitions>",
      u"",
      u"<Border Grid.Row='0' Grid.Column='0' BorderBrush='#000000' BorderThickness='1' Padding='5,2,5,2' Margin='0,0,10,0'>",
      u"<TextBlock FontSize='12pt'>{t1}</TextBlock>",
      u"</Border>",
      u"",
      u"<Border Grid.Row='0' Grid.Column='1' BorderBrush='#000000' BorderThickness='1' Padding='5,2,5,2' Margin='0,0,10,0'>",
      u"<TextBlock FontSize='12pt'>{t2}</TextBlock>",
      u"</Border>",
      u"",
      u"<Border Grid.Row='1' Grid.Column='0' BorderBrush='#000000' BorderThickness='1' Padding='5,2,5,2' Margin='0,0,10,0'>",
      u"<TextBlock FontSize='12pt'>{t3}</TextBlock>",
      u"</Border>",
      u"",
      u"<Border Grid.Row='1' Grid.Column='1' BorderBrush='#000000' BorderThickness='1' Padding='5,2,5,2' Margin='0,0,10,0'>",
      u"<TextBlock FontSize='12pt'>{t4}</TextBlock>",
      u"</Border>",
      u"</Grid>",
  };
  CString markup;
  for (const char16_t* line : kLines) {
    markup += line;
    markup += u"\r\n";
  }
  const CString text = CRKResManager::Instance()->GetString(u"VXR_TASKMAN_PRINT_ADD_CONTAINER_GRID_DEFAULT_TEXT");
  for (int n = 1; n <= 4; ++n) {
    CString cell = text;
    const std::u16string number(1, static_cast<char16_t>(u'0' + n));
    cell.Replace(u"{n}", number.c_str());
    const std::u16string placeholder = u"{t" + number + u"}";
    markup.Replace(placeholder.c_str(), cell.GetString());
  }
  return markup;
}

DWORD PrintTaskClamp(int value, DWORD low, DWORD high) {
  if (high < low) high = low;
  if (value < static_cast<int>(low)) return low;
  if (static_cast<DWORD>(value) > high) return high;
  return static_cast<DWORD>(value);
}

}  // namespace

bool CRKTaskPrint::AddChosenContainers(ContainerList& out, const PagePtr& page, const SContainerChoice& choice,
                                       bool gridPlaced) {
  out.clear();
  m_bCanUndo = RK_PRINT_TASK_RUN(u"AddChosenContainers", [&] {
    if (!page || !m_document) return false;
    static const int kTypes[] = {Base::eObjectContainerFile, Base::eObjectContainerGraphic,
                                 Base::eObjectContainerText, Base::eObjectContainerRect, Base::eObjectContainerQR};
    if (choice.Choice >= eChoiceFile && choice.Choice <= eChoiceQR) {
      ContainerPtr added;
      if (!AddContainer(added, kTypes[choice.Choice], page)) return false;
      if (choice.Choice == eChoiceRect) {
        added->Data.Fill.Type = SPrintFill::eSolid;
        added->Data.Fill.Color = u"rgba(0,0,255,1.0)";
      }
      auto& d = added->Data;
      if (gridPlaced) {
        const SPrintGrid grid = page->GetGrid();
        const DWORD rows = std::max<DWORD>(grid.Rows, 1);
        const DWORD columns = std::max<DWORD>(grid.Columns, 1);
        d.DisplayType = VXPrintTemplateContainer::eDisplayGridCell;
        d.GridRow = PrintTaskClamp(choice.Row, 0, rows - 1);
        d.GridCol = PrintTaskClamp(choice.Column, 0, columns - 1);
        d.GridRowSpan = PrintTaskClamp(choice.RowSpan, 1, rows - d.GridRow);
        d.GridColSpan = PrintTaskClamp(choice.ColumnSpan, 1, columns - d.GridCol);
      } else {
        d.DisplayType = VXPrintTemplateContainer::eDisplayAbsolute;
      }
      out.push_back(added);
      return true;
    }
    if (choice.Choice != eChoiceHeaderFooter && choice.Choice != eChoiceTextGrid) return false;
    Begin(eKindAddContainer, u"VXR_TASKMAN_PRINT_ADD_CONTAINER");
    SaveState(page);
    if (choice.Choice == eChoiceTextGrid) {
      ContainerPtr grid;
      if (!InnerAddContainer(grid, Base::eObjectContainerText, page, nullptr)) return false;
      auto& text = static_cast<VXPrintTemplateContainerText&>(*grid).TextData;
      text.Flags |= VXPrintTemplateContainerText::eTextContentMarkup;
      text.Content = PrintTaskTextGridMarkup();
      out.push_back(grid);
    } else {
      float width = 0.0f;
      float height = 0.0f;
      m_document->Props.GetPageSize(width, height);
      const SPrintEdges& margins = page->Data.Margins;
      const struct {
        const char16_t* text;
        bool footer;
        DWORD align;
      } bands[] = {
          {u"VXR_TASKMAN_PRINT_ADD_CONTAINER_HEADER_TEXT", false,
           VXPrintTemplateContainer::eAlignRight | VXPrintTemplateContainer::eAlignTop},
          {u"VXR_TASKMAN_PRINT_ADD_CONTAINER_FOOTER_TEXT", true,
           VXPrintTemplateContainer::eAlignRight | VXPrintTemplateContainer::eAlignBottom},
      };
      for (const auto& band : bands) {
        ContainerPtr added;
        if (!InnerAddContainer(added, Base::eObjectContainerText, page, nullptr)) return false;
        auto& r = added->Data.Rect;
        PrintTaskBandHeight(m_document->Props.Unit, r.Height);
        r.X = margins.Left;
        r.Width = width - margins.Left - margins.Right;
        r.Y = band.footer ? height - margins.Bottom - r.Height : margins.Top;
        auto& text = static_cast<VXPrintTemplateContainerText&>(*added).TextData;
        text.Content = CRKResManager::Instance()->GetString(band.text);
        text.Align = band.align;
        out.push_back(added);
      }
    }
    // New containers are a change of the document like any other.
    MarkModified();
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::PutInPlaceOf(ContainerPtr& out, int type, const ContainerPtr& old) {
  const PagePtr page = old ? old->Page() : nullptr;
  SaveState(page);
  if (!page || !InnerAddContainer(out, type, page, old)) return false;
  if (!page->RemoveContainer(old)) {
    // The old one is not on its page: the new one would only be an extra.
    page->RemoveContainer(out);
    out.reset();
    return false;
  }
  return true;
}

bool CRKTaskPrint::ReplaceContainer(ContainerPtr& out, int type, const ContainerPtr& old) {
  out.reset();
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ReplaceContainer", [&] {
    Begin(eKindReplaceContainer, u"VXR_TASKMAN_PRINT_REPLACE_CONTAINER");
    if (!PutInPlaceOf(out, type, old)) return false;
    MarkModified();
    return true;
  });
  return m_bCanUndo;
}

void CRKTaskPrint::TakeOverConverted(const ContainerPtr& to, const ContainerPtr& from) {
  to->Data = from->Data;
  to->Data.Flags &= ~static_cast<DWORD>(VXPrintTemplateContainer::eFlagConsumesFile);
  const int toType = to->GetObjectType();
  const int fromType = from->GetObjectType();
  if (toType == Base::eObjectContainerGraphic && fromType == Base::eObjectContainerFile) {
    auto& graphic = static_cast<VXPrintTemplateContainerGraphic&>(*to);
    const auto& file = static_cast<const VXPrintTemplateContainerFile&>(*from);
    graphic.ImageData = file.ImageData;
    CRKURI location;
    if (file.FileId != 0 && m_pEngine && m_pEngine->GetFileURI(file.FileId, location) == 10001u)
      graphic.FileName = CString(location.WindowsPath().c_str());
  } else if (toType == Base::eObjectContainerFile) {
    to->Data.Flags |= VXPrintTemplateContainer::eFlagConsumesFile;
    if (fromType == Base::eObjectContainerGraphic)
      static_cast<VXPrintTemplateContainerFile&>(*to).ImageData =
          static_cast<const VXPrintTemplateContainerGraphic&>(*from).ImageData;
  }
  // Named afresh for its type, not counting the old name it took over.
  to->Data.Name.Empty();
  to->Data.Name = m_document->MakeContainerName(*to);
}

bool CRKTaskPrint::ConvertContainer(ContainerPtr& out, int type, const ContainerPtr& old) {
  out.reset();
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ConvertContainer", [&] {
    Begin(eKindConvertContainer, u"VXR_TASKMAN_PRINT_REMOVE_CONTAINER");
    if (!PutInPlaceOf(out, type, old)) return false;
    TakeOverConverted(out, old);
    MarkModified();
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::RemoveContainer(const ContainerList& containers) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"RemoveContainer", [&] {
    Begin(eKindRemoveContainer, u"VXR_TASKMAN_PRINT_REMOVE_CONTAINER");
    const bool recorded = SaveContainers(containers, true);
    for (const auto& container : containers)
      if (container)
        if (const PagePtr page = container->Page()) page->RemoveContainer(container);
    MarkModified();
    return recorded;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::ChangeZOrder(int mode, const ContainerList& containers) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ChangeZOrder", [&] {
    Begin(eKindZOrder, u"VXR_TASKMAN_PRINT_CHANGE_ZORDER");
    SaveContainers(containers, true);
    for (const auto& container : containers) {
      const PagePtr page = container ? container->Page() : nullptr;
      if (!page) continue;
      auto& list = page->Containers;
      const auto found = std::find(list.begin(), list.end(), container);
      if (found == list.end()) continue;
      if (mode == eZForward) {
        if (found + 1 != list.end()) std::iter_swap(found, found + 1);
      } else if (mode == eZBackward) {
        if (found != list.begin()) std::iter_swap(found, found - 1);
      } else if (mode == eZToTop) {
        std::rotate(found, found + 1, list.end());
      } else if (mode == eZToBottom) {
        std::rotate(list.begin(), found, found + 1);
      }
      break;
    }
    MarkModified();
    std::set<VXPrintTemplatePage*> laidOut;
    for (const auto& container : containers)
      if (const PagePtr page = container ? container->Page() : nullptr)
        if (laidOut.insert(page.get()).second) PrintTaskLayOut(page);
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::ChangeZOrder(size_t index, const ContainerPtr& container) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ChangeZOrder", [&] {
    const PagePtr page = container ? container->Page() : nullptr;
    if (!page || page->Containers.size() < 2 || index >= page->Containers.size()) return false;
    Begin(eKindZOrder, u"VXR_TASKMAN_PRINT_CHANGE_ZORDER");
    // The page is recorded, not the container: a container put back in its
    // current place would not undo a move.
    SaveState(page);
    auto& list = page->Containers;
    const auto found = std::find(list.begin(), list.end(), container);
    if (found == list.end()) return false;
    list.erase(found);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), container);
    PrintTaskLayOut(page);
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::Unlink(const ContainerList& containers) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"Unlink", [&] {
    Begin(eKindZOrder, u"VXR_TASKMAN_PRINT_UNLINK");
    SaveContainers(containers, false);
    for (const auto& container : containers) {
      if (!container) continue;
      if (container->GetObjectType() == Base::eObjectContainerFile) {
        static_cast<VXPrintTemplateContainerFile&>(*container).FileId = 0;
      } else if (container->Data.LinkType == VXPrintTemplateContainer::eLinkOid) {
        container->Data.LinkType = VXPrintTemplateContainer::eLinkDefault;
        container->Data.LinkOid = 0;
      }
    }
    MarkModified();
    return true;
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::ReadClipboardBlock(CRKFile& block) {
  COrvidaApp* app = PrintTaskApp();
  VXClipboardManager* clipboard = app ? app->GetClipboardManager() : nullptr;
  DWORD header = 0;
  return clipboard && clipboard->GetClipboardData(VXClipboardManager::eFormatPrintTemplates, block, header);
}

DWORD CRKTaskPrint::ReadBlockCount(CRKFile& block) {
  // A count the bytes left cannot hold ends the paste here (an exception
  // the operation logs), before anything is read for it.
  const DWORD count = block.ReadCount(kMinContainerRecordBytes);
  if (count == 0)
    if (CTZLLogfile* log = Log())
      log->AddError(u"CRKTaskPrint: the pasted block holds no container", __LINE__, RK_SOURCE_FILE);
  return count;
}

bool CRKTaskPrint::ClipboardPasteContainer(const PagePtr& page, ContainerList& out, bool& sameSource, bool append) {
  out.clear();
  sameSource = true;
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ClipboardPasteContainer", [&] {
    if (!PrintTaskClipboardHolds()) return false;
    Begin(eKindAddContainer, u"VXR_TASKMAN_PRINT_ADD_CONTAINER");
    SaveState(page);
    CRKMemFile block(false, 4096, 4096);
    if (!ReadClipboardBlock(block)) return false;
    return PasteContainers(block, page, out, sameSource, append);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::PasteContainers(CRKFile& block, const PagePtr& page, ContainerList& out, bool& sameSource,
                                   bool append) {
  out.clear();
  sameSource = true;
  if (!page || !m_document) return false;
  ContainerList pasted;
  bool whole = false;
  // Whatever ends the reading early, the page keeps none of the block.
  auto takeBack = plat::MakeScopeExit([&] {
    if (whole) return;
    for (const auto& container : pasted) page->RemoveContainer(container);
  });
  const DWORD count = ReadBlockCount(block);
  if (count == 0) return false;
  for (DWORD i = 0; i < count; ++i) {
    ContainerPtr container;
    if (!VXPrintTemplateContainer::Create(page, append, block, container)) {
      if (CTZLLogfile* log = Log())
        log->AddError(u"CRKTaskPrint: the pasted block does not hold the containers it announces; nothing pasted",
                      __LINE__, RK_SOURCE_FILE);
      return false;
    }
    pasted.push_back(container);
  }
  const CString copySuffix = CRKResManager::Instance()->GetString(u"VXR_TASKMAN_PRINT_ADD_CONTAINER_NAME_COPY");
  for (const auto& container : pasted) {
    if (container->Data.SourcePageGuid != page->Data.Guid) sameSource = false;
    container->Data.Guid = PrintTaskNewGuid();
    if (container->Data.Name.IsEmpty())
      container->Data.Name = m_document->MakeContainerName(*container);
    else
      container->Data.Name += copySuffix;
  }
  if (!append && pasted.size() >= 2) {
    for (const auto& container : pasted) page->RemoveContainer(container);
    for (auto it = pasted.rbegin(); it != pasted.rend(); ++it) page->AddContainer(*it, false);
  }
  whole = true;
  MarkModified();
  out = pasted;
  return true;
}

bool CRKTaskPrint::ClipboardPasteAttr(const ContainerList& targets, DWORD flags) {
  m_bCanUndo = RK_PRINT_TASK_RUN(u"ClipboardPasteAttr", [&] {
    if (!PrintTaskClipboardHolds()) return false;
    Begin(eKindContainerProperties, u"VXR_TASKMAN_PRINT_PASTE_ATTR");
    SaveContainers(targets, false);
    CRKMemFile block(false, 4096, 4096);
    if (!ReadClipboardBlock(block)) return false;
    return PasteAttributes(block, targets, flags);
  });
  return m_bCanUndo;
}

bool CRKTaskPrint::PasteAttributes(CRKFile& block, const ContainerList& targets, DWORD flags) {
  if (targets.empty() || !targets.front()) return false;
  const PagePtr firstPage = targets.front()->Page();
  if (!firstPage) return false;
  const DWORD count = ReadBlockCount(block);
  if (count == 0) return false;
  // The source is read onto a page of its own, of the first target's
  // document (a file container reads its file only inside its database),
  // which no list of the document holds: no live page ever holds it, and it
  // goes with that page on every way out.
  auto scratch = std::make_shared<VXPrintTemplatePage>(firstPage->Document());
  scratch->Data = firstPage->Data;
  ContainerPtr source;
  if (!VXPrintTemplateContainer::Create(scratch, false, block, source)) {
    if (CTZLLogfile* log = Log())
      log->AddError(u"CRKTaskPrint: the pasted block does not hold its first container; nothing pasted", __LINE__,
                    RK_SOURCE_FILE);
    return false;
  }
  for (const auto& target : targets)
    if (target) PrintTaskCopyAttributes(*source, *target, flags);
  MarkModified();
  return true;
}

// ---- undo

void CRKTaskPrint::RestorePages() {
  m_strUndonePageIds.Empty();
  for (const auto& copy : m_pageCopies) {
    PrintTaskAppendId(m_strUndonePageIds, copy->Data.Guid);
    const PagePtr live = m_document->FindPageByGuid(copy->Data.Guid);
    if (!live) continue;
    *live = *copy;
    PrintTaskLayOut(live);
  }
  m_pageCopies.clear();
}

void CRKTaskPrint::RestoreContainers() {
  m_strUndoneContainerIds.Empty();
  std::vector<PagePtr> touched;
  for (const auto& copy : m_containerCopies) {
    PrintTaskAppendId(m_strUndoneContainerIds, copy->Data.Guid);
    const PagePtr page = copy->Page();
    size_t position = 0;
    if (!page || !page->FindContainerByGuid(copy->Data.Guid, position)) continue;
    auto fresh = std::static_pointer_cast<VXPrintTemplateContainer>(copy->Clone());
    fresh->SetPage(page);
    page->Containers[position] = fresh;
    if (std::find(touched.begin(), touched.end(), page) == touched.end()) touched.push_back(page);
  }
  for (const auto& page : touched) PrintTaskLayOut(page);
  m_containerCopies.clear();
}

bool CRKTaskPrint::Undo() {
  return RK_PRINT_TASK_RUN(u"Undo", [&] {
    if (!m_document) return false;
    switch (m_nKind) {
      case eKindTemplateProperties:
      case eKindAddPage:
      case eKindCopyPage:
      case eKindRemovePage:
      case eKindMovePage:
        if (m_documentCopy) {
          *m_document = *m_documentCopy;
          m_documentCopy.reset();
        }
        break;
      case eKindRemoveContainer:
        if (m_documentCopy) {
          *m_document = *m_documentCopy;
          m_documentCopy.reset();
        } else {
          RestorePages();
        }
        break;
      case eKindPageProperties:
      case eKindAddContainer:
      case eKindReplaceContainer:
      case eKindConvertContainer:
      case 13:
        RestorePages();
        break;
      case eKindContainerProperties:
      case eKindContainerOverlay:
        RestoreContainers();
        break;
      case eKindZOrder:
        // The z-order changes record their pages (the order is the page's);
        // Unlink records its containers.
        if (!m_pageCopies.empty()) RestorePages();
        else RestoreContainers();
        break;
      default: break;
    }
    m_document->Modified = m_nSavedModified;
    return true;
  });
}
