# Every target of the project compiles with warnings on, and every warning is an error.
# Packagers whose newer compiler warns about something new may turn the errors off with
# -DSETUP_WERROR=OFF; the warnings themselves stay on.
option(SETUP_WERROR "Treat compiler warnings as errors" ON)

function(setup_warnings target)
  if(MSVC)
    # /W4 holds the counterparts of GCC's list (conversion, sign and shadowing warnings);
    # /permissive- holds MSVC to the standard as GCC's -Wpedantic does; /utf-8 reads the
    # sources and stores their strings as UTF-8, as GCC does, whatever the machine's code page.
    target_compile_options(${target} PRIVATE /W4 /permissive- /utf-8
                                             $<$<BOOL:${SETUP_WERROR}>:/WX>)
    # The program opens its files with the standard fopen on purpose.
    target_compile_definitions(${target} PRIVATE _CRT_SECURE_NO_WARNINGS)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion $<$<BOOL:${SETUP_WERROR}>:-Werror>)
  endif()
endfunction()
