#include "Vec4Proxy.h"
