// Tensel: the math library. Games include this header.
#pragma once

#include "TenselExport.h"
#include "Trig.h"
#include "Util.h"
