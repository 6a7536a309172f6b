// The live console as a person at a terminal meets it: the console runs on the main thread on the
// real clock while a typist thread types a line every so often, and every answer is timed from
// the moment its line was typed to the prompt that follows it. Typing ends, with "quit", once
// `done` holds on the main thread (asked every 50 ms) or at the ceiling. Shared by the tests and
// the benchmarks that measure how the console answers while the application is busy.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Timer.h"
#include "platform/ui/Console.h"

namespace pftest {

class TypedConsole {
public:
    using Clock = std::chrono::steady_clock;

    struct Run {
        std::vector<double> answersMs; // one per line typed before "quit", in order
        std::size_t typed = 0;         // lines typed before "quit"
        bool done = false;             // `done` held before the ceiling
        int status = -1;               // the console's
        std::string transcript;

        double longestMs() const {
            return answersMs.empty() ? 0 : *std::max_element(answersMs.begin(), answersMs.end());
        }
        double medianMs() const {
            if (answersMs.empty()) return 0;
            std::vector<double> sorted = answersMs;
            std::sort(sorted.begin(), sorted.end());
            return sorted[sorted.size() / 2];
        }
        bool allAnswered() const { return answersMs.size() == typed; }
    };

    // Runs the console until `done` holds (or `ceiling` passes), `line` typed every `period`.
    static Run run(const std::string& line, std::chrono::milliseconds period, const std::function<bool()>& done,
                   std::chrono::milliseconds ceiling) {
        return run([line](std::size_t) { return line; }, period, done, ceiling);
    }
    // The same with the lines `lineAt` gives, by their number from 0 (a command among them).
    static Run run(const std::function<std::string(std::size_t)>& lineAt, std::chrono::milliseconds period,
                   const std::function<bool()>& done, std::chrono::milliseconds ceiling) {
        TypedInput input;
        PromptTimes output;
        std::istream in(&input);
        std::ostream out(&output);
        pf::ui::Console console(in, out, pf::ui::Console::Mode::interactive);

        std::atomic<bool> finished{false};
        auto watch = pf::Timer::scheduled(50, pf::Repeats::yes, [&](pf::Timer&) {
            if (done()) finished = true;
        });
        Run result;
        std::vector<Clock::time_point> typedAt;
        std::thread typist([&] {
            const auto until = Clock::now() + ceiling;
            while (!finished && Clock::now() < until) {
                const std::string line = lineAt(typedAt.size());
                typedAt.push_back(Clock::now());
                input.type(line);
                std::this_thread::sleep_for(period); // a person's pace, not a wait for an event
            }
            input.type("quit");
            input.close(); // the end of the input, as a closed terminal: the console's reader ends
        });
        result.status = console.run();
        typist.join();
        watch->invalidate();
        result.done = finished;
        result.typed = typedAt.size();
        result.transcript = output.text();
        // The first prompt is the console's greeting; each later one answers a line.
        const auto prompts = output.prompts();
        for (std::size_t i = 0; i < typedAt.size() && i + 1 < prompts.size(); ++i)
            result.answersMs.push_back(std::chrono::duration<double, std::milli>(prompts[i + 1] - typedAt[i]).count());
        return result;
    }

    // Lines typed from another thread; the console's reader waits for each.
    class TypedInput : public std::streambuf {
    public:
        void type(const std::string& line) {
            {
                std::lock_guard lock(m_mutex);
                m_pending += line + "\n";
            }
            m_typed.notify_all();
        }
        void close() {
            {
                std::lock_guard lock(m_mutex);
                m_closed = true;
            }
            m_typed.notify_all();
        }

    protected:
        int underflow() override {
            std::unique_lock lock(m_mutex);
            m_typed.wait(lock, [&] { return !m_pending.empty() || m_closed; });
            if (m_pending.empty()) return traits_type::eof();
            m_served.assign(m_pending.begin(), m_pending.end());
            m_pending.clear();
            setg(m_served.data(), m_served.data(), m_served.data() + m_served.size());
            return traits_type::to_int_type(m_served[0]);
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_typed;
        std::string m_pending;       // m_mutex
        bool m_closed = false;       // m_mutex
        std::vector<char> m_served; // the reader's alone
    };

    // What the console prints, with the time of each prompt (written as one "> ") that answers a
    // line: the live console also prompts after the changes it reports between lines, which it
    // begins with an empty line.
    class PromptTimes : public std::streambuf {
    public:
        std::string text() const {
            std::lock_guard lock(m_mutex);
            return m_text;
        }
        std::vector<Clock::time_point> prompts() const {
            std::lock_guard lock(m_mutex);
            return m_prompts;
        }

    protected:
        std::streamsize xsputn(const char* s, std::streamsize n) override {
            std::lock_guard lock(m_mutex);
            if (n == 2 && s[0] == '>' && s[1] == ' ') {
                const bool reported = m_text.size() > m_lastPromptEnd && m_text[m_lastPromptEnd] == '\n';
                if (!reported) m_prompts.push_back(Clock::now());
                m_text.append(s, 2);
                m_lastPromptEnd = m_text.size();
                return n;
            }
            m_text.append(s, static_cast<std::size_t>(n));
            return n;
        }
        int_type overflow(int_type c) override {
            if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
            const char one = traits_type::to_char_type(c);
            return xsputn(&one, 1) == 1 ? c : traits_type::eof();
        }

    private:
        mutable std::mutex m_mutex;
        std::string m_text;                    // m_mutex
        std::vector<Clock::time_point> m_prompts; // m_mutex
        std::size_t m_lastPromptEnd = 0;          // m_mutex: where the text after the last prompt begins
    };
};

} // namespace pftest
