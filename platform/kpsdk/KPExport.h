// The one export macro of the kpsdk library: the library is built with hidden visibility, so
// only what carries KPSDK_EXPORT leaves it.
#pragma once

#define KPSDK_EXPORT __attribute__((visibility("default")))
