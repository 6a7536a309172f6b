// The common widgets' registration: what the widgets area adds to the process's registries
// before the first window is made (the bordered fields' clear-button maker and the nibs of its
// nib-backed views). The program calls each area's registration once, in the areas' order,
// before the first window; test fixtures call the ones they need. Calling it again changes
// nothing. Main thread.
#pragma once

void registerWidgetsArea();
