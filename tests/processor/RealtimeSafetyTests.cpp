// processBlock() must not allocate or free memory. This executable replaces
// the global allocation functions (every standard operator new and delete,
// and on glibc malloc and its relatives as well, which JUCE's HeapBlock uses)
// with versions that count calls made on a thread while that thread is armed.
// The audio thread arms itself only for the duration of processBlock().
// Under AddressSanitizer or ThreadSanitizer the allocator is the sanitizer's
// and must stay so: there the sanitizer's allocation hooks do the counting.

#include "PluginProcessor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
# include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
# define ORVIK_SANITIZER_ALLOCATOR 1
// Declared by the sanitizers' allocator_interface.h, which GCC does not ship.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onAllocation) (const volatile void*, std::size_t),
                                                          void (*onRelease) (const volatile void*));
#else
# define ORVIK_SANITIZER_ALLOCATOR 0
#endif

#if defined(__GLIBC__) && ! ORVIK_SANITIZER_ALLOCATOR
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}
#endif

namespace
{
// Plain thread-local flag, constant-initialised: reading it never allocates.
thread_local bool armed = false;
std::atomic<long long> allocations { 0 };
std::atomic<long long> releases { 0 };

inline void countAllocation() noexcept
{
    if (armed)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

inline void countRelease (const volatile void* p) noexcept
{
    if (armed && p != nullptr)
        releases.fetch_add (1, std::memory_order_relaxed);
}

#if ORVIK_SANITIZER_ALLOCATOR
void onSanitizerAllocation (const volatile void*, std::size_t) noexcept
{
    countAllocation();
}

void onSanitizerRelease (const volatile void* p) noexcept
{
    countRelease (p);
}

const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerAllocation, onSanitizerRelease);
} // namespace
#else

// Windows frees aligned blocks with a function of their own, and delete does
// not say which kind it gets: there every block is an aligned one.
void* rawAllocateAligned (std::size_t size, std::size_t alignment) noexcept
{
# if defined(__GLIBC__)
    return __libc_memalign (alignment, size == 0 ? 1 : size);
# elif defined(_WIN32)
    return _aligned_malloc (size == 0 ? 1 : size,
                            alignment < alignof (std::max_align_t) ? alignof (std::max_align_t) : alignment);
# else
    void* p = nullptr;
    return posix_memalign (&p, alignment < sizeof (void*) ? sizeof (void*) : alignment, size == 0 ? 1 : size) == 0
               ? p
               : nullptr;
# endif
}

void* rawAllocate (std::size_t size) noexcept
{
# if defined(__GLIBC__)
    return __libc_malloc (size == 0 ? 1 : size);
# elif defined(_WIN32)
    return rawAllocateAligned (size, alignof (std::max_align_t));
# else
    return std::malloc (size == 0 ? 1 : size);
# endif
}

void rawFree (void* p) noexcept
{
# if defined(__GLIBC__)
    __libc_free (p);
# elif defined(_WIN32)
    _aligned_free (p);
# else
    std::free (p);
# endif
}

void* allocateOrThrow (std::size_t size)
{
    countAllocation();
    if (void* p = rawAllocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* p = rawAllocateAligned (size, static_cast<std::size_t> (alignment)))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    countRelease (p);
    rawFree (p);
}
} // namespace

//==============================================================================
// The replaceable global allocation functions.
void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return rawAllocate (size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return rawAllocate (size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow (size, a);
}
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (a));
}
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    countAllocation();
    return rawAllocateAligned (size, static_cast<std::size_t> (a));
}

void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p);
}
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release (p);
}

# if defined(__GLIBC__)
// C allocation, counted the same way; everything else of glibc's allocator
// (posix_memalign, valloc, ...) stays glibc's own and is freed through free().
extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }
    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }
    void* realloc (void* p, std::size_t size)
    {
        countAllocation();
        return __libc_realloc (p, size);
    }
    void free (void* p)
    {
        countRelease (p);
        __libc_free (p);
    }
}
# endif
#endif // ORVIK_SANITIZER_ALLOCATOR

namespace
{

using tesk::Cable;
using tesk::ModDestination;
using tesk::ModSource;
using tesk::PluginProcessor;

struct Counts
{
    long long allocations;
    long long releases;
};

// Runs `f` armed on the calling thread and returns what it allocated and freed.
template <typename F>
Counts countDuring (F&& f)
{
    const auto a0 = allocations.load();
    const auto r0 = releases.load();
    armed = true;
    f();
    armed = false;
    return { allocations.load() - a0, releases.load() - r0 };
}

// The harness must see what it is meant to catch.
TEST (AllocationCounter, SeesAllocationsOnlyWhileArmed)
{
    const auto idle = countDuring ([] {});
    EXPECT_EQ (idle.allocations, 0);

    const auto vectorGrowth = countDuring (
        []
        {
            std::vector<int> v (1000);
            v.push_back (1);
        });
    EXPECT_GE (vectorGrowth.allocations, 1);
    EXPECT_GE (vectorGrowth.releases, 1);

    const auto text = countDuring ([] { const juce::String s = juce::String ("step") + juce::String (12345); });
    EXPECT_GE (text.allocations, 1);

    const auto aligned = countDuring (
        []
        {
            struct alignas (64) Wide
            {
                char bytes[64];
            };
            auto w = std::make_unique<Wide>();
            (void)w;
        });
    EXPECT_GE (aligned.allocations, 1);

#if defined(__GLIBC__)
    // juce::MidiMessage keeps a long system-exclusive message in C heap memory.
    std::vector<juce::uint8> sysex (100, 0x22);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    const auto message =
        countDuring ([&] { const juce::MidiMessage m (sysex.data(), static_cast<int> (sysex.size())); });
    EXPECT_GE (message.allocations, 1);
#endif

    std::vector<int> unarmed (1000);
    EXPECT_EQ (countDuring ([] {}).allocations, 0);
}

//==============================================================================
// A stand-in for an audio device: a thread of its own that processes one block
// whenever the test thread asks and arms itself only around processBlock().
class AudioThread
{
public:
    explicit AudioThread (PluginProcessor& p) : processor (p), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    // Blocks until the audio thread has processed the block.
    Counts process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        std::unique_lock<std::mutex> lock (mutex);
        pendingBuffer = &buffer;
        pendingMidi = &midi;
        wake.notify_all();
        done.wait (lock, [this] { return pendingBuffer == nullptr; });
        return last;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return quit || pendingBuffer != nullptr; });
            if (quit)
                return;

            last = countDuring ([this] { processor.processBlock (*pendingBuffer, *pendingMidi); });
            pendingBuffer = nullptr;
            pendingMidi = nullptr;
            done.notify_all();
        }
    }

    PluginProcessor& processor;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    juce::AudioBuffer<float>* pendingBuffer = nullptr;
    juce::MidiBuffer* pendingMidi = nullptr;
    Counts last { 0, 0 };
    bool quit = false;
    std::thread thread;
};

class HostTempo final : public juce::AudioPlayHead
{
public:
    std::atomic<double> bpm { 128.0 };
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm.load());
        info.setTimeInSamples (1234);
        info.setIsPlaying (true);
        return info;
    }
};

std::vector<juce::uint8> longSysEx (int length)
{
    std::vector<juce::uint8> b (static_cast<std::size_t> (length), 0x11);
    b.front() = 0xf0;
    b.back() = 0xf7;
    return b;
}

class RealtimeSafetyTest : public ::testing::TestWithParam<int>
{
};

TEST_P (RealtimeSafetyTest, ProcessBlockNeverAllocates)
{
    const int blockSize = GetParam();
    auto processor = std::make_unique<PluginProcessor>();
    processor->loadProgram (3);
    processor->prepareToPlay (48000.0, blockSize);

    HostTempo tempo;
    processor->setPlayHead (&tempo);

    // Everything the audio thread is handed is made up front, on this thread.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::AudioBuffer<float> bigBuffer (2, blockSize * 3 + 5);
    const auto sysex = longSysEx (300);
    auto* cutoff = processor->apvts.getParameter ("cutoff");
    auto* seqEnable = processor->apvts.getParameter ("seqEnable");
    auto* step5 = processor->apvts.getParameter ("step5");
    ASSERT_NE (cutoff, nullptr);

    AudioThread audio (*processor);
    long long allocated = 0;
    long long freed = 0;

    for (int block = 0; block < 60; ++block)
    {
        // Message-thread work between blocks: cable edits, parameters, tempo.
        if (block % 5 == 1)
        {
            std::vector<Cable> cables = processor->getCables();
            Cable c;
            c.source = block % 5;
            c.destination = static_cast<int32_t> (block % 7);
            c.depth = 0.4f;
            cables.push_back (c);
            if (cables.size() > 20)
                cables.erase (cables.begin());
            processor->setCables (cables);
        }
        cutoff->setValueNotifyingHost (static_cast<float> (block % 10) / 10.0f);
        seqEnable->setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
        step5->setValueNotifyingHost (static_cast<float> (block % 4) / 4.0f);
        tempo.bpm = block % 7 == 3 ? 0.0 : 90.0 + block;
        if (block == 30)
            processor->setPlayHead (nullptr);
        if (block == 40)
            processor->setPlayHead (&tempo);

        juce::MidiBuffer midi;
        const int last = blockSize - 1;
        midi.addEvent (
            juce::MidiMessage::noteOn (1 + block % 16, 36 + (block * 7) % 60, (juce::uint8) (1 + block % 127)), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 997) % 16384), last / 3);
        midi.addEvent (sysex.data(), static_cast<int> (sysex.size()), last / 2);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), last / 2);
        midi.addEvent (juce::MidiMessage::noteOff (1, 36 + ((block - 3) * 7) % 60), last);
        if (block % 11 == 10)
            midi.addEvent (juce::MidiMessage::allNotesOff (2), last);
        if (block % 13 == 12)
            midi.addEvent (juce::MidiMessage::allSoundOff (5), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 90, (juce::uint8)100), blockSize + 10); // past the end

        auto& target = block % 9 == 8 ? bigBuffer : buffer;
        const auto counts = audio.process (target, midi);
        allocated += counts.allocations;
        freed += counts.releases;
        EXPECT_EQ (counts.allocations, 0) << "block " << block;
    }

    EXPECT_EQ (allocated, 0);
    EXPECT_EQ (freed, 0);
    processor->setPlayHead (nullptr);
}

INSTANTIATE_TEST_SUITE_P (BlockSizes, RealtimeSafetyTest, ::testing::Values (1, 16, 64, 256, 512, 1024, 4096),
                          [] (const auto& info) { return "Block" + std::to_string (info.param); });

} // namespace
