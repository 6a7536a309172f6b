// Out-of-line destructors: they anchor the delegates' vtables and type information in the
// library, so every user sees one definition.
#include "platform/kpsdk/KPEngineDelegate.h"

KPCommonDelegate::~KPCommonDelegate() = default;
KPEngineDelegate::~KPEngineDelegate() = default;
