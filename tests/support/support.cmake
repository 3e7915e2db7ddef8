# What the tests and benchmarks of windows and of the whole program share: an Xvfb session,
# the programs started on it, screenshots, the windows xwininfo reports and a desktop
# window under them. Header-only beside it: the hand-moved frame clock (manual_clock.h).
# Included from the top level so that the benchmarks have it without the tests.
pkg_check_modules(WOB_TEST_SUPPORT_X11 REQUIRED IMPORTED_TARGET x11)
add_library(wob_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/desktop_window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x_windows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xvfb_session.cpp)
target_include_directories(wob_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(wob_test_support PUBLIC PkgConfig::WOB_TEST_SUPPORT_X11)
