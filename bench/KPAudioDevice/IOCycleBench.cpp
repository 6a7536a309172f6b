// One IO cycle of the loaded plug-in (a write of 512 stereo frames into its ring and a read of
// 512 frames back) against plain memcpys moving the same frames the same way, in one run. Goal:
// the cycle within 3x of the copies. The program counts every malloc while the timed loops run
// (it replaces malloc for the whole process, the plug-in included); a cycle that allocates
// fails its benchmark.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "platform/coreaudio/PlugInHost.h"

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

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

namespace {

constexpr UInt32 kFrames = 512;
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

// The allocation counter must see allocations made inside shared libraries too.
bool counterSeesLibraryAllocations() {
    AllocationWatch watch;
    CFStringRef text = CFStringCreateWithCString(nullptr, "probe", kCFStringEncodingUTF8);
    long seen = s_allocations.load();
    s_counting = false;
    CFRelease(text);
    return seen > 0;
}

std::vector<Float32> sine() {
    std::vector<Float32> samples(kFrames * 2);
    for (UInt32 i = 0; i < kFrames * 2; ++i)
        samples[i] = Float32(i % 97) / 97.0f;
    return samples;
}

void IOCycle(benchmark::State& state) {
    auto loaded = pf::coreaudio::PlugInHost::load(KPAUDIODEVICE_MODULE);
    if (!loaded.ok()) {
        state.SkipWithError(loaded.error().message.c_str());
        return;
    }
    if (!counterSeesLibraryAllocations()) {
        state.SkipWithError("the allocation counter does not see the libraries' mallocs");
        return;
    }
    auto host = std::move(loaded).value();
    const auto& table = host->driverInterface();
    AudioServerPlugInDriverRef driver = host->driver();
    if (host->startIO() != 0) {
        state.SkipWithError("StartIO failed");
        return;
    }
    const std::vector<Float32> source = sine();
    std::vector<Float32> mix(kFrames * 2);
    std::vector<Float32> input(kFrames * 2);
    AudioServerPlugInIOCycleInfo cycle{};
    Float64 time = 0;
    auto runCycle = [&] {
        std::memcpy(mix.data(), source.data(), kFrames * 2 * sizeof(Float32)); // the server's mix buffer
        cycle.mOutputTime.mSampleTime = time;
        cycle.mInputTime.mSampleTime = time - kFrames; // what the previous cycle wrote
        table.DoIOOperation(driver, 3, 7, 0, kAudioServerPlugInIOOperationWriteMix, kFrames, &cycle,
                            mix.data(), nullptr);
        table.DoIOOperation(driver, 3, 4, 0, kAudioServerPlugInIOOperationReadInput, kFrames, &cycle,
                            input.data(), nullptr);
        time += kFrames; // walks round the ring, wrapping every 128 cycles
    };
    runCycle(); // so every timed read finds a previous write

    AllocationWatch watch;
    for (auto _ : state) {
        runCycle();
        benchmark::DoNotOptimize(input.data());
        benchmark::ClobberMemory();
    }
    watch.finish(state);
    if (input != source) state.SkipWithError("the loopback did not return the frames written");
    host->stopIO();
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * 2 * sizeof(Float32));
}

// The same data movement without the device: the mix buffer filled, then copied into a ring and
// back out of it at the same positions.
void MemcpySameFrames(benchmark::State& state) {
    std::vector<Float32> ring(kRingFrames * 2);
    const std::vector<Float32> source = sine();
    std::vector<Float32> mix(kFrames * 2);
    std::vector<Float32> input(kFrames * 2);
    std::size_t offset = 0;
    AllocationWatch watch;
    for (auto _ : state) {
        std::memcpy(mix.data(), source.data(), kFrames * 2 * sizeof(Float32));
        std::memcpy(ring.data() + offset * 2, mix.data(), kFrames * 2 * sizeof(Float32));
        std::memcpy(input.data(), ring.data() + offset * 2, kFrames * 2 * sizeof(Float32));
        benchmark::DoNotOptimize(input.data());
        benchmark::ClobberMemory();
        offset = (offset + kFrames) % kRingFrames;
    }
    watch.finish(state);
    state.SetBytesProcessed(state.iterations() * 2 * kFrames * 2 * sizeof(Float32));
}

} // namespace

BENCHMARK(IOCycle);
BENCHMARK(MemcpySameFrames);

BENCHMARK_MAIN();
