#include "Mat3.h"
