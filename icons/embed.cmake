# Writes OUTPUT: a C++ source with one byte array per square window-icon image and the table
# window_icon_images(). Called as: cmake -DOUTPUT=... -DSIZES="16;24" -DSOURCE_DIR=... -P embed.cmake
set(body "")
set(table "")
foreach(size IN LISTS SIZES)
  file(READ "${SOURCE_DIR}/window-${size}.png" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  string(APPEND body "constexpr std::uint8_t kWindow${size}[] = {\n    ${bytes}};\n")
  string(APPEND table "    EmbeddedImage{${size}, std::span<const std::uint8_t>(kWindow${size})},\n")
endforeach()
list(LENGTH SIZES count)
file(WRITE "${OUTPUT}.tmp"
"// Generated from icons/window-*.png by icons/embed.cmake.
#include \"icons/embedded_icons.h\"

#include <array>

namespace korvana::icons {

namespace {
${body}
constexpr std::array<EmbeddedImage, ${count}> kImages{
${table}};
}  // namespace

std::span<const EmbeddedImage> window_icon_images() { return kImages; }

}  // namespace korvana::icons
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
