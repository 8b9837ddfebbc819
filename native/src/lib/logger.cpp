#include "lib/logger.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace velmora {
namespace {

// Keeps a line on one line: a response body or header may carry line breaks.
std::string escape_control_characters(std::string line) {
  bool is_clean = true;
  for (unsigned char byte : line) {
    if (byte < 0x20 || byte == 0x7f) {
      is_clean = false;
      break;
    }
  }
  if (is_clean) return line;
  std::string escaped;
  escaped.reserve(line.size() + 8);
  for (unsigned char byte : line) {
    switch (byte) {
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          static constexpr char hex[] = "0123456789abcdef";
          escaped += "\\x";
          escaped += hex[byte >> 4];
          escaped += hex[byte & 0xf];
        } else {
          escaped += static_cast<char>(byte);
        }
    }
  }
  return escaped;
}

}  // namespace

// The queue and the writer's flags, shared with the writer thread. Every member but `out` and
// `limits` is guarded by `mutex`.
struct logger::state {
  state(std::ostream& stream, logger::limits bounds) : out(stream), limits(bounds) {}

  // Thread: the writer. Writes batches until stopped and the queue is empty.
  void drain();

  std::ostream& out;
  const logger::limits limits;
  std::mutex mutex;
  std::condition_variable has_work;
  std::condition_variable has_finished;
  std::deque<std::string> queue;
  std::size_t queued_bytes = 0;
  std::uint64_t dropped = 0;
  std::uint64_t dropped_unreported = 0;
  bool is_stopping = false;
  bool is_finished = false;
};

void logger::state::drain() {
  std::unique_lock lock(mutex);
  while (true) {
    has_work.wait(lock, [this] { return is_stopping || !queue.empty(); });
    if (queue.empty() && is_stopping) break;
    std::deque<std::string> batch;
    batch.swap(queue);
    queued_bytes = 0;
    const std::uint64_t dropped_now = std::exchange(dropped_unreported, 0);
    lock.unlock();
    for (const std::string& line : batch) out << line << '\n';
    if (dropped_now != 0) out << "日志队列已满，丢弃了 " << dropped_now << " 行\n";
    out.flush();
    lock.lock();
  }
  is_finished = true;
  has_finished.notify_all();
}

logger::logger(std::ostream& out) : logger(out, limits{}) {}

logger::logger(std::ostream& out, limits bounds) : state_(std::make_shared<state>(out, bounds)) {
  std::thread([shared = state_] { shared->drain(); }).detach();
}

logger::~logger() {
  std::unique_lock lock(state_->mutex);
  state_->is_stopping = true;
  state_->has_work.notify_one();
  state_->has_finished.wait_for(lock, state_->limits.shutdown_grace,
                                [this] { return state_->is_finished; });
}

void logger::write(std::string line) noexcept {
  try {
    std::string clean = escape_control_characters(std::move(line));
    {
      std::lock_guard lock(state_->mutex);
      const bool is_over_budget =
          !state_->queue.empty() && state_->queued_bytes + clean.size() > state_->limits.bytes;
      if (state_->queue.size() >= state_->limits.lines || is_over_budget) {
        ++state_->dropped;
        ++state_->dropped_unreported;
        return;
      }
      state_->queued_bytes += clean.size();
      state_->queue.push_back(std::move(clean));
    }
    state_->has_work.notify_one();
  } catch (...) {
    // Out of memory while copying a line: the line is lost, the command goes on.
  }
}

std::uint64_t logger::dropped_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->dropped;
}

}  // namespace velmora
