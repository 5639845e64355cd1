/*
 * Checks text turned into numbers and back: which strings count as numeric, what double or float
 * they yield, and how a value is written for display. Syntax and display forms are tables run in a
 * loop, range limits single expectations. The tests share no state.
 */
#include "numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestor;

TEST(NumericTest, AcceptsAndRefuses) {
  struct Case { const char* text; bool numeric; };
  // Blanks around a number are tolerated, but an inner blank or a comma is refused, as are inf,
  // nan and hex, which strtod would accept.
  const Case cases[] = {
      {"5", true},       {" 5 ", true},     {"+5", true},     {"-5", true},
      {"2.50", true},    {".5", true},      {"5.", true},     {"1e3", true},
      {"1E-3", true},    {"-2.5e+02", true}, {"\t7", true},
      {"", false},       {"   ", false},    {".", false},     {"+", false},
      {"1e", false},     {"e5", false},     {"1,5", false},   {"1 000", false},
      {"abc", false},    {"5x", false},     {"--5", false},   {"inf", false},
      {"nan", false},    {"0x10", false},   {"1.2.3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
}

TEST(NumericTest, ValuesAndRangeLimits) {
  EXPECT_EQ(NumericValue(" 2.50 "), 2.5);
  EXPECT_EQ(NumericValue("-1e3"), -1000.0);
  EXPECT_EQ(NumericValue("1e-400"), 0.0);  // underflow rounds to 0
  EXPECT_FALSE(NumericValue("1e400").has_value());
  EXPECT_FALSE(NumericValue("1e999999999999999999999").has_value());
  // Exponents at the edge of the range of long: no overflow while telling the two apart.
  EXPECT_FALSE(NumericValue("1e9223372036854775807").has_value());
  EXPECT_FALSE(NumericValue("1e00009223372036854775807").has_value());
  EXPECT_EQ(NumericValue("1e-9223372036854775808"), 0.0);
  // 0.001 is 1e-3, so the true exponent lies three below the written one, past the minimum of a
  // 64-bit long.
  EXPECT_EQ(NumericValue("0.001e-9223372036854775807"), 0.0);
  EXPECT_EQ(SingleValue("1.23456789"), 1.23456789f);
  EXPECT_FALSE(SingleValue("1e39").has_value());  // beyond single precision
  EXPECT_TRUE(NumericValue("1e39").has_value());
}

TEST(DisplayForm, Numbers) {
  struct Case { double value; bool single; const char* text; };
  const Case cases[] = {
      {2.5, false, " 2.5"},
      {3, false, " 3"},
      {-3, false, "-3"},
      {0, false, " 0"},
      {-0.0, false, " 0"},
      {18000, false, " 18000"},
      {123.5, false, " 123.5"},
      {1.23456789, false, " 1.23456789"},
      {1.23456789, true, " 1.234568"},
      {0.1, true, " 0.1"},
      {0.5, false, " 0.5"},
      {1234567, true, " 1234567"},
      {1e20, false, " 1E+20"},
      {123456789012345.0, false, " 123456789012345"},
  };
  for (const auto& c : cases) {
    // The cast passes a float, so 1.23456789 shows seven significant digits there but nine as a
    // double.
    std::string got = c.single ? DisplayForm(static_cast<float>(c.value)) : DisplayForm(c.value);
    EXPECT_EQ(got, c.text) << c.value;
  }
  // Unlike DisplayForm, ShortForm puts no blank before a positive number.
  EXPECT_EQ(ShortForm(1.23456789f), "1.234568");
  EXPECT_EQ(ShortForm(2.5), "2.5");
}
