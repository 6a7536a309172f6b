// The one export macro of the messaging library. The library is built with hidden visibility;
// only declarations marked HSSDK_EXPORT are visible to the application that links it.
#pragma once

#if defined(HSSDK_BUILDING)
#define HSSDK_EXPORT __attribute__((visibility("default")))
#else
#define HSSDK_EXPORT
#endif
