// The main loop's observers (model/observer.h), for the programs that include them from here.
#pragma once

#include "model/observer.h"
