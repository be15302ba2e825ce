# The decoders that read outside input are compiled here from source, with the fuzz build's
# instrumentation, in place of Debian's prebuilt libraries: only then does coverage see
# inside them. The normal build keeps Debian's libraries.
#
# The XML parser comes from Debian's source package of the installed version
# (tools/fuzz.sh fetches it into KILN_FUZZ_PUGIXML_SOURCE); every find_package(pugixml)
# of the build then resolves to the instrumented library.
set(KILN_FUZZ_PUGIXML_SOURCE "" CACHE PATH "Unpacked pugixml source package for the fuzz build")
if(NOT EXISTS "${KILN_FUZZ_PUGIXML_SOURCE}/src/pugixml.cpp")
  message(FATAL_ERROR "KILN_FUZZ_PUGIXML_SOURCE must name the unpacked pugixml source "
                      "package (tools/fuzz.sh fetches it)")
endif()
add_library(kiln_fuzz_pugixml STATIC "${KILN_FUZZ_PUGIXML_SOURCE}/src/pugixml.cpp")
target_include_directories(kiln_fuzz_pugixml SYSTEM PUBLIC "${KILN_FUZZ_PUGIXML_SOURCE}/src")
target_compile_options(kiln_fuzz_pugixml PRIVATE -w)
foreach(name pugixml::pugixml pugixml::static pugixml::shared)
  add_library(${name} ALIAS kiln_fuzz_pugixml)
endforeach()
file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/pugixml-config.cmake"
  "# The fuzz build's own instrumented pugixml targets are already defined.\n")
file(STRINGS "${KILN_FUZZ_PUGIXML_SOURCE}/src/pugixml.hpp" version_line
  REGEX "^#[ \t]*define PUGIXML_VERSION [0-9]+")
string(REGEX MATCH "[0-9]+$" version "${version_line}")
math(EXPR major "${version} / 1000")
math(EXPR minor "${version} % 1000 / 10")
file(WRITE "${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/pugixml-config-version.cmake"
  "set(PACKAGE_VERSION ${major}.${minor})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")

# stb_image is a single header: its implementation is compiled in an instrumented object
# that every fuzz target links, so its definitions take the place of Debian's libstb.
pkg_check_modules(KILN_FUZZ_STB REQUIRED stb)
add_library(kiln_fuzz_stb_image OBJECT "${CMAKE_CURRENT_LIST_DIR}/StbImage.c")
target_include_directories(kiln_fuzz_stb_image SYSTEM PRIVATE ${KILN_FUZZ_STB_INCLUDE_DIRS})
target_compile_options(kiln_fuzz_stb_image PRIVATE -w)
