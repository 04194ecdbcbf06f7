/*
 * Packs a set of enumerators into one 32-bit word, one bit per value, so tests and set operations
 * are plain bit operations that also work at compile time. Include, Exclude, << and >> change the
 * set in place, whereas +, - and * return a new union, difference or intersection.
 */
#pragma once
// A set of a small enumeration (anchors, font styles, grid options, dialog buttons), as the
// platform's set types: values up to 31.
#include <cstdint>
#include <initializer_list>

namespace vcl {

template <class E>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<E> values) {
    for (E value : values) bits_ |= Bit(value);
  }
  // Takes the bits as they come, including those that match no enumerator.
  static constexpr Set FromBits(std::uint32_t bits) {
    Set result;
    result.bits_ = bits;
    return result;
  }

  constexpr bool Contains(E value) const { return (bits_ & Bit(value)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint32_t Bits() const { return bits_; }
  constexpr Set& Include(E value) {
    bits_ |= Bit(value);
    return *this;
  }
  constexpr Set& Exclude(E value) {
    bits_ &= ~Bit(value);
    return *this;
  }
  constexpr Set& operator<<(E value) { return Include(value); }
  constexpr Set& operator>>(E value) { return Exclude(value); }

  friend constexpr Set operator+(Set a, Set b) { return FromBits(a.bits_ | b.bits_); }
  friend constexpr Set operator-(Set a, Set b) { return FromBits(a.bits_ & ~b.bits_); }
  friend constexpr Set operator*(Set a, Set b) { return FromBits(a.bits_ & b.bits_); }
  friend constexpr bool operator==(Set a, Set b) = default;

 private:
  // The value must be 0 to 31, as a larger shift is undefined. Value 3 gives 8, so the set of 1
  // and 3 has bits 2 | 8 = 10.
  static constexpr std::uint32_t Bit(E value) { return std::uint32_t{1} << static_cast<unsigned>(value); }
  std::uint32_t bits_ = 0;
};

}  // namespace vcl
