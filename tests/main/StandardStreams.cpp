// Puts standard output and error back around gtest's result printer.
#include "tests/main/StandardStreams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace qvtest {
namespace {

// The descriptors the program started with, kept open for the whole run.
class StreamsKept {
public:
    StreamsKept() : m_out(::dup(STDOUT_FILENO)), m_err(::dup(STDERR_FILENO)) {}

    void restore() const {
        std::fflush(stdout); // what the test wrote stays where it was meant to go
        std::fflush(stderr);
        if (m_out >= 0) ::dup2(m_out, STDOUT_FILENO);
        if (m_err >= 0) ::dup2(m_err, STDERR_FILENO);
    }

private:
    int m_out;
    int m_err;
};

// Listeners hear the start of a test and its failures in the order they were added, and the end
// of a test in reverse order: one before the printer restores ahead of a printed failure, one
// after it ahead of the printed result.
class RestoreOnFailure : public testing::EmptyTestEventListener {
public:
    explicit RestoreOnFailure(const StreamsKept& kept) : m_kept(kept) {}
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (result.failed()) m_kept.restore();
    }

private:
    const StreamsKept& m_kept;
};

class RestoreAtTestEnd : public testing::EmptyTestEventListener {
public:
    explicit RestoreAtTestEnd(const StreamsKept& kept) : m_kept(kept) {}
    void OnTestEnd(const testing::TestInfo&) override { m_kept.restore(); }

private:
    const StreamsKept& m_kept;
};

} // namespace

void keepStandardStreams() {
    static const StreamsKept kept; // the listeners use it until the program ends
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new RestoreOnFailure(kept));
    if (printer) listeners.Append(printer);
    listeners.Append(new RestoreAtTestEnd(kept));
}

} // namespace qvtest
