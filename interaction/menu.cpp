#include "interaction/menu.h"

void EditParameters() {}
