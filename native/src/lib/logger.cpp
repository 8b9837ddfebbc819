#include "lib/logger.hpp"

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

logger::logger(std::ostream& out, std::size_t capacity)
    : out_(out), capacity_(capacity), writer_([this] { drain(); }) {}

logger::~logger() {
  {
    std::lock_guard lock(mutex_);
    is_stopping_ = true;
  }
  has_work_.notify_one();
  writer_.join();
}

void logger::write(std::string line) noexcept {
  try {
    std::string clean = escape_control_characters(std::move(line));
    {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= capacity_) {
        ++dropped_;
        ++dropped_unreported_;
        return;
      }
      queue_.push_back(std::move(clean));
    }
    has_work_.notify_one();
  } catch (...) {
    // Out of memory while copying a line: the line is lost, the command goes on.
    std::lock_guard lock(mutex_);
    ++dropped_;
    ++dropped_unreported_;
  }
}

std::uint64_t logger::dropped_count() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

void logger::drain() {
  std::unique_lock lock(mutex_);
  while (true) {
    has_work_.wait(lock, [this] { return is_stopping_ || !queue_.empty(); });
    if (queue_.empty() && is_stopping_) return;
    std::deque<std::string> batch;
    batch.swap(queue_);
    const std::uint64_t dropped_now = std::exchange(dropped_unreported_, 0);
    lock.unlock();
    for (const std::string& line : batch) out_ << line << '\n';
    if (dropped_now != 0) out_ << "日志队列已满，丢弃了 " << dropped_now << " 行\n";
    out_.flush();
    lock.lock();
  }
}

}  // namespace velmora
