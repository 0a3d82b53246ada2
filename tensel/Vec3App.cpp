#include "Vec3App.h"
