// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/testing/temp_folder.h"

namespace single_instance_test {

using TempDir = platform::testing::TempFolder;

}  // namespace single_instance_test
