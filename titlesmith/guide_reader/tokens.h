#pragma once
// Token cutting and the token stack shared by the container scan and the
// page text pass. The guides separate their tokens only by space, CR and LF;
// "<<", "/Name" or "(" are tokens of their own only where spaces surround them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "guide_reader/guide_limits.h"

namespace ts {

inline bool IsTokenSeparator(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// Walks bytes token by token. A token is a maximal run of bytes none of which
// is a separator. The last token of the bytes counts even when no separator
// follows it (content streams often end with "ET" and no line end).
class TokenCutter {
 public:
  explicit TokenCutter(std::string_view bytes) : bytes_(bytes) {}

  // The next token, or false at the end of the bytes. separatorOffset is the
  // offset of the byte that ended the token (bytes.size() for a token that
  // runs to the end).
  bool Next(std::string_view& token, std::size_t& separatorOffset) {
    const std::size_t size = bytes_.size();
    std::size_t i = pos_;
    while (i < size && IsTokenSeparator(bytes_[i])) ++i;
    if (i >= size) {
      pos_ = size;
      return false;
    }
    std::size_t start = i;
    while (i < size && !IsTokenSeparator(bytes_[i])) ++i;
    token = bytes_.substr(start, i - start);
    separatorOffset = i;
    pos_ = i < size ? i + 1 : size;
    return true;
  }

  bool Next(std::string_view& token) {
    std::size_t ignored;
    return Next(token, ignored);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Operands waiting for their operator (page text) or tokens waiting for the
// keyword that uses them (container scan). Popping an empty stack gives an
// empty text, so an operator met without operands is handled like one with a
// wrong operand instead of reading past the stack. The entries keep their
// storage between pushes, so a load does not allocate per token.
//
// The stack holds at most a bound of entries and of bytes (GuideLimits): a
// push beyond either is refused (Push returns false and nothing is pushed),
// and the caller ends its reading with Full()'s reason.
class TokenStack {
 public:
  TokenStack() = default;
  TokenStack(std::size_t maxEntries, std::size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  [[nodiscard]] bool Push(std::string_view token) {
    if (size_ >= maxEntries_ || token.size() > maxBytes_ - bytes_) return false;
    if (size_ == entries_.size())
      entries_.emplace_back(token);
    else
      entries_[size_].assign(token.data(), token.size());
    ++size_;
    bytes_ += token.size();
    return true;
  }

  // The popped text stays valid until the next Push.
  std::string_view Pop() {
    if (size_ == 0) return {};
    --size_;
    bytes_ -= entries_[size_].size();
    return entries_[size_];
  }

  void Clear() {
    size_ = 0;
    bytes_ = 0;
  }
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }

  // Entry i counted from the bottom (0) of the stack.
  std::string_view At(std::size_t i) const { return entries_[i]; }

  // Drops the entries from index `from` (counted from the bottom) upwards.
  void Truncate(std::size_t from) {
    while (size_ > from) Pop();
  }

  // Why a push was refused (for the message of the reading that ends).
  std::string FullReason() const {
    return "more than " + std::to_string(maxEntries_) + " tokens or " + std::to_string(maxBytes_) +
           " bytes wait on the token stack";
  }

 private:
  std::vector<std::string> entries_;
  std::size_t size_ = 0;
  std::size_t bytes_ = 0;  // of the entries 0 .. size_-1
  std::size_t maxEntries_ = GuideLimits{}.StackEntries;
  std::size_t maxBytes_ = GuideLimits{}.StackBytes;
};

}  // namespace ts
