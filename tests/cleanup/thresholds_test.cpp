/*
 * Table-driven tests for the two threshold conversions: a size and unit to a byte limit, and a
 * count and period to a number of days, including how bad values and overflow are clamped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cleanup/thresholds.h"

using namespace vtl;

TEST(Thresholds, LargeFileLimit) {
  // The units are powers of 1024: for example 12.5 KB is 12.5 * 1024 = 12800, and a fractional
  // byte count is truncated, so 1.999 bytes gives 1. A zero, negative or NaN value gives 0, and a
  // result too large for 64 bits is capped at the maximum.
  const struct { double value; int unit; std::uint64_t bytes; } cases[] = {
      {20.0, suMB, 20971520ull},
      {12.5, suKB, 12800ull},
      {0.5, suBytes, 0ull},
      {1.999, suBytes, 1ull},
      {2.0, suGB, 2147483648ull},
      {4.0, suGB, 4294967296ull},     // needs more than 32 bits
      {100000.0, suGB, 107374182400000ull},
      {0.0, suMB, 0ull},
      {-1.0, suMB, 0ull},
      {std::nan(""), suMB, 0ull},
      {1.0, 9, 1048576ull},           // an unknown unit counts as the default "MB"
      {1.0, -1, 1048576ull},
      {1e30, suGB, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LargeFileLimit(c.value, c.unit), c.bytes) << c.value << " unit " << c.unit;
}

TEST(Thresholds, OldFileAgeDays) {
  // The count is truncated before the period's factor is applied, so 1.9 weeks is 1 * 7 = 7 days.
  // Months count 30 days and years 365, bad values give 0, and an overflowing result is capped at
  // the int maximum.
  const struct { double value; int period; int days; } cases[] = {
      {5.0, apYears, 1825},
      {1.9, apWeeks, 7},    // truncated before the factor
      {2.0, apMonths, 60},
      {50.0, apYears, 18250},
      {0.5, apDays, 0},
      {-3.0, apDays, 0},
      {std::nan(""), apDays, 0},
      {2.0, 7, 730},        // an unknown period counts as years, the default
      {1e12, apDays, std::numeric_limits<int>::max()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OldFileAgeDays(c.value, c.period), c.days) << c.value << " period " << c.period;
}
