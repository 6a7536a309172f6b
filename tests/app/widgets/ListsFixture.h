// The application-with-windows fixture under its former name, for the in-call tests
// (tests/app/video) until they move to ApplicationWindowsFixture.h with their own fixture.
#pragma once

#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace liststest {

class ListsTest : public applicationtest::ApplicationWindowsTest {};
using applicationtest::device;
using applicationtest::DeviceLists;

} // namespace liststest
