#include "Vec4.h"
