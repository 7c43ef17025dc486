// Picking a new start point with the mouse.
#pragma once

// Shows the cursor, waits for a left click alone and its release, and sets (X0, Y0) to the
// clicked pixel through the inverse screen mapping.
void PickStartPoint();
