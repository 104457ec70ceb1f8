# Writes a resource script holding the icon group 32512 (the program's default window icon) whose
# images are the PNG files of icons/, one per size. The icon group is written out as its raw
# directory (GRPICONDIR), since windres builds one only from an .ico file, and icons/icon.ico
# holds bitmaps where the program carries PNG images.
set(KORVANA_ICON_SIZES 16 24 32 48 64 256)
set(KORVANA_ICON_GROUP_ID 32512)

function(korvana_icon_group_rc output)
  set(rt_icon 3)
  set(rt_group_icon 14)
  set(images "")
  set(directory "  0, 1, ")  # reserved, type 1 (icon)
  list(LENGTH KORVANA_ICON_SIZES count)
  string(APPEND directory "${count}")
  set(image_id 1)
  foreach(size ${KORVANA_ICON_SIZES})
    set(png "${KORVANA_ROOT}/icons/window-${size}.png")
    file(SIZE "${png}" png_bytes)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${png}")
    # One byte each for width and height; 256 is written as 0.
    math(EXPR side "${size} % 256")
    math(EXPR width_height "${side} | (${side} << 8)" OUTPUT_FORMAT HEXADECIMAL)
    string(APPEND images "${image_id} ${rt_icon} \"${png}\"\n")
    # width|height, colours|reserved, planes, bits per pixel, bytes (32-bit), image id
    string(APPEND directory ",\n  ${width_height}, 0, 1, 32, ${png_bytes}L, ${image_id}")
    math(EXPR image_id "${image_id} + 1")
  endforeach()
  # Rewritten only when it changes, so that a new configure does not rebuild the resources.
  file(CONFIGURE OUTPUT "${output}" CONTENT
    "${images}\n${KORVANA_ICON_GROUP_ID} ${rt_group_icon}\nBEGIN\n${directory}\nEND\n")
endfunction()
