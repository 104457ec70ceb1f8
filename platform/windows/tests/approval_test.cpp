/*
 * Checks record_approves on records of assorted lengths: the last eight bytes decide, approving
 * when all are zero, and any record shorter than eight bytes approves.
 */
#include "platform/windows/autostart/approval.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/settings/case_name.h"

namespace {

using korvana::PrintTo;
using platform::windows::autostart::kApprovedRecord;
using platform::windows::autostart::record_approves;

struct RecordCase {
  const char* name;
  std::vector<std::uint8_t> record;
  bool approves;
};

// Records under eight bytes, the empty one included, approve whatever they hold. A single non-zero
// byte in the final eight withholds, whatever precedes it, while non-zero leading bytes do not
// matter.
const RecordCase kRecordCases[] = {
    {"Empty", {}, true},
    {"ShorterThanEightBytes", {0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x01}, true},
    {"EnabledRecord", {kApprovedRecord.begin(), kApprovedRecord.end()}, true},
    {"FirstBytesOnlyNonZero", {0x03, 0x01, 0x02, 0x03, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    {"ExactlyEightZeroBytes", {0, 0, 0, 0, 0, 0, 0, 0}, true},
    {"ExactlyEightWithLastNonZero", {0, 0, 0, 0, 0, 0, 0, 1}, false},
    {"DisabledWithTimeStamp", {0x03, 0, 0, 0, 0x5A, 0x1B, 0xC4, 0x29, 0x7E, 0x40, 0xDA, 0x01}, false},
    {"NonZeroFirstOfLastEight", {0x02, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}, false},
    {"NonZeroVeryLastByte", {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, false},
    {"LongerRecordZeroTail", std::vector<std::uint8_t>(20, 0), true},
};

class ApprovalRecord : public testing::TestWithParam<RecordCase> {};

TEST_P(ApprovalRecord, LastEightBytesDecide) {
  EXPECT_EQ(record_approves(GetParam().record), GetParam().approves);
}

INSTANTIATE_TEST_SUITE_P(Records, ApprovalRecord, testing::ValuesIn(kRecordCases),
                         korvana::CaseName{});

// Pins kApprovedRecord byte for byte, since the login-start tests expect enable to write exactly
// this record.
TEST(ApprovalRecord, EnabledRecordIsTwelveBytesOfTwoThenZeros) {
  const std::vector<std::uint8_t> expected = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<std::uint8_t>(kApprovedRecord.begin(), kApprovedRecord.end()), expected);
}

}  // namespace
