// What a fuzz target asserts beyond crashes: a broken invariant stops the run as a finding.
#pragma once

#include <cstdlib>

namespace fuzz {

inline void require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace fuzz
