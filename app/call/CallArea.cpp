// The call windows' registration.
#include "app/call/CallArea.h"

void registerCallArea() {}
