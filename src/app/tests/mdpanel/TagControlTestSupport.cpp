// The message map of the tag control tests' panel (see TagControlTestSupport.h).
#include "src/app/tests/mdpanel/TagControlTestSupport.h"

namespace tagcontroltest {

const UINT Panel::kControlMessage = CRKMBControl::ControlMessage();

BEGIN_MESSAGE_MAP(Panel, CRKControlPanel)
ON_WM_CREATE()
ON_WM_PAINT()
ON_REGISTERED_MESSAGE(Panel::kControlMessage, OnControlMessage)
ON_MESSAGE(Panel::kEndEdit, OnEndEdit)
END_MESSAGE_MAP()

}  // namespace tagcontroltest
