// The call windows' registration: what the call area adds to the process's registries before
// the first window is made (window factories of the call windows, their nibs and storyboard
// scenes, console commands). The program calls each area's registration once, in the areas'
// order, before the first window; test fixtures call the ones they need. Main thread.
#pragma once

void registerCallArea();
