// Number texts: the one numeric test used by every field that takes a number,
// and the display form in which the program writes numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestor {

// True when text is numeric: optional blanks around, an optional sign, digits with an
// optional point (at least one digit), an optional exponent (e or E, optional sign,
// digits). The point is the separator whatever the locale; an empty text is not numeric.
bool IsNumeric(std::string_view text);

// The value of a numeric text in double precision; nullopt when the text is not numeric
// or its value is not finite in double precision.
std::optional<double> NumericValue(std::string_view text);

// The value of a numeric text rounded to single precision; nullopt when the text is not
// numeric or the value does not fit single precision (overflows to infinity).
std::optional<float> SingleValue(std::string_view text);

// Shortest decimal form, no leading blank: at most 15 significant digits for a double,
// 7 for a float; a point as separator, no trailing zeros, no point for a whole number.
// Very large or very small magnitudes use an exponent ("1E+20"). A number below 1 keeps
// its 0 before the point ("0.5").
std::string ShortForm(double value);
std::string ShortForm(float value);

// Display form: a blank where the number is not negative, a minus sign otherwise, then
// the short form of its magnitude.
std::string DisplayForm(double value);
std::string DisplayForm(float value);

}  // namespace kestor
