// What a backend includes of the program beneath it, besides platform/ and app/program.h: the
// strip host with the views it shows, and the menu's settings that a link and a script type.
#pragma once

#include "host/strip_host.h"
#include "interaction/settings.h"
#include "views/plane.h"
#include "views/time_series.h"
