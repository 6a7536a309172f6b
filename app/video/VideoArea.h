// The in-call view's registration: what the video area adds to the process's registries before
// the first window is made (the in-call view's storyboard scene and the tile's nib). The
// program calls each area's registration once, in the areas' order, before the first window;
// test fixtures call the ones they need. Main thread.
#pragma once

void registerVideoArea();
