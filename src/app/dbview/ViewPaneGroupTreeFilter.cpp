// CViewPaneGroupTreeFilter: the category form in the filter sub-pane (see
// ViewPaneGroupTreeFilter.h).
#include "src/app/dbview/ViewPaneGroupTreeFilter.h"

#include "src/app/dbview/FVGroupFilter.h"

std::unique_ptr<CFVFolderFilter> CViewPaneGroupTreeFilter::MakeForm() { return std::make_unique<CFVGroupFilter>(this); }
