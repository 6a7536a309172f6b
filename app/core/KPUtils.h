// KPUtils: the application's class of class methods, made of its concerns so that each keeps its
// own header and sources: the start-up routine (KPUtilsStartup), the log-file rotations and time
// text (KPUtilsLogs), pictures and screens (KPUtilsImages), permissions and system services
// (KPUtilsSystem), and the small text helpers (KPUtilsToolbox, with PlistUtils). Callers name
// every method as KPUtils's own (KPUtils::judgeString); the concerns' headers give each contract.
// It has no instances and no state.
#pragma once

#include "app/core/KPUtilsImages.h"
#include "app/core/KPUtilsLogs.h"
#include "app/core/KPUtilsStartup.h"
#include "app/core/KPUtilsSystem.h"
#include "app/core/KPUtilsToolbox.h"

class KPUtils : public KPUtilsStartup,
                public KPUtilsLogs,
                public KPUtilsImages,
                public KPUtilsSystem,
                public KPUtilsToolbox {
public:
    KPUtils() = delete;
};
