#pragma once

// Which cases of the larger agreement tables a run solves.  Natively every
// one.  Under an emulator (the aarch64 build run by qemu-aarch64) the whole
// tables take far too long, so AGREEMENT_CASE_STRIDE=k in the environment
// solves about one case in k.  Every case is still drawn, in the same order
// and from the same random stream, so the cases that run are exactly cases of
// the whole table, and one that fails under emulation fails natively too.
// The first case of a table always runs, so that no table is left empty;
// which of the others run is decided by a hash of the case's number, not by
// its position modulo k, so that a table whose loops have k or a divisor of k
// as a length does not run the same shape for every kind.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

class AgreementCases {
 public:
  AgreementCases() {
    const char* text = std::getenv("AGREEMENT_CASE_STRIDE");
    if (text != nullptr && *text != '\0') {
      char* end = nullptr;
      const long value = std::strtol(text, &end, 10);
      if (*end != '\0' || value < 1 || value > 1000000)
        ADD_FAILURE() << "AGREEMENT_CASE_STRIDE must be a whole number from 1 on, not \"" << text << "\"";
      else
        stride_ = static_cast<uint64_t>(value);
    }
  }
  AgreementCases(const AgreementCases&) = delete;
  AgreementCases& operator=(const AgreementCases&) = delete;

  // Reports how many cases ran when the table was cut.
  ~AgreementCases() {
    if (stride_ == 1) return;
    std::cout << "solved " << solved_ << " of " << drawn_ << " cases (AGREEMENT_CASE_STRIDE=" << stride_ << ")\n";
  }

  // Whether the case just drawn is solved.
  bool solveNext() {
    const uint64_t number = drawn_++;
    if (stride_ == 1 || number == 0 || mixed(number) % stride_ == 0) {
      ++solved_;
      return true;
    }
    return false;
  }

 private:
  // A bijective mix of the bits (splitmix64's finaliser).
  static uint64_t mixed(uint64_t x) {
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
  }

  uint64_t stride_ = 1;
  uint64_t drawn_ = 0;
  uint64_t solved_ = 0;
};
