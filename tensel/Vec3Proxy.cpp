#include "Vec3Proxy.h"
