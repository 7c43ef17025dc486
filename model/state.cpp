#include "model/state.h"

ProgramState state;
