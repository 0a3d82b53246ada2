#include "Mat4Proxy.h"
