// Names parameterised cases after their `name` field.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace korvana {

struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param_info) const {
    return param_info.param.name;
  }
};

// Prints a case by its name in failure messages instead of its bytes; a test file that declares
// cases in an unnamed namespace brings it in with `using korvana::PrintTo;`.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace korvana
