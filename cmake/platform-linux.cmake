# The Linux backends of the platform layer. Every backend source is listed here, so what is built
# is what this file names; src/platform/CMakeLists.txt forms the libraries from these lists:
#   qf_platform_base     paths, processes, sockets, named sync, data protection, files (POSIX)
#   qf_platform_desktop  screen capture, input, desktop, key state (X11), text recognition
#   qf_platform_https    HTTPS requests (libcurl), for the programs that make them
# The libraries of a backend are linked PRIVATE: a program that links only the base never loads X11,
# Tesseract or libcurl. Paths are relative to src/platform.

find_package(X11 REQUIRED)
if(NOT X11_Xext_FOUND OR NOT X11_Xtst_FOUND OR NOT X11_XRes_FOUND OR NOT X11_Xi_FOUND)
  message(FATAL_ERROR "The X11 backend needs the XShm (Xext), XTest, XRes and XInput 2 (Xi) libraries")
endif()
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)

set(QF_PLATFORM_BASE_BACKEND posix)
set(QF_PLATFORM_BASE_SOURCES
  posix/child_process.cpp
  posix/files.cpp
  posix/instance_call.cpp
  posix/key_file_protection.cpp
  posix/loopback_socket.cpp
  posix/named_event.cpp
  posix/named_mutex.cpp
  posix/paths.cpp
  posix/process_wait.cpp
  posix/program_image.cpp
  posix/process_image.cpp
  posix/stop_signals.cpp
  posix/system_tuning.cpp
  posix/user_folders.cpp)
set(QF_PLATFORM_BASE_LIBS OpenSSL::Crypto)

set(QF_PLATFORM_DESKTOP_BACKEND "x11 (XShm, XTest, XRes, XInput 2)")
set(QF_PLATFORM_DESKTOP_SOURCES
  x11/connection.cpp
  x11/desktop.cpp
  x11/input_injector.cpp
  x11/key_state.cpp
  x11/key_translation.cpp
  x11/screen_grabber.cpp
  x11/shared_segment.cpp
  x11/window_properties.cpp)
set(QF_PLATFORM_DESKTOP_LIBS X11::X11 X11::Xext X11::Xtst X11::XRes X11::Xi)

# Text recognition (Tesseract): part of the desktop library; its backend files are listed here.
set(QF_PLATFORM_TEXT_RECOGNITION_SOURCES
  tesseract/language_packs.cpp
  tesseract/tesseract_recognizer.cpp)
if(QF_PLATFORM_TEXT_RECOGNITION_SOURCES)
  set(QF_PLATFORM_TEXT_RECOGNITION_BACKEND "tesseract ${TESSERACT_tesseract_VERSION}")
  list(APPEND QF_PLATFORM_DESKTOP_SOURCES ${QF_PLATFORM_TEXT_RECOGNITION_SOURCES})
  list(APPEND QF_PLATFORM_DESKTOP_LIBS PkgConfig::TESSERACT)
else()
  set(QF_PLATFORM_TEXT_RECOGNITION_BACKEND "none")
endif()

# HTTPS (libcurl): a library of its own on top of the base; its backend files are listed here.
set(QF_PLATFORM_HTTPS_SOURCES
  curl/curl_https_client.cpp
  curl/curl_response.cpp
  curl/session_share.cpp
  curl/trust_store.cpp)
set(QF_PLATFORM_HTTPS_LIBS CURL::libcurl OpenSSL::SSL OpenSSL::Crypto)
if(QF_PLATFORM_HTTPS_SOURCES)
  set(QF_PLATFORM_HTTPS_BACKEND "curl ${CURL_VERSION_STRING}")
else()
  set(QF_PLATFORM_HTTPS_BACKEND "none")
endif()

message(STATUS "Platform backends:")
message(STATUS "  base (paths, processes, sockets, named sync, data protection, files): ${QF_PLATFORM_BASE_BACKEND}")
message(STATUS "  desktop (capture, input, desktop, key state): ${QF_PLATFORM_DESKTOP_BACKEND}")
message(STATUS "  text recognition: ${QF_PLATFORM_TEXT_RECOGNITION_BACKEND}")
message(STATUS "  https: ${QF_PLATFORM_HTTPS_BACKEND}")
