// Reading a bridge request's body from the engine's stream: whole, bounded, and a failed read
// reported instead of being taken as the end of the body.
#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/glib/owned.h"
#include "platform/ipc/bridge_protocol.h"
#include "platform/ipc/webkit/webkit_bridge.h"

namespace {

using platform::glib::GObjectRef;
using platform::ipc::kMaxBridgeBodyBytes;
using platform::ipc::webkit::read_request_body;

// The stream reads its own `GBytes`, so `bytes` may change after this returns.
GObjectRef<GInputStream> memory_stream(const std::vector<std::uint8_t>& bytes) {
  const platform::glib::GBytesPtr data(g_bytes_new(bytes.data(), bytes.size()));
  return GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(data.get()));
}

TEST(RequestBody, IsReadWholeUpToOneBytePastTheLimit) {
  struct Case {
    std::string name;
    std::size_t size;
    std::size_t expected;
  };
  // The reader stops one byte past the limit, so a body of three times the limit comes back as
  // limit plus one, enough to show it is oversized.
  const std::vector<Case> cases{
      {"empty", 0, 0},
      {"small", 17, 17},
      {"at the limit", kMaxBridgeBodyBytes, kMaxBridgeBodyBytes},
      {"far over the limit", kMaxBridgeBodyBytes * 3, kMaxBridgeBodyBytes + 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<std::uint8_t> bytes(test.size);
    // `i * 7` wraps at 256, so a shifted or repeated chunk fails the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    const auto stream = memory_stream(bytes);
    const auto body = read_request_body(stream.get());
    ASSERT_TRUE(body.has_value()) << body.error();
    ASSERT_EQ(body->size(), test.expected);
    // Only the prefix that was read is compared against the source.
    EXPECT_TRUE(std::equal(body->begin(), body->end(), bytes.begin()));
  }
}

TEST(RequestBody, FailedReadIsAnErrorNotAnEmptyBody) {
  // Reading a directory fails (EISDIR) on the first read.
  const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  // TRUE makes the stream close the descriptor.
  const auto stream = GObjectRef<GInputStream>::adopt(g_unix_input_stream_new(directory, TRUE));
  const auto body = read_request_body(stream.get());
  ASSERT_FALSE(body.has_value());
  // Only the prefix is fixed; the system's error text follows it.
  EXPECT_TRUE(body.error().starts_with("Invalid page bridge request: the body could not be read: "))
      << body.error();
}

}  // namespace
