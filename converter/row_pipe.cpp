/*
 * Hands fixed-size rows from producer to consumer through one ring, with all state under one mutex
 * and one condition variable serving both sides. Each side brackets a row with a Begin and an End
 * call: Begin returns the slot, End moves count_ or head_ on. A full or empty ring makes a side
 * wait until a whole batch is free or filled, and the other side notifies only when it saw that
 * waiter and that threshold.
 */
#include "row_pipe.h"

#include <algorithm>

namespace rows {

// Rows of 100000 bytes give 8 MiB / 100000 = 83 rows; rows of 1 MB give 8, raised to 16; rows of
// 1000 bytes give 8388, cut to 256.
std::size_t CapacityFor(std::size_t rowBytes) {
    const std::size_t budget = std::size_t(8) << 20;
    return std::clamp<std::size_t>(budget / std::max<std::size_t>(rowBytes, 1), 16, 256);
}

RowPipe::RowPipe(std::size_t rowBytes, std::size_t capacity)
    : rowBytes_(rowBytes), capacity_(std::max<std::size_t>(capacity, 1)), ring_(rowBytes * capacity_),
      batch_(std::max<std::size_t>(capacity_ / 4, 1)) {}

std::uint8_t* RowPipe::BeginWrite() {
    std::unique_lock lock(mutex_);
    if (count_ == capacity_ && !cancelled_) {
        producerWaiting_ = true;
        changed_.wait(lock, [&] { return count_ + batch_ <= capacity_ || cancelled_; });
        producerWaiting_ = false;
    }
    if (cancelled_)
        return nullptr;
    return &ring_[((head_ + count_) % capacity_) * rowBytes_];
}

void RowPipe::EndWrite() {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        ++count_;
        wake = consumerWaiting_ && count_ >= batch_;
    }
    if (wake)
        changed_.notify_all();
}

void RowPipe::Finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void RowPipe::Fail(const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        failed_ = true;
        finished_ = true;
        reason_ = reason;
    }
    changed_.notify_all();
}

const std::uint8_t* RowPipe::BeginRead() {
    std::unique_lock lock(mutex_);
    if (count_ == 0 && !finished_) {
        consumerWaiting_ = true;
        changed_.wait(lock, [&] { return count_ >= batch_ || finished_; });
        consumerWaiting_ = false;
    }
    // After Fail, rows still in the ring are not handed on.
    if (failed_ || count_ == 0)
        return nullptr;
    return &ring_[head_ * rowBytes_];
}

void RowPipe::EndRead() {
    bool wake;
    {
        std::lock_guard lock(mutex_);
        head_ = (head_ + 1) % capacity_;
        --count_;
        wake = producerWaiting_ && count_ + batch_ <= capacity_;
    }
    if (wake)
        changed_.notify_all();
}

void RowPipe::Cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

bool RowPipe::failed() const {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::string RowPipe::reason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

}  // namespace rows
