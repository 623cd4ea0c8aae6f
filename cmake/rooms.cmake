# SPDX-License-Identifier: GPL-3.0-or-later
# Which room (top-level folder of code) may include which. This table is the
# one place the arrows are written: every room's library links exactly the
# rooms it may use, and check_rooms.cmake fails the build when a file includes
# a room that is not listed for its own, or Qt outside the rooms marked QT.
# Arrows point down only: a room lists only rooms above it in this table.
set(ZELMOR_ROOMS bytes image platform colour scale decode encoding lines overlay generate
  inspect extract cli app)
set(ZELMOR_ROOM_bytes_USES)
set(ZELMOR_ROOM_image_USES)
set(ZELMOR_ROOM_platform_USES image QT)
set(ZELMOR_ROOM_colour_USES image platform)
set(ZELMOR_ROOM_scale_USES image)
set(ZELMOR_ROOM_decode_USES bytes image platform colour scale)
set(ZELMOR_ROOM_encoding_USES bytes image)
set(ZELMOR_ROOM_lines_USES image platform)
set(ZELMOR_ROOM_overlay_USES bytes image platform decode encoding lines)
set(ZELMOR_ROOM_generate_USES bytes image platform colour scale decode encoding lines overlay)
set(ZELMOR_ROOM_inspect_USES bytes image platform decode encoding overlay)
set(ZELMOR_ROOM_extract_USES bytes image platform decode encoding overlay)
set(ZELMOR_ROOM_cli_USES bytes image platform colour scale decode encoding lines overlay
  generate inspect extract QT)
set(ZELMOR_ROOM_app_USES bytes image platform colour scale decode encoding lines overlay
  generate inspect QT)

# Links `target` (the library of `room`) PUBLIC to the libraries of the rooms
# it may use.
function(zelmor_link_room target room)
  foreach(used IN LISTS ZELMOR_ROOM_${room}_USES)
    if(used STREQUAL "QT")
      continue()
    endif()
    if(used STREQUAL "bytes")
      target_link_libraries(${target} PUBLIC zelmor_bytes)
    else()
      target_link_libraries(${target} PUBLIC zelmor_${used})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC zelmor_options)
endfunction()
