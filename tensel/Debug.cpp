#include "Debug.h"
