#pragma once
// Token cutting and the token stack shared by the container scan and the
// page text pass. The guides separate their tokens only by space, CR and LF;
// "<<", "/Name" or "(" are tokens of their own only where spaces surround them.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
class TokenStack {
 public:
  void Push(std::string_view token) {
    if (size_ == entries_.size())
      entries_.emplace_back(token);
    else
      entries_[size_].assign(token.data(), token.size());
    ++size_;
  }

  // The popped text stays valid until the next Push.
  std::string_view Pop() {
    if (size_ == 0) return {};
    --size_;
    return entries_[size_];
  }

  void Clear() { size_ = 0; }
  bool Empty() const { return size_ == 0; }
  std::size_t Size() const { return size_; }

  // Entry i counted from the bottom (0) of the stack.
  std::string_view At(std::size_t i) const { return entries_[i]; }

  // Drops the entries from index `from` (counted from the bottom) upwards.
  void Truncate(std::size_t from) {
    if (from < size_) size_ = from;
  }

 private:
  std::vector<std::string> entries_;
  std::size_t size_ = 0;
};

}  // namespace ts
