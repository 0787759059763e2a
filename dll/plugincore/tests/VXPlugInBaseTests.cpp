#include "plugincore/VXPlugInBase.h"

#include <gtest/gtest.h>
