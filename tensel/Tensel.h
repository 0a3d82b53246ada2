// Tensel: the math library. Games include this header.
#pragma once

#include "TenselExport.h"
#include "Trig.h"
#include "Util.h"

#include "Debug.h"
#include "Enum.h"
#include "Mat3.h"
#include "Mat4.h"
#include "Mat4Proxy.h"
#include "Quat.h"
#include "QuatApp.h"
#include "Rot.h"
#include "RotEnum.h"
#include "Scale.h"
#include "Simd.h"
#include "Trans.h"
#include "Vec3.h"
#include "Vec3App.h"
#include "Vec3Proxy.h"
#include "Vec4.h"
#include "Vec4Proxy.h"
