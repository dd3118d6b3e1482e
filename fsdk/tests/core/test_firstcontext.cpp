// The first Contexts of a process made on several threads at once: the
// one-time registration runs once and every thread sees it complete. A
// binary of its own, so that no Context exists before the race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fsdk/context.h"
#include "fsdk/corevalues.h"

namespace fsdk {
namespace {

TEST(FirstContexts, ConcurrentCreationRegistersTheKindsOnce) {
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::atomic<int> parsed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            --waiting;
            while (waiting > 0) std::this_thread::yield();
            ContextMgr scope;
            for (const char* text : {"a", "\"b c\"", "12", "-0x8p-4", "(1 ^4)", "[/m/b]"})
                if (Value::parse(text, scope.context()).valid()) ++parsed;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(kThreads * 6, parsed);
}

}  // namespace
}  // namespace fsdk
