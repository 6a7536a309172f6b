// The application core's registration: what the core adds to the process's registries before
// the first window is made (its storyboard scenes). The program calls each area's registration
// once, in the areas' order, before the first window; test fixtures call the ones they need.
// Calling it again changes nothing. Main thread.
#pragma once

void registerCoreArea();
