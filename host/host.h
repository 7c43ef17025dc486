// What a backend includes of the program beneath it, besides platform/ and app/program.h: the
// strip host, the frame it composes and the rule that scales it, the poll and its pace, and the
// menu's settings that a link and a script type.
#pragma once

// The background jobs (the true cycle and the like) a backend may run off its main thread.
#include "host/frame.h"
#include "host/link.h"
#include "host/poll.h"
#include "host/strip_host.h"
#include "interaction/settings.h"
#include "model/jobs.h"
