# The release's programs: small, and the same bytes whichever folder they are built in and
# whenever. Sections that nothing uses are left out by the linker, the symbols are stripped,
# the PE headers carry no link time, and the paths of the sources and of the build folder do
# not reach the binaries (through assertions' file names, say).
set(release_compile_options -ffunction-sections -fdata-sections
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${release_compile_options}>")
add_link_options(-Wl,--gc-sections -s -Wl,--no-insert-timestamp)

# The release command names the zip after the version.
file(WRITE ${PROJECT_BINARY_DIR}/version.txt "${PROJECT_VERSION}\n")
