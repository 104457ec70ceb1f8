// Which kinds the shell's permission handler is asked about for each engine request, and the
// one answer the engine gets back.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/gtk/permission_kinds.h"

namespace {

using platform::PermissionAnswer;
using platform::PermissionKind;
using platform::gtk::EngineRequest;
using platform::gtk::RequestType;
namespace kinds = platform::permission_kind;

// For user_media, audio gives microphone and video gives camera, in that order. Any display flag
// turns the request into a single kUnrecognised, even with audio, and user_media with no flag is
// kUnrecognised too. Other types map one to one, ignoring the device flags, and RequestType::other
// is kUnrecognised.
TEST(PermissionKindsTest, EngineRequestTypesMapToTheShellsNumbers) {
  struct Case {
    const char* name;
    EngineRequest request;
    std::vector<PermissionKind> expected;
  };
  const Case cases[] = {
      {"microphone", {.type = RequestType::user_media, .audio = true}, {kinds::kMicrophone}},
      {"camera", {.type = RequestType::user_media, .video = true}, {kinds::kCamera}},
      {"microphone and camera", {.type = RequestType::user_media, .audio = true, .video = true},
       {kinds::kMicrophone, kinds::kCamera}},
      {"screen capture", {.type = RequestType::user_media, .display = true}, {kinds::kUnrecognised}},
      {"screen capture with its sound",
       {.type = RequestType::user_media, .audio = true, .display = true},
       {kinds::kUnrecognised}},
      {"user media asking for no device", {.type = RequestType::user_media},
       {kinds::kUnrecognised}},
      {"geolocation", {.type = RequestType::geolocation}, {kinds::kGeolocation}},
      {"notifications", {.type = RequestType::notification}, {kinds::kNotifications}},
      {"clipboard read", {.type = RequestType::clipboard_read}, {kinds::kClipboardRead}},
      {"any other type", {.type = RequestType::other}, {kinds::kUnrecognised}},
      {"device flags on another type", {.type = RequestType::geolocation, .audio = true},
       {kinds::kGeolocation}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::gtk::permission_kinds(c.request), c.expected) << c.name;
  }
}

// Any Deny gives Deny. Otherwise any Default gives Default, and only all Allow gives Allow, so
// {Deny, Default} stays Deny. Each kind is still asked, in order, after a Deny.
TEST(PermissionKindsTest, ARequestIsAllowedOnlyWhenEveryAskedKindIs) {
  constexpr auto kAllow = PermissionAnswer::Allow;
  constexpr auto kDeny = PermissionAnswer::Deny;
  constexpr auto kDefault = PermissionAnswer::Default;
  struct Case {
    const char* name;
    std::vector<PermissionAnswer> answers;  // for microphone, then camera
    PermissionAnswer expected;
  };
  const Case cases[] = {
      {"one kind allowed", {kAllow}, kAllow},
      {"one kind left to the engine", {kDefault}, kDefault},
      {"one kind denied", {kDeny}, kDeny},
      {"both allowed", {kAllow, kAllow}, kAllow},
      {"camera left to the engine", {kAllow, kDefault}, kDefault},
      {"microphone left to the engine", {kDefault, kAllow}, kDefault},
      {"camera denied", {kAllow, kDeny}, kDeny},
      {"denial is not weakened by a later default", {kDeny, kDefault}, kDeny},
  };
  const std::vector<PermissionKind> kBoth{kinds::kMicrophone, kinds::kCamera};
  for (const Case& c : cases) {
    // The first answers.size() kinds of kBoth are used, so one-answer cases ask about the
    // microphone only.
    const std::vector<PermissionKind> asked_kinds(
        kBoth.begin(), kBoth.begin() + static_cast<std::ptrdiff_t>(c.answers.size()));
    std::vector<PermissionKind> asked;
    const PermissionAnswer answer =
        platform::gtk::combined_answer(asked_kinds, [&](PermissionKind kind) {
          // at() throws if combined_answer asks about more kinds than the case has answers.
          const PermissionAnswer given = c.answers.at(asked.size());
          asked.push_back(kind);
          return given;
        });
    EXPECT_EQ(answer, c.expected) << c.name;
    EXPECT_EQ(asked, asked_kinds) << c.name << ": every kind is asked, in order";
  }
}

}  // namespace
