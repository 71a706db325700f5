# Build settings: each is a cache variable, written into one generated source file.
set(ORVANE_APPLICATION_ID "app.orvane.launcher" CACHE STRING "Application identifier")
set(ORVANE_SERVICE_HOST "service.orvane.invalid" CACHE STRING
    "Host of the makers' service (social, updates, development access)")
set(ORVANE_UPDATER_PUBLIC_KEY "" CACHE STRING "minisign public key of updates; empty disables self-update")
set(ORVANE_CURSEFORGE_API_KEY "" CACHE STRING "CurseForge API key; empty until configured")
set(ORVANE_SIGN_IN_CLIENT_ID "00000000402b5328" CACHE STRING "Microsoft sign-in client id")
set(ORVANE_SIGN_IN_TITLE_ID "1794566092" CACHE STRING "Xbox title id")
set(ORVANE_VERSION "0.1.0" CACHE STRING "Launcher version")

# orvane_settings(NAME TEST_BUILD): a library holding the settings; the e2e program's variant
# trusts a test authority and takes its updater key from the environment.
function(orvane_settings name test_build)
  set(ORVANE_TEST_BUILD ${test_build})
  configure_file(${CMAKE_SOURCE_DIR}/platform/build_settings.cpp.in
                 ${CMAKE_BINARY_DIR}/generated/${name}.cpp @ONLY)
  add_library(${name} STATIC ${CMAKE_BINARY_DIR}/generated/${name}.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
endfunction()
