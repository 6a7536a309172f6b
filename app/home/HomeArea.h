// The home window's registration: what the home area adds to the process's registries before
// the first window is made (the storyboard scene "HomeWC" of "Main" and the registry's
// homeWindow factory). The program calls it once, after registerVideoArea(); test fixtures call
// it too. Main thread.
#pragma once

void registerHomeArea();
