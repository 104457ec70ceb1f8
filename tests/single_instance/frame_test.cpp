/*
 * Checks the hand-over framing. encode_frame writes a four-byte kind and a four-byte payload
 * length, both little-endian, and then the payload. read_frame answers with a Frame, with
 * FrameIncomplete carrying how many bytes it needs, or with FrameRejected when the length is over
 * kMaxPayloadBytes. The tests pin the header bytes, the round trip with following bytes left
 * unread, every truncated prefix, the limit judged from the header alone, and an empty payload.
 */
#include "platform/single_instance/frame.h"

#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace {

using platform::single_instance::encode_frame;
using platform::single_instance::Frame;
using platform::single_instance::FrameIncomplete;
using platform::single_instance::FrameRejected;
using platform::single_instance::kFrameHeaderBytes;
using platform::single_instance::kMaxPayloadBytes;
using platform::single_instance::read_frame;
using namespace std::string_literals;

TEST(Frame, HeaderIsKindThenLengthLittleEndian) {
  // 1543 is 0x0607, so the kind reads 07 06 00 00, and the length 2 reads 02 00 00 00.
  EXPECT_EQ(encode_frame(1543, "ab"), "\x07\x06\0\0\x02\0\0\0ab"s);
}

TEST(Frame, ReadsBackWhatWasEncodedAndIgnoresWhatFollows) {
  const std::string bytes = encode_frame(1543, "/w\0/p"s) + "trailing";
  const auto read = read_frame(bytes);
  ASSERT_TRUE(std::holds_alternative<Frame>(read));
  EXPECT_EQ(std::get<Frame>(read).kind, 1543U);
  EXPECT_EQ(std::get<Frame>(read).payload, "/w\0/p"s);
}

TEST(Frame, EveryShortPrefixAsksForMore) {
  const std::string bytes = encode_frame(7, "payload");
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    // A buffer of exactly the prefix's size, so a read past it is a sanitizer finding.
    const std::string prefix = bytes.substr(0, size);
    const auto read = read_frame(prefix);
    ASSERT_TRUE(std::holds_alternative<FrameIncomplete>(read)) << size;
    // Below eight bytes only the header is asked for. Once the header is whole, the whole frame's
    // size is asked for: for "payload" that is 8 + 7 = 15.
    EXPECT_EQ(std::get<FrameIncomplete>(read).needed,
              size < kFrameHeaderBytes ? kFrameHeaderBytes : bytes.size());
  }
}

TEST(Frame, LengthBeyondTheLimitIsRejectedFromTheHeaderAlone) {
  const std::string header = "\x07\x06\0\0\xFF\xFF\xFF\xFF"s;
  EXPECT_TRUE(std::holds_alternative<FrameRejected>(read_frame(header)));
  // The length bytes 01 00 30 01 read little-endian as 0x01300001, one more than kMaxPayloadBytes.
  const std::string just_over = encode_frame(1543, "").substr(0, 4) + "\x01\0\x30\x01"s;
  EXPECT_TRUE(std::holds_alternative<FrameRejected>(read_frame(just_over)));
  // 00 00 30 01 is 0x01300000, exactly the limit, so it is allowed and the reader only waits for
  // the payload.
  const std::string at_limit = encode_frame(1543, "").substr(0, 4) + "\0\0\x30\x01"s;
  // Three bytes for each of the 6 MiB Linux passes to a program, and room for the directory.
  ASSERT_EQ(kMaxPayloadBytes, 0x1300000U);
  EXPECT_TRUE(std::holds_alternative<FrameIncomplete>(read_frame(at_limit)));
}

TEST(Frame, EmptyPayloadIsAFrame) {
  const auto read = read_frame(encode_frame(1542, ""));
  ASSERT_TRUE(std::holds_alternative<Frame>(read));
  EXPECT_EQ(std::get<Frame>(read).payload, "");
}

}  // namespace
