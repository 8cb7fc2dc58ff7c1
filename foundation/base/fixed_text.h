// Fixed-length record text, little-endian 16-bit numbers and 1-based arrays:
// the building blocks of the on-disk record layouts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kl {

// STRING(n): exactly N bytes of code-page-437 text, blank padded, no
// terminator. Assigning pads or cuts; comparison is by unsigned bytes.
template <std::size_t N>
struct FixedString {
  char b[N];

  FixedString() { std::memset(b, ' ', N); }
  FixedString(std::string_view s) { assign(s); }  // NOLINT: implicit by design

  FixedString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  template <std::size_t M>
  FixedString& operator=(const FixedString<M>& o) {
    assign(o.view());
    return *this;
  }
  // Byte by byte on purpose: GCC 12 at -O2 drops stores next to a loop of
  // memcpy/memset pairs here (the family slots were left uncleared), and a
  // memcpy from an empty view's null pointer is undefined.
  void assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < N; ++i) b[i] = i < n ? s[i] : ' ';
  }
  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {b, N}; }   // all N bytes
  std::string str() const { return std::string(b, N); }
  std::string clip() const {                          // trailing blanks dropped
    std::size_t n = N;
    while (n > 0 && b[n - 1] == ' ') --n;
    return std::string(b, n);
  }
  bool blank() const {
    for (char c : b)
      if (c != ' ') return false;
    return true;
  }
  char& operator[](std::size_t i) { return b[i]; }
  char operator[](std::size_t i) const { return b[i]; }

  // Unsigned byte order over the whole field, blanks included.
  int compare(const FixedString& o) const { return std::memcmp(b, o.b, N); }
  friend bool operator==(const FixedString& a, const FixedString& c) { return a.compare(c) == 0; }
  friend bool operator<(const FixedString& a, const FixedString& c) { return a.compare(c) < 0; }
  // Equal to a text once both are padded to N (or the text cut to N).
  // Compared in place: the deleted check of every record of a list pass
  // asks this, and building the padded copy cost more than the rest of it.
  friend bool operator==(const FixedString& a, std::string_view s) {
    const std::size_t n = s.size() < N ? s.size() : N;
    for (std::size_t i = 0; i < N; ++i)
      if (a.b[i] != (i < n ? s[i] : ' ')) return false;
    return true;
  }
};

// SHORT: a 16-bit signed integer stored little-endian whatever the host is.
struct Short {
  uint8_t lo = 0, hi = 0;
  Short() = default;
  Short(int v) { set(v); }  // NOLINT: implicit by design
  Short& operator=(int v) {
    set(v);
    return *this;
  }
  operator int16_t() const { return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))); }
  void set(int v) {
    auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
    lo = static_cast<uint8_t>(u & 0xFF);
    hi = static_cast<uint8_t>(u >> 8);
  }
};
static_assert(sizeof(Short) == 2);

// An array indexed from 1 to N, with its range checked: the record lists and
// the family slots count from 1, and translating by hand breeds off-by-ones.
template <typename T, std::size_t N>
struct Array1 {
  T e[N]{};
  static constexpr int size() { return static_cast<int>(N); }
  T& operator[](int k) {
    check(k);
    return e[k - 1];
  }
  const T& operator[](int k) const {
    check(k);
    return e[k - 1];
  }
  static void check(int k) {
    if (k < 1 || k > static_cast<int>(N)) throw std::out_of_range("1-based index out of range");
  }
  T* begin() { return e; }
  T* end() { return e + N; }
  const T* begin() const { return e; }
  const T* end() const { return e + N; }
};

}  // namespace kl
