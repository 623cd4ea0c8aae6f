# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in a build folder makes zelmor_<version>_<arch>.deb.
set(ZELMOR_MAINTAINER "Zelmor developers <zelmor@users.noreply.github.com>" CACHE STRING
  "The Maintainer field of the Debian package")

# dpkg-shlibdeps sees only the linked libraries; those shared_library.cpp
# opens on first use are named here by the packages that ship their SONAMEs
# on the build machine.
set(lazy_packages)
find_program(ZELMOR_DPKG_QUERY dpkg-query)
get_target_property(lazy_definitions zelmor_lazy_library_sonames INTERFACE_COMPILE_DEFINITIONS)
if(ZELMOR_DPKG_QUERY AND lazy_definitions)
  foreach(definition IN LISTS lazy_definitions)
    if(definition MATCHES "_SONAME=\"?([^\"]+)\"?$")
      set(soname ${CMAKE_MATCH_1})
      execute_process(COMMAND ${ZELMOR_DPKG_QUERY} -S "*/${soname}"
        OUTPUT_VARIABLE owners RESULT_VARIABLE failed ERROR_QUIET)
      if(failed OR NOT owners MATCHES "^([^:,]+)")
        message(WARNING "No Debian package ships ${soname}; the package will not depend on it")
      else()
        list(APPEND lazy_packages ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lazy_packages)
  list(SORT lazy_packages)
endif()
# WebP and TIFF come through Qt's image plugins, which nothing links.
list(APPEND lazy_packages qt6-image-formats-plugins)
# Every label of the dialog is Chinese and a minimal system has no font with
# Han glyphs, so without one the dialog shows only empty boxes. The dialog
# asks for WenQuanYi Micro Hei by name, and it is the small one.
list(APPEND lazy_packages "fonts-wqy-microhei | fonts-noto-cjk")
list(JOIN lazy_packages ", " lazy_depends)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zelmor developers")
set(CPACK_PACKAGE_CONTACT "${ZELMOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture to Windows icon (.ico) converter")
set(CPACK_PACKAGE_DESCRIPTION
  "Zelmor turns pictures (PNG, JPEG, BMP, GIF, WebP, TIFF, TGA, HEIC, AVIF,
JPEG XL and SVG) into Windows icon files of chosen sizes and colour depths,
optionally with random lines drawn over every image, and redraws existing
icons. It inspects icons and names the faults that Windows, browsers and
build tools refuse.
.
The package holds the dialog, Zelmor, and zelmor-cli, which runs the same
engines for scripts and batch work.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELMOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/zelmor/zelmor")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${lazy_depends}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
