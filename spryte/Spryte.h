// Spryte: the engine library. Games include this header.
#pragma once

#include "Tensel.h"
#include "SpryteExport.h"
#include "aocGame.h"
#include "docGame.h"
