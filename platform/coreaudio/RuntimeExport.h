// Export marker of the process-wide platform runtime (Core Foundation objects, the global
// dispatch queue and the host clock). The runtime is one shared library, loaded once per process
// like the platform's own libraries, so a host and the plug-ins it loads share its objects,
// queue and clock. Everything else in the library stays hidden.
#pragma once

#define PF_CA_EXPORT __attribute__((visibility("default")))
