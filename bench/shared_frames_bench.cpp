// Shared Frames: publishing one 4K frame against one 4K memcpy (goal: at most 1.5 x), and
// the time from the start of a publish to a reader in another thread holding its own copy
// of the frame (woken by the library's new-frame callback).
//
// Then the server directory: listing 3,000 live servers (goal: under a second), and cleaning
// 10,000 dead servers' entries and memory against cleaning 1,000 in the same run (goal: about
// 10 x, the time growing with their number, not with its square).

#include <tavorin/shared_frames.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr std::uint32_t kWidth = 3840;
constexpr std::uint32_t kHeight = 2160;
constexpr std::size_t kFrameBytes = std::size_t(kWidth) * kHeight * 4;

std::vector<std::uint8_t>& sourceFrame() {
    static std::vector<std::uint8_t> frame = [] {
        std::vector<std::uint8_t> bytes(kFrameBytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = std::uint8_t(i * 31);
        }
        return bytes;
    }();
    return frame;
}

TsfServer* makeServer(const char* name) {
    char error[256];
    TsfServer* server = TavorinSharedFramesServer.create(name, "bench", error, sizeof error);
    if (server == nullptr) {
        std::cerr << "cannot create a server: " << error << "\n";
        std::abort();
    }
    return server;
}

void memcpyOf4KFrame(benchmark::State& state) {
    std::vector<std::uint8_t> target(kFrameBytes, 1);
    for (auto _ : state) {
        std::memcpy(target.data(), sourceFrame().data(), kFrameBytes);
        benchmark::ClobberMemory();
    }
}

void publish4KFrame(benchmark::State& state) {
    TsfServer* server = makeServer("bench publish");
    // The first frame makes the shared memory; every later one of the size reuses it.
    TavorinSharedFramesServer.publish(server, sourceFrame().data(), kWidth, kHeight, kWidth * 4,
                                      nullptr, 0);
    for (auto _ : state) {
        TavorinSharedFramesServer.publish(server, sourceFrame().data(), kWidth, kHeight,
                                          kWidth * 4, nullptr, 0);
        benchmark::ClobberMemory();
    }
    TavorinSharedFramesServer.stop(server);
}

// The reader side of the latency measurement: reads every announced frame and tells the
// benchmark thread when it holds one.
struct Reader {
    TsfClient* client = nullptr;
    std::mutex mutex;
    std::condition_variable arrived;
    std::uint64_t framesRead = 0;

    static void onNewFrame(void* context) {
        auto* reader = static_cast<Reader*>(context);
        TsfFrame frame;
        if (TavorinSharedFramesClient.read_frame(reader->client, &frame, nullptr, 0) == TSF_OK) {
            std::lock_guard lock(reader->mutex);
            ++reader->framesRead;
            reader->arrived.notify_one();
        }
    }
};

void publishToReaderHoldingTheFrame(benchmark::State& state) {
    TsfServer* server = makeServer("bench latency");
    TsfServerDescription description;
    TavorinSharedFramesServer.description(server, &description);
    Reader reader;
    std::unique_lock lock(reader.mutex);
    reader.client = TavorinSharedFramesClient.create(&description, Reader::onNewFrame, &reader,
                                                     nullptr, 0);
    lock.unlock();
    // The first frame makes the shared memory and the reader's buffer.
    TavorinSharedFramesServer.publish(server, sourceFrame().data(), kWidth, kHeight, kWidth * 4,
                                      nullptr, 0);
    lock.lock();
    reader.arrived.wait(lock, [&] { return reader.framesRead > 0; });
    lock.unlock();
    for (auto _ : state) {
        lock.lock();
        const std::uint64_t before = reader.framesRead;
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        TavorinSharedFramesServer.publish(server, sourceFrame().data(), kWidth, kHeight,
                                          kWidth * 4, nullptr, 0);
        lock.lock();
        reader.arrived.wait(lock, [&] { return reader.framesRead > before; });
        lock.unlock();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    TavorinSharedFramesClient.stop(reader.client);
    TavorinSharedFramesServer.stop(server);
}

void configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)
        ->MinTime(0.3)
        ->Repetitions(7)
        ->ReportAggregatesOnly(true);
}

BENCHMARK(memcpyOf4KFrame)->Apply(configure)->UseRealTime();
BENCHMARK(publish4KFrame)->Apply(configure)->UseRealTime();
BENCHMARK(publishToReaderHoldingTheFrame)->Apply(configure)->UseManualTime();

// The console output, followed by every median over the memcpy median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians_.emplace_back(run.run_name.function_name, run.GetAdjustedRealTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (medians_.empty() || medians_.front().first != "memcpyOf4KFrame") {
            return;
        }
        const double baseline = medians_.front().second;
        for (const auto& [name, median] : medians_) {
            GetOutputStream() << name << ": median " << median << " ms, " << median / baseline
                              << " x memcpy\n";
        }
        GetOutputStream() << "goal: publish4KFrame at most 1.5 x memcpy\n";
    }

private:
    std::vector<std::pair<std::string, double>> medians_;
};

using Seconds = std::chrono::duration<double>;

// The median of `runs` timings of `work`.
template <typename Work>
double medianSeconds(int runs, Work work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int listServers(std::vector<TsfServerDescription>& descriptions) {
    const int count = TavorinSharedFramesServerDirectory.list_servers(
        descriptions.data(), int(descriptions.size()), nullptr, 0);
    if (count < 0) {
        std::abort();
    }
    return count;
}

void listingLiveServers(int serverCount) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, std::min<rlim_t>(files.rlim_max, 4 * 4096));
    ::setrlimit(RLIMIT_NOFILE, &files);
    std::vector<TsfServer*> servers;
    for (int i = 0; i < serverCount; ++i) {
        servers.push_back(makeServer(("screen " + std::to_string(i)).c_str()));
    }
    std::vector<TsfServerDescription> descriptions(std::size_t(serverCount) + 16);
    int listed = 0;
    const double seconds = medianSeconds(5, [&] { listed = listServers(descriptions); });
    std::cout << "list " << serverCount << " live servers: " << listed << " listed, median "
              << seconds * 1000 << " ms (goal: under 1000 ms)\n";
    for (TsfServer* server : servers) {
        TavorinSharedFramesServer.stop(server);
    }
}

// Entries and memory as a server that died leaves them: an unlocked entry, a control segment
// and a data segment.
void leaveDeadServers(const std::string& folder, int count, std::mt19937_64& random) {
    for (int i = 0; i < count; ++i) {
        char uuid[37];
        const std::uint64_t high = random();
        const std::uint64_t low = random();
        std::snprintf(uuid, sizeof uuid, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(high >> 32),
                      unsigned(high >> 16) & 0xffff, unsigned(high) & 0xfff,
                      unsigned(low >> 48) & 0xfff, (unsigned long long)(low & 0xffffffffffffULL));
        const std::string entry = folder + "/tavorin-shared-frames/" + uuid + ".server";
        const int entryFd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (entryFd < 0 || ::write(entryFd, "pid 1\n", 6) != 6) {
            std::abort();
        }
        ::close(entryFd);
        const std::string prefix = "/tavorin-sf." + std::to_string(::geteuid()) + "." + uuid;
        for (const std::string& name : {prefix + ".ctl", prefix + "." + std::to_string(random())}) {
            const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
}

void cleaningDeadServersGrowsLinearly(const std::string& folder) {
    // Each run also makes the dead servers; only the listing that removes them counts.
    const auto timeCleaning = [&](int count) {
        std::vector<double> times;
        std::mt19937_64 random(std::uint64_t(count) * 7919);
        std::vector<TsfServerDescription> descriptions(16);
        for (int run = 0; run < 3; ++run) {
            leaveDeadServers(folder, count, random);
            const auto start = std::chrono::steady_clock::now();
            listServers(descriptions);
            times.push_back(Seconds(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        return times[1];
    };
    const double small = timeCleaning(1000);
    const double large = timeCleaning(10000);
    std::cout << "clean 1000 dead servers: median " << small * 1000 << " ms\n"
              << "clean 10000 dead servers: median " << large * 1000 << " ms, " << large / small
              << " x 1000 (goal: about 10 x; the square would be 100 x)\n";
}

}  // namespace

int main(int argc, char** argv) {
    // Servers of this run live in a folder of their own.
    char folder[] = "/tmp/shared-frames-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    benchmark::Initialize(&argc, argv);
    sourceFrame();  // drawn before timing starts
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    listingLiveServers(3000);
    cleaningDeadServersGrowsLinearly(folder);
    ::rmdir((std::string(folder) + "/tavorin-shared-frames").c_str());
    ::rmdir(folder);
    return 0;
}
