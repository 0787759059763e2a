#include "base/RKBase.h"

CRKBase::~CRKBase() = default;
