// Keeps the test output on the program's own standard output and error.
#pragma once

namespace qvtest {

// Code under test may point standard output and error at a log file (a call start does), which
// would swallow the failures and results of that test and of every later test of the process.
// From this call on, both are put back before a failure is printed and after each test.
// Call after testing::InitGoogleTest.
void keepStandardStreams();

} // namespace qvtest
