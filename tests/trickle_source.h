#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <streambuf>
#include <string>
#include <utility>

// Hands out its text a few bytes per read, the way a terminal or a pipe does, and
// reports each read to `onRead` before it happens.
class TrickleSource : public std::streambuf {
 public:
  TrickleSource(std::string text, std::size_t bytesPerRead, std::function<void()> onRead = nullptr)
      : text_(std::move(text)), bytesPerRead_(bytesPerRead), onRead_(std::move(onRead)) {}

 protected:
  int_type underflow() override {
    if (gptr() != egptr()) return traits_type::to_int_type(*gptr());
    if (onRead_) onRead_();
    if (offset_ == text_.size()) return traits_type::eof();
    const std::size_t count = std::min(bytesPerRead_, text_.size() - offset_);
    char* const start = text_.data() + offset_;
    setg(start, start, start + count);
    offset_ += count;
    return traits_type::to_int_type(*start);
  }

 private:
  std::string text_;
  std::size_t bytesPerRead_;
  std::function<void()> onRead_;
  std::size_t offset_ = 0;
};
