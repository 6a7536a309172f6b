// One IO cycle of the loaded plug-in (a write of stereo frames into its ring and a read back)
// against plain memcpys moving the same frames the same way, in one run, for 512 frames and for
// 480 (which does not divide the ring, so the ring's end is crossed mid-cycle). A third pair
// times the silent cycle: a write, then a muted read that wipes what was written, against the
// copy and a memset of the same frames. Goal: each within 3x of its yardstick. The program counts
// every allocation while the timed loops run (it replaces malloc and the aligned allocators for
// the whole process, the plug-in included); a cycle that allocates fails its benchmark, and any
// failure makes the program exit non-zero.
#include "bench/BenchReport.h"

#include <atomic>
#include <cerrno>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/coreaudio/AudioProperties.h"
#include "platform/coreaudio/PlugInHost.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);
extern "C" void* __libc_memalign(std::size_t alignment, std::size_t size);
extern "C" void* __libc_valloc(std::size_t size);
extern "C" void* __libc_pvalloc(std::size_t size);

namespace {

std::atomic<bool> s_counting{false};
std::atomic<long> s_allocations{0};

void noteAllocation() {
    if (s_counting.load(std::memory_order_relaxed)) s_allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" void* malloc(std::size_t size) {
    noteAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    noteAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) {
    noteAllocation();
    return __libc_realloc(pointer, size);
}

// The aligned paths (also behind the aligned operator new), so no allocation goes unseen.
extern "C" void* memalign(std::size_t alignment, std::size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    noteAllocation();
    return __libc_memalign(alignment, size);
}

extern "C" int posix_memalign(void** pointer, std::size_t alignment, std::size_t size) {
    noteAllocation();
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
    void* memory = __libc_memalign(alignment, size);
    if (!memory) return ENOMEM;
    *pointer = memory;
    return 0;
}

extern "C" void* valloc(std::size_t size) {
    noteAllocation();
    return __libc_valloc(size);
}

extern "C" void* pvalloc(std::size_t size) {
    noteAllocation();
    return __libc_pvalloc(size);
}

namespace {

constexpr UInt32 kRingFrames = 65536;

// Counts allocations made between construction and finish(); reports them as a counter and
// fails the benchmark when there were any.
class AllocationWatch {
public:
    AllocationWatch() {
        s_allocations = 0;
        s_counting = true;
    }
    void finish(benchmark::State& state) {
        s_counting = false;
        state.counters["allocations"] = double(s_allocations.load());
        if (s_allocations.load() != 0) state.SkipWithError("the IO path allocated memory");
    }
};

// The allocation counter must see allocations made inside shared libraries too, and the
// aligned ones.
bool counterSeesLibraryAllocations() {
    AllocationWatch watch;
    CFStringRef text = CFStringCreateWithCString(nullptr, "probe", kCFStringEncodingUTF8);
    long plain = s_allocations.load();
    auto* aligned = new (std::align_val_t(64)) double[4];
    long withAligned = s_allocations.load();
    s_counting = false;
    ::operator delete[](aligned, std::align_val_t(64));
    CFRelease(text);
    return plain > 0 && withAligned > plain;
}

std::vector<Float32> sine(UInt32 frames) {
    std::vector<Float32> samples(frames * 2);
    for (UInt32 i = 0; i < frames * 2; ++i)
        samples[i] = Float32(i % 97) / 97.0f;
    return samples;
}

enum class Input { loopback, muted };

// IO cycles of `frames` frames through the loaded plug-in: the mix written at the output time,
// then the input read one cycle behind (loopback) or while muted (silent, wiping the writes).
void runDeviceCycles(benchmark::State& state, Input input) {
    const auto frames = UInt32(state.range(0));
    auto loaded = pf::coreaudio::PlugInHost::load(KPAUDIODEVICE_MODULE);
    if (!loaded.ok()) return state.SkipWithError(loaded.error().message.c_str());
    if (!counterSeesLibraryAllocations())
        return state.SkipWithError("the allocation counter does not see every allocation");
    auto host = std::move(loaded).value();
    const auto& table = host->driverInterface();
    AudioServerPlugInDriverRef driver = host->driver();
    if (host->startIO() != 0) return state.SkipWithError("StartIO failed");
    auto setMuted = [&](bool muted) {
        // The output mute control; either mute silences the input.
        return host->setPropertyValue(9, pf::coreaudio::propertyAddress(kAudioBooleanControlPropertyValue),
                                      UInt32(muted));
    };
    if (input == Input::muted && setMuted(true) != 0) return state.SkipWithError("mute failed");
    const std::vector<Float32> source = sine(frames);
    std::vector<Float32> mix(frames * 2);
    std::vector<Float32> read(frames * 2);
    AudioServerPlugInIOCycleInfo cycle{};
    Float64 time = 0;
    auto runCycle = [&] {
        std::memcpy(mix.data(), source.data(), frames * 2 * sizeof(Float32)); // the server's mix buffer
        cycle.mOutputTime.mSampleTime = time;
        cycle.mInputTime.mSampleTime = time - frames; // what the previous cycle wrote
        table.DoIOOperation(driver, 3, 7, 0, kAudioServerPlugInIOOperationWriteMix, frames, &cycle, mix.data(),
                            nullptr);
        table.DoIOOperation(driver, 3, 4, 0, kAudioServerPlugInIOOperationReadInput, frames, &cycle,
                            read.data(), nullptr);
        time += frames; // walks round the ring, crossing its end mid-cycle when frames does not divide it
    };
    runCycle(); // so every timed read finds a previous write

    AllocationWatch watch;
    for (auto _ : state) {
        runCycle();
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    watch.finish(state);
    const std::vector<Float32> expected = input == Input::muted ? std::vector<Float32>(frames * 2) : source;
    if (read != expected) state.SkipWithError("the input did not return what it should");
    if (input == Input::muted) setMuted(false);
    host->stopIO();
    state.SetBytesProcessed(state.iterations() * 2 * frames * 2 * sizeof(Float32));
}

void IOCycle(benchmark::State& state) {
    runDeviceCycles(state, Input::loopback);
}

void SilentIOCycle(benchmark::State& state) {
    runDeviceCycles(state, Input::muted);
}

// The same data movement without the device: the mix buffer filled, then copied into a ring and
// back out of it at the same positions (muted: the input zeroed, and the written frames too).
void runCopies(benchmark::State& state, Input input) {
    const auto frames = std::size_t(state.range(0));
    std::vector<Float32> ring(kRingFrames * 2);
    const std::vector<Float32> source = sine(UInt32(frames));
    std::vector<Float32> mix(frames * 2);
    std::vector<Float32> read(frames * 2);
    std::size_t offset = 0;
    auto toRing = [&](std::size_t at, const Float32* from, std::size_t count) {
        std::size_t first = std::min(count, kRingFrames - at);
        std::memcpy(ring.data() + at * 2, from, first * 2 * sizeof(Float32));
        std::memcpy(ring.data(), from + first * 2, (count - first) * 2 * sizeof(Float32));
    };
    auto fromRing = [&](std::size_t at, Float32* to, std::size_t count) {
        std::size_t first = std::min(count, kRingFrames - at);
        std::memcpy(to, ring.data() + at * 2, first * 2 * sizeof(Float32));
        std::memcpy(to + first * 2, ring.data(), (count - first) * 2 * sizeof(Float32));
    };
    AllocationWatch watch;
    for (auto _ : state) {
        std::memcpy(mix.data(), source.data(), frames * 2 * sizeof(Float32));
        toRing(offset, mix.data(), frames);
        if (input == Input::loopback) {
            fromRing(offset, read.data(), frames);
        } else {
            std::memset(read.data(), 0, frames * 2 * sizeof(Float32));
            std::size_t first = std::min(frames, kRingFrames - offset);
            std::memset(ring.data() + offset * 2, 0, first * 2 * sizeof(Float32));
            std::memset(ring.data(), 0, (frames - first) * 2 * sizeof(Float32));
        }
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
        offset = (offset + frames) % kRingFrames;
    }
    watch.finish(state);
    state.SetBytesProcessed(state.iterations() * 2 * std::int64_t(frames) * 2 * sizeof(Float32));
}

void MemcpySameFrames(benchmark::State& state) {
    runCopies(state, Input::loopback);
}

void MemcpyAndClearSameFrames(benchmark::State& state) {
    runCopies(state, Input::muted);
}

void frameCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(512)->Arg(480);
}

BENCHMARK(IOCycle)->Apply(frameCounts);
BENCHMARK(MemcpySameFrames)->Apply(frameCounts);
BENCHMARK(SilentIOCycle)->Apply(frameCounts);
BENCHMARK(MemcpyAndClearSameFrames)->Apply(frameCounts);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    bench::BenchReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    std::printf("\nKPAudioDevice IO cycle against plain copies of the same frames (ns per cycle)\n");
    for (const char* frames : {"512", "480"}) {
        const std::string arg = std::string("/") + frames;
        report.ratio(std::string("loopback cycle, ") + frames + " frames", report.nanoseconds("IOCycle" + arg),
                     report.nanoseconds("MemcpySameFrames" + arg), 3.0, bench::Better::lower, "ns");
        report.ratio(std::string("silent cycle (muted read wipes), ") + frames + " frames",
                     report.nanoseconds("SilentIOCycle" + arg),
                     report.nanoseconds("MemcpyAndClearSameFrames" + arg), 3.0, bench::Better::lower, "ns");
    }
    benchmark::Shutdown();
    return report.failed() ? 1 : 0;
}
