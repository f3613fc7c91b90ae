#pragma once
// A bounded ring of rows between the decoding thread and the encoding thread: the decoder
// fills rows while the encoder compresses earlier ones, and memory stays at `capacity` rows.
// A waiting side is woken only once a quarter of the ring is ready for it, not for every row.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace rows {

class RowPipe {
public:
    RowPipe(std::size_t rowBytes, std::size_t capacity);

    // Producer side. BeginWrite blocks while the ring is full; nullptr once the consumer cancelled.
    std::uint8_t* BeginWrite();
    void EndWrite();
    void Finish();                        // every row has been written
    void Fail(const std::string& reason);  // the producer gave up

    // Consumer side. BeginRead blocks while the ring is empty; nullptr once no more rows will come.
    const std::uint8_t* BeginRead();
    void EndRead();
    void Cancel();

    bool failed() const;
    std::string reason() const;

private:
    std::size_t rowBytes_, capacity_;
    std::vector<std::uint8_t> ring_;
    std::size_t batch_;
    std::size_t head_ = 0, count_ = 0;  // head_ = oldest filled row
    bool finished_ = false, failed_ = false, cancelled_ = false;
    bool producerWaiting_ = false, consumerWaiting_ = false;
    std::string reason_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
};

// How many rows to keep in flight for rows of this size: at most 8 MB, at least 16 rows.
std::size_t CapacityFor(std::size_t rowBytes);

}  // namespace rows
