/*
 * Tests liba::Timer and the active scheduler under a frozen fake clock. make_timer pairs each
 * timer with a Recorder listener, which logs the timer's name and fake milliseconds since the test
 * began into `fired`. pump dispatches the scheduler window's messages and stops on a watchdog
 * window timer re-armed after every message, so it ends only after a stretch of fake idle time.
 * Because the clock stands still, waiting idle moves it straight to the next deadline. The
 * expected lists therefore hold exact times. The death tests check that broken scheduler rules end
 * the process with code 70 and a message.
 */
#include "base/Timer.h"

#include "base/Active.h"
#include "base/Scheduler.h"
#include "plat/Clock.h"
#include "plat/Messages.h"
#include "plat/Window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The pump's own timer id, told apart from the scheduler's timers by wparam.
constexpr std::uintptr_t watchdog_timer = 99;

struct Fired {
    std::string name;
    uint64_t at = 0;  // milliseconds since the test's start
    // The defaulted comparison and the printer below let EXPECT_EQ compare lists of firings and
    // show them as name@ms on failure.
    bool operator==(const Fired&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fired& f) { return out << f.name << "@" << f.at; }

// A frozen fake clock, so an idle loop jumps straight to the next timer.
class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        // The clock is set before the scheduler is made, and start is read afterwards, so every
        // logged time counts from zero.
        plat::set_fake_clock(plat::SystemTime{2026, 3, 0, 7, 6, 0, 0, 0}, false);
        scheduler = std::make_unique<CActiveScheduler>();
        set_active_scheduler(scheduler.get());
        start = plat::monotonic_ms();
    }
    void TearDown() override {
        // Timers go before their scheduler; a scheduler torn down while an object is still active
        // is fatal, as the last death test shows.
        timers.clear();
        scheduler.reset();
        plat::clear_fake_clock();
    }

    uint64_t now() const { return plat::monotonic_ms() - start; }

    // Dispatches until done() holds or nothing happens for `idle_ms` of fake time.
    void pump(const std::function<bool()>& done, uint32_t idle_ms = 3600000) {
        // The watchdog is re-armed after each dispatched message, so it fires only after `idle_ms`
        // with nothing else to dispatch; its own WM_TIMER ends the loop undispatched.
        plat::set_timer(scheduler->window(), watchdog_timer, idle_ms);
        plat::MSG msg;
        while (!done() && plat::get_message(msg, nullptr, 0, 0) > 0) {
            if (msg.message == plat::WM_TIMER && msg.wparam == watchdog_timer)
                break;
            plat::dispatch_message(msg);
            plat::set_timer(scheduler->window(), watchdog_timer, idle_ms);
        }
        // Killed so a stray watchdog message cannot end a later pump.
        plat::kill_timer(scheduler->window(), watchdog_timer);
    }
    void pump_all(uint32_t idle_ms = 3600000) {
        pump([] { return false; }, idle_ms);
    }

    // True while a run notification waits in the scheduler window's queue; PM_NOREMOVE leaves it
    // there.
    bool run_message_queued() {
        plat::MSG msg;
        return plat::peek_message(msg, scheduler->window(), CActiveScheduler::message_run,
                                  CActiveScheduler::message_run, plat::PM_NOREMOVE);
    }

    class Recorder : public liba::Timer::Listener {
    public:
        Recorder(TimerTest* test, std::string name) : test_(test), name_(std::move(name)) {}
        void on_timer(liba::Timer* timer) override {
            // The timer is already inactive when its listener runs, which is what lets a listener
            // restart it.
            EXPECT_FALSE(timer->is_active());
            test_->fired.push_back({name_, test_->now()});
            if (then)
                then(timer);
        }
        std::function<void(liba::Timer*)> then;

    private:
        TimerTest* test_;
        std::string name_;
    };

    // Recorders and timers share an index, so recorder(i) is the listener of the i-th timer made.
    liba::Timer& make_timer(const std::string& name) {
        recorders.push_back(std::make_unique<Recorder>(this, name));
        timers.push_back(std::make_unique<liba::Timer>(recorders.back().get()));
        return *timers.back();
    }
    Recorder& recorder(size_t i) { return *recorders[i]; }

    std::unique_ptr<CActiveScheduler> scheduler;
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<std::unique_ptr<liba::Timer>> timers;
    std::vector<Fired> fired;
    uint64_t start = 0;
};

TEST_F(TimerTest, TimersFireOnceInDeadlineOrder) {
    make_timer("slow").start(1.0);
    make_timer("fast").start(0.5);
    make_timer("middle").start(0.75);
    pump_all();
    // Started as slow, fast, middle, they fire by deadline: 0.5 s → 500 ms, 0.75 s → 750, 1 s →
    // 1000.
    EXPECT_EQ(fired, (std::vector<Fired>{{"fast", 500}, {"middle", 750}, {"slow", 1000}}));
    for (auto& t : timers)
        EXPECT_FALSE(t->is_active());
}

TEST_F(TimerTest, OverdueTimersFireInDeadlineOrderWhenTheLoopComesLate) {
    make_timer("0.4").start(0.4);
    make_timer("0.05").start(0.05);
    make_timer("0.3").start(0.3);
    make_timer("0.3 again").start(0.3);  // due with the one started before it, so after it
    make_timer("0.1").start(0.1);
    // All five deadlines have passed before the first dispatch, so each logs 450, but the order
    // still follows the deadlines, with ties in start order.
    plat::advance_fake_clock(450);  // as if the process had been stopped
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"0.05", 450}, {"0.1", 450}, {"0.3", 450}, {"0.3 again", 450}, {"0.4", 450}}));
}

TEST_F(TimerTest, RestartMovesTheDeadline) {
    liba::Timer& t = make_timer("t");
    t.start(0.5);
    plat::advance_fake_clock(300);
    // Restarting at 300 ms gives the deadline 300 + 500 = 800 ms, not 500.
    t.start(0.5);
    EXPECT_TRUE(t.is_active());
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"t", 800}}));
}

TEST_F(TimerTest, ZeroSecondTimerIsPostedAtOnceAndFiresOnDispatch) {
    liba::Timer& t = make_timer("now");
    t.start(0);
    // A zero-second start posts its notification at once but runs nothing until it is dispatched.
    EXPECT_TRUE(run_message_queued());
    EXPECT_TRUE(fired.empty());
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"now", 0}}));
}

TEST_F(TimerTest, StoppingARunningTimerLeavesNothingBehind) {
    liba::Timer& t = make_timer("stopped");
    t.start(0.5);
    plat::advance_fake_clock(100);
    t.stop();
    EXPECT_FALSE(t.is_active());
    EXPECT_FALSE(run_message_queued());
    // Started at 100 ms with 1 s, so it is due at 1100.
    make_timer("other").start(1.0);
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"other", 1100}}));
}

TEST_F(TimerTest, StoppingADueTimerRemovesItsQueuedNotification) {
    liba::Timer& t = make_timer("due");
    t.start(0);
    ASSERT_TRUE(run_message_queued());
    t.stop();
    EXPECT_FALSE(run_message_queued());
    t.start(1.0);  // a stray notification would run this one early
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"due", 1000}}));
}

// Stopping `later` dispatches `due`'s pending notification inside the cancel: `due` fires at 0
// before any pump, nothing is left queued, and `later` never fires.
TEST_F(TimerTest, AnotherTimersNotificationRunsInsideTheCancel) {
    liba::Timer& due = make_timer("due");
    liba::Timer& later = make_timer("later");
    due.start(0);
    later.start(10);
    later.stop();
    EXPECT_EQ(fired, (std::vector<Fired>{{"due", 0}}));
    EXPECT_FALSE(run_message_queued());
    pump_all();
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(TimerTest, TimersDueTogetherFireOnceEvenWhenAListenerStartsAnother) {
    liba::Timer& a = make_timer("a");
    liba::Timer& b = make_timer("b");
    liba::Timer& c = make_timer("c");
    // `a` and `b` fall due together at 500; `a`'s listener starts `c` then, due at 750, while `b`
    // still fires once.
    recorder(0).then = [&](liba::Timer*) { c.start(0.25); };
    a.start(0.5);
    b.start(0.5);
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"a", 500}, {"b", 500}, {"c", 750}}));
}

TEST_F(TimerTest, ListenerRestartingItsTimerGetsFreshPeriods) {
    liba::Timer& tick = make_timer("tick");
    int left = 3;
    // Each restart counts from its firing time, so 20, 40, 60; `left` starts at 3, giving three
    // firings and two restarts.
    recorder(0).then = [&](liba::Timer* t) {
        if (--left > 0)
            t->start(0.02);
    };
    tick.start(0.02);
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"tick", 20}, {"tick", 40}, {"tick", 60}}));
}

TEST_F(TimerTest, TimerLongerThanTheLongestWaitStillFires) {
    make_timer("far").start(25000);  // 25,000 s: beyond one arming of the window timer
    make_timer("near").start(1);
    // The watchdog outlasts three of the scheduler's longest waits, so the scheduler's wake-ups
    // before the 25,000,000 ms deadline keep the pump going.
    pump_all(CActiveScheduler::longest_wait_ms * 3);
    EXPECT_EQ(fired, (std::vector<Fired>{{"near", 1000}, {"far", 25000000}}));
}

TEST_F(TimerTest, DeadlinesAcrossTheTickWrapKeepTheirOrder) {
    // Moves the 32-bit tick count to 100 ms short of its wrap (0x100000000 − 100 = 0xFFFFFF9C),
    // and restarts `start` from there.
    plat::advance_fake_clock(0x100000000ull - plat::tick_count() - 100);
    start = plat::monotonic_ms();
    ASSERT_EQ(plat::tick_count(), 0xFFFFFF9Cu);
    make_timer("after").start(0.3);
    make_timer("before").start(0.05);
    // Due 150 ms on, which is 50 ms past the wrap, yet it still comes between the 50 ms and 300 ms
    // timers.
    make_timer("across").start(0.15);
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"before", 50}, {"across", 150}, {"after", 300}}));
}

TEST_F(TimerTest, DestroyingARunningTimerStopsIt) {
    make_timer("gone").start(0.1);
    make_timer("kept").start(0.2);
    timers[0].reset();
    pump_all();
    EXPECT_EQ(fired, (std::vector<Fired>{{"kept", 200}}));
}

// A bare active object for the scheduler's own rules.
class Request : public CActive {
public:
    int runs = 0;
    int cancels = 0;

protected:
    void run() override { ++runs; }
    // Counts the cancel and notifies, so the outstanding request is completed from within the
    // cancel.
    void do_cancel() override {
        ++cancels;
        notify();
    }
};

TEST_F(TimerTest, ActiveObjectRunsOnceWhenNotified) {
    Request r;
    r.set_active();
    r.notify();
    // The second notify is ignored.
    r.notify();  // at most one notification at a time
    EXPECT_TRUE(r.is_active());
    // Pumps until no run message is queued, with a 10 ms idle limit.
    pump([&] { return !run_message_queued(); }, 10);
    EXPECT_EQ(r.runs, 1);
    EXPECT_FALSE(r.is_active());
    r.cancel();  // inactive: nothing happens
    EXPECT_EQ(r.cancels, 0);
}

using TimerDeathTest = TimerTest;

// Each block breaks one rule: activating twice, notifying while inactive, ending the scheduler
// with an active object, destroying an active object, and processing an object the scheduler does
// not list.
TEST_F(TimerDeathTest, BrokenRulesAreFatal) {
    EXPECT_EXIT(
        {
            Request r;
            r.set_active();
            r.set_active();
        },
        testing::ExitedWithCode(70), "Object is already active @ CActiveScheduler::set_active");
    EXPECT_EXIT(
        {
            Request r;
            r.notify();
        },
        testing::ExitedWithCode(70), "Active object is not active @ CActiveScheduler::notify\\(\\)");
    EXPECT_EXIT(
        {
            auto* r = new Request;
            r->set_active();
            scheduler.reset();
        },
        testing::ExitedWithCode(70), "Some active objects still live while scheduler is terminating @ \n");
    EXPECT_EXIT(
        {
            Request r;
            r.set_active();
        },
        testing::ExitedWithCode(70), "Active object is already active @ CActive::~CActive\\(\\)");
    EXPECT_EXIT(
        {
            Request r;
            scheduler->process_actives(&r);
        },
        testing::ExitedWithCode(70), "Active object is not in active list @ CActiveScheduler::process_actives\\(\\)");
}

} // namespace
