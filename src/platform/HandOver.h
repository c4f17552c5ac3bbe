#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Batches of a long list's lines handed from the thread that reads them to
// a second thread that makes what the list shows of them, one batch after
// the other in the order handed, while the reading goes on: the store is
// read at the pace of its own statement, and a hundred thousand lines'
// texts are made meanwhile rather than after each line.
//
// The second thread starts with the first batch handed: a list that never
// fills a batch makes its lines on the reading thread alone (see finish()),
// as every list does where no thread can be started.
// What `use` touches is the second thread's until finish() returns, and it
// must not show anything or read the store. A failure of `use` stops the
// work: the next hand() or finish() throws it on the reading thread, so a
// list fails as a whole either way. Let go of without finish() (the
// reading failed), the second thread stops with the batch at hand and the
// batches not used are dropped.
template <class Batch>
class HandOver
{
public:
    explicit HandOver(std::function<void(Batch&)> use, size_t mostWaiting = 4)
        : use_(std::move(use)), mostWaiting_(mostWaiting < 1 ? 1 : mostWaiting)
    {
    }
    HandOver(const HandOver&) = delete;
    HandOver& operator=(const HandOver&) = delete;
    ~HandOver() { stop(); }

    // Hands a batch over; waits while `mostWaiting` are not used yet, so
    // that a reading faster than its use holds a few batches at most.
    void hand(Batch&& batch)
    {
        std::unique_lock lock(mutex_);
        if (alone_) {
            // No second thread could be had: the batch is used here, as a
            // list of one batch is, rather than the list failing.
            lock.unlock();
            use_(batch);
            lock.lock();
            spares_.push_back(std::move(batch));
            return;
        }
        if (!thread_.joinable()) {
            try {
                thread_ = std::thread([this] { work(); });
            } catch (const std::system_error&) {
                alone_ = true;
                lock.unlock();
                return hand(std::move(batch));
            }
        }
        changed_.wait(lock, [this] { return failure_ || waiting_.size() < mostWaiting_; });
        throwFailure();
        waiting_.push_back(std::move(batch));
        changed_.notify_all();
    }

    // A batch used already, to be filled again (its memory kept), if any.
    std::optional<Batch> spare()
    {
        std::lock_guard lock(mutex_);
        if (spares_.empty())
            return std::nullopt;
        std::optional<Batch> batch(std::move(spares_.back()));
        spares_.pop_back();
        return batch;
    }

    // Waits until every batch handed is used, then throws the failure of
    // `use` if there was one. From then on, what `use` touched is the
    // reading thread's again: the last batch, never handed, is used there.
    void finish()
    {
        end(done_);
        throwFailure();
    }

private:
    void work()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopped_ || done_ || !waiting_.empty(); });
            if (stopped_ || waiting_.empty())
                return;
            Batch batch = std::move(waiting_.front());
            waiting_.pop_front();
            changed_.notify_all();
            lock.unlock();
            std::exception_ptr failed;
            try {
                use_(batch);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            if (failed) {
                failure_ = failed;
                waiting_.clear();
                changed_.notify_all();
                return;
            }
            spares_.push_back(std::move(batch));
        }
    }

    void stop() { end(stopped_); }

    // Tells the second thread to end (`done_`: once the batches waiting are
    // used; `stopped_`: with the batch at hand) and waits until it has.
    void end(bool& how)
    {
        {
            std::lock_guard lock(mutex_);
            how = true;
            changed_.notify_all();
        }
        if (thread_.joinable())
            thread_.join();
    }

    // Under the lock, or once the second thread is joined.
    void throwFailure()
    {
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, nullptr));
    }

    std::function<void(Batch&)> use_;
    const size_t mostWaiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> waiting_;
    std::vector<Batch> spares_;
    std::exception_ptr failure_;
    bool done_ = false;
    bool stopped_ = false;
    bool alone_ = false;  // the second thread could not be started
    std::thread thread_;
};
