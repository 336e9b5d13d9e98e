/*
 * Runs coroutines on a component and checks when each part of their bodies executes. A body runs
 * up to its first co_await inside startCoroutine; later parts run as frames are stepped, once a
 * frame, a time span, a condition or a child task has completed. Progress is written through
 * references to the test's locals, so these must outlive the stepping. The last test checks that
 * deactivating or destroying the host object ends its coroutines.
 */
#include "Fixture.h"

using namespace eng;

namespace {
struct Host : Component {};

Task counter(std::vector<long long>& frames) {
    frames.push_back(Time::frameCount()); // runs at start
    co_await nextFrame();
    frames.push_back(Time::frameCount());
    co_await seconds(0.5);
    frames.push_back(Time::frameCount());
}

Task child(std::vector<std::string>& log) {
    log.push_back("child begins");
    co_await nextFrame();
    log.push_back("child ends");
}

Task parent(std::vector<std::string>& log) {
    log.push_back("parent begins");
    co_await child(log);
    log.push_back("parent resumes");
}
} // namespace

TEST_F(SceneTest, CoroutineWaitsFramesAndSeconds) {
    auto* h = GameObject::create()->addComponent<Host>();
    std::vector<long long> at;
    frames(1);
    h->startCoroutine(counter(at));
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], 1);
    frames(1);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1], 2);
    frames(29);
    EXPECT_EQ(at.size(), 2u);
    frames(1); // 30 frames of 1/60 = 0.5 s
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[2], 32);
}

TEST_F(SceneTest, AwaitedTaskRunsAsChildAndParentResumesSameFrame) {
    auto* h = GameObject::create()->addComponent<Host>();
    std::vector<std::string> log;
    h->startCoroutine(parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent begins", "child begins"}));
    frames(1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"parent begins", "child begins", "child ends", "parent resumes"}));
}

TEST_F(SceneTest, UntilAndEndOfFrame) {
    auto* h = GameObject::create()->addComponent<Host>();
    bool flag = false;
    int stage = 0;
    // The locals come in as parameters, not captures: the lambda object is a temporary that is
    // gone after this statement, while the coroutine frame keeps its own reference parameters.
    h->startCoroutine([](bool& f, int& s) -> Task {
        co_await until([&] { return f; });
        s = 1;
        co_await endOfFrame();
        s = 2;
    }(flag, stage));
    frames(3);
    EXPECT_EQ(stage, 0);
    flag = true;
    frames(1);
    EXPECT_EQ(stage, 2); // the end-of-frame pass follows within the same frame
}

TEST_F(SceneTest, DeactivatingStopsCoroutinesAndDestroyToo) {
    auto* h = GameObject::create()->addComponent<Host>();
    int ticks = 0;
    auto loop = [](int& t) -> Task {
        while (true) {
            ++t;
            co_await nextFrame();
        }
    };
    h->startCoroutine(loop(ticks));
    frames(3);
    // One tick at the start plus one for each of the three frames.
    EXPECT_EQ(ticks, 4);
    h->gameObject()->setActive(false);
    frames(3);
    EXPECT_EQ(ticks, 4);
    h->gameObject()->setActive(true); // stopped for good, as an engine does
    frames(2);
    EXPECT_EQ(ticks, 4);

    auto* g = GameObject::create()->addComponent<Host>();
    int t2 = 0;
    g->startCoroutine(loop(t2));
    destroy(g->gameObject());
    frames(3);
    EXPECT_EQ(t2, 2); // it still runs in the frame of the destroy call
}
