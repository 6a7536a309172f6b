// The login area's registration: what it adds to the process's registries before the first
// window is made (the nibs of the login pages, the console command that shows them). The
// program calls each area's registration once, in the areas' order, before the first window;
// test fixtures call the ones they need. Main thread.
#pragma once

void registerLoginArea();
