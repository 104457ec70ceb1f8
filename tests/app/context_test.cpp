// The application context and the default window icon.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "icons/embedded_icons.h"
#include "manifest/app_context.h"
#include "manifest/window_icon.h"
#include "platform/image/png_container.h"
#include "platform/image/png_decode.h"
#include "platform/thread/stack_thread.h"
#include "src/app/run_app.h"

namespace {

// Finds the embedded window icon with this pixel size and copies its PNG bytes. It returns an
// empty vector if no such size exists, so callers that need real data assert on the size.
std::vector<std::uint8_t> embedded_png(std::uint32_t size) {
  for (const auto& image : korvana::icons::window_icon_images()) {
    if (image.size == size) {
      return {image.png.begin(), image.png.end()};
    }
  }
  return {};
}

// Generating the context with an empty asset source still fills every fixed field. The single
// plugin entry is the deep-link configuration, compared as dumped JSON text.
TEST(ContextTest, HoldsTheConfiguredValues) {
  const platform::Context context = korvana::generate_context({});
  EXPECT_EQ(context.product_name, "Korvana Workspace");
  EXPECT_EQ(context.executable_name, "korvana-workspace");
  EXPECT_EQ(context.version, "0.1.0");
  EXPECT_EQ(context.identifier, "com.korvana.workspace");
  EXPECT_EQ(context.identifier.size(), 21U);
  EXPECT_EQ(context.capabilities, std::vector<std::string>{"local-launcher"});
  ASSERT_EQ(context.plugins.size(), 1U);
  EXPECT_EQ(context.plugins.at("deep-link").dump(), R"({"desktop":{"schemes":["korvana"]}})");
  EXPECT_EQ(context.package_info.name, "Korvana Workspace");
  EXPECT_EQ(context.package_info.version, (platform::SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(context.package_info.authors, "");
  EXPECT_EQ(context.package_info.description, "Korvana Workspace desktop app");
  EXPECT_EQ(context.package_info.crate_name, "korvana-desktop");
  EXPECT_EQ(context.packaging.bundle_icons,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
}

// The identifier may contain only lowercase ASCII letters and dots; a digit, a hyphen or a capital
// letter fails.
TEST(ContextTest, IdentifierIsLowerCaseLettersAndDots) {
  const platform::Context context = korvana::generate_context({});
  for (const char c : context.identifier) {
    EXPECT_TRUE((c >= 'a' && c <= 'z') || c == '.') << c;
  }
}

// The icon is decoded to 32x32 RGBA, which is 32*32*4 = 4096 bytes.
TEST(ContextTest, DefaultWindowIconIsTheOpaqueCornerlessThirtyTwoPixelImage) {
  const platform::Context context = korvana::generate_context({});
  ASSERT_TRUE(context.default_window_icon.has_value());
  const platform::Image& icon = *context.default_window_icon;
  EXPECT_EQ(icon.width, 32U);
  EXPECT_EQ(icon.height, 32U);
  ASSERT_EQ(icon.rgba.size(), 32U * 32U * 4U);
  // Rounded corners are transparent; the middle of the dark square is opaque.
  EXPECT_EQ(icon.rgba[3], 0);
  // For row 16, column 4: (16*32 + 4)*4 = 2064 is the red byte of that pixel, and 2064 + 3 is its
  // alpha.
  const std::size_t centre_left = (16U * 32U + 4U) * 4U;
  EXPECT_EQ(icon.rgba[centre_left + 3], 255);
  EXPECT_LT(icon.rgba[centre_left], 64);  // dark red channel
}

// The callback passed in becomes context.assets and answers exactly as given: the bytes for a
// known path, and nullopt for any other path.
TEST(ContextTest, AssetsGivenToTheContextAreItsAssetSource) {
  const platform::Context context = korvana::generate_context(
      [](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
        if (path == "/index.html") {
          return std::vector<std::uint8_t>{'<', 'p', '>'};
        }
        return std::nullopt;
      });
  ASSERT_TRUE(context.assets);
  EXPECT_EQ(context.assets("/index.html"), (std::vector<std::uint8_t>{'<', 'p', '>'}));
  EXPECT_FALSE(context.assets("/other").has_value());
}

// Metrics of 0 or below fall back to 32. Any positive metric, even 1, is used as it is.
TEST(WindowIconTest, SystemIconSizeBelowOneFallsBackToThirtyTwo) {
  struct Case {
    int metric;
    std::uint32_t expected;
  };
  for (const Case c : {Case{0, 32}, Case{-5, 32}, Case{1, 1}, Case{48, 48}}) {
    EXPECT_EQ(korvana::icon_size_from_metric(c.metric), c.expected) << c.metric;
  }
}

// Each embedded image must decode to size*size*kBytesPerPixel bytes, and the table must list
// exactly these six sizes in ascending order.
TEST(WindowIconTest, EveryEmbeddedSizeDecodesToItsSize) {
  const auto images = korvana::icons::window_icon_images();
  std::vector<std::uint32_t> sizes;
  for (const auto& image : images) {
    sizes.push_back(image.size);
    const auto icon = korvana::load_window_icon(images, image.size);
    ASSERT_TRUE(icon.has_value()) << image.size;
    EXPECT_EQ(icon->rgba.size(), std::size_t{image.size} * image.size * platform::kBytesPerPixel);
  }
  EXPECT_EQ(sizes, (std::vector<std::uint32_t>{16, 24, 32, 48, 64, 256}));
}

TEST(WindowIconTest, MissingOrUndecodableImageGivesNoIcon) {
  // Flips bits from offset 40 up to the last 12 bytes. The signature and header chunk end before
  // offset 40, and the last 12 bytes are the end chunk, so only the data in between is damaged.
  auto corrupt = embedded_png(32);
  ASSERT_GT(corrupt.size(), 64U);
  // Damage the compressed pixel data, leaving the signature and header intact.
  for (std::size_t i = 40; i < corrupt.size() - 12; ++i) {
    corrupt[i] = static_cast<std::uint8_t>(corrupt[i] ^ 0x5A);
  }
  auto truncated = embedded_png(32);
  truncated.resize(truncated.size() / 2);
  const std::vector<std::uint8_t> not_an_image{'h', 'e', 'l', 'l', 'o'};
  const auto wrong_size = embedded_png(16);

  // For size 32, each table must give no icon: an empty table, damaged or cut data, bytes that are
  // not a PNG, an empty entry, an image whose decoded size differs from its label, and a table
  // with no 32 entry. So the loader checks the decoded size, not just the label.
  const std::vector<korvana::icons::EmbeddedImage> tables[] = {
      {},
      {{32, corrupt}},
      {{32, truncated}},
      {{32, not_an_image}},
      {{32, {}}},
      {{32, wrong_size}},  // labelled 32 but holds a 16 px image
      {{16, wrong_size}},  // no 32 px entry at all
  };
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    EXPECT_FALSE(korvana::load_window_icon(tables[i], 32).has_value()) << "table " << i;
  }
}

TEST(PngDecodeTest, ValidImageGivesWidthTimesHeightTimesFourRgbaBytes) {
  const auto png = embedded_png(24);
  const auto image = platform::image::decode_rgba(png);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width, 24U);
  EXPECT_EQ(image->height, 24U);
  EXPECT_EQ(image->rgba.size(), 24U * 24U * 4U);
}

// is_complete_png and decode_rgba must both refuse every damaged copy, so a file that one of them
// accepts while the other refuses is caught.
TEST(PngContainerTest, AcceptsOnlyWholeFilesWithValidChunks) {
  const auto good = embedded_png(16);
  ASSERT_TRUE(platform::image::is_complete_png(good));
  // A PNG ends with a 12-byte IEND chunk: a 4-byte zero length, 4 type bytes and a 4-byte CRC. So
  // iend is the offset where that chunk starts.
  const std::size_t iend = good.size() - 12;  // the last chunk: length 0, "IEND", CRC
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  };
  // Offset 29 is the first byte of the header's CRC: 8 signature bytes, then 4 length, 4 type and
  // 13 data bytes. Offset 8 is the top byte of the first chunk's length, and 0x7F there makes the
  // length far exceed the file. iend - 20 flips a bit 20 bytes before the end chunk, which the
  // chunk CRC must catch.
  const Case cases[] = {
      {"wrong signature", [](auto& b) { b[1] = 'Q'; }},
      {"header CRC wrong", [](auto& b) { b[29] ^= 1; }},
      {"pixel data bit flipped", [iend](auto& b) { b[iend - 20] ^= 0x10; }},
      {"end chunk missing", [iend](auto& b) { b.resize(iend); }},
      {"cut inside a chunk", [](auto& b) { b.resize(b.size() / 2); }},
      {"bytes after the end chunk", [](auto& b) { b.push_back(0); }},
      {"length larger than the file", [](auto& b) { b[8] = 0x7F; }},
      {"signature only", [](auto& b) { b.resize(8); }},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(platform::image::is_complete_png(bytes)) << c.name;
    EXPECT_FALSE(platform::image::decode_rgba(bytes).has_value()) << c.name;
  }
}

// Inside the spawned body, Linux-only pthread calls read the running thread's stack size and name.
// The stack must be at least 8*1024*1024 = 8388608 bytes, and the thread must differ from the
// caller.
TEST(ContextThreadTest, RunsOnANamedThreadWithTheRequestedStack) {
  std::size_t stack_size = 0;
  std::string name;
  bool on_other_thread = false;
  const pthread_t caller = pthread_self();
  auto thread = platform::thread::StackThread::spawn(
      std::string(korvana::kContextThreadName), korvana::kContextThreadStackBytes, [&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        pthread_attr_getstacksize(&attr, &stack_size);
        pthread_attr_destroy(&attr);
        char buffer[32] = {};
        // Linux thread names hold at most 15 characters plus the terminator, so 32 bytes is
        // enough; the zeroed buffer keeps the name terminated.
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        on_other_thread = pthread_equal(pthread_self(), caller) == 0;
      });
  ASSERT_TRUE(thread.has_value());
  ASSERT_TRUE(thread->join().has_value());
  EXPECT_GE(stack_size, std::size_t{8} * 1024 * 1024);
  EXPECT_EQ(name, "korvana-context");
  EXPECT_TRUE(on_other_thread);
  // The first join consumes the thread, so a second join must report an error.
  EXPECT_FALSE(thread->join().has_value());  // a thread is joined once
}

// build_context must return a context carrying the generated identifier and default icon.
TEST(ContextThreadTest, BuildContextReturnsTheGeneratedContext) {
  const platform::Context context = korvana::build_context({});
  EXPECT_EQ(context.identifier, "com.korvana.workspace");
  EXPECT_TRUE(context.default_window_icon.has_value());
}

}  // namespace
