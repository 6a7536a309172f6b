// The call windows' registration.
#include "app/call/CallArea.h"

#include "app/call/CameraDevicesView.h"
#include "app/call/DevicesButtonView.h"
#include "app/call/DevicesCell.h"
#include "app/call/DevicesView.h"

void registerCallArea() {
    // The in-call device pickers and their rows.
    DevicesCell::registerNib();
    DevicesButtonView::registerNib();
    DevicesView::registerNib();
    CameraDevicesView::registerNib();
}
