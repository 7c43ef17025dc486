// The parameter menu over the plot.
#pragma once

void EditParameters();
