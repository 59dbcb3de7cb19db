# Every target of the project compiles with warnings on, and every warning is an error.
# Packagers whose newer compiler warns about something new may turn the errors off with
# -DSETUP_WERROR=OFF; the warnings themselves stay on.
option(SETUP_WERROR "Treat compiler warnings as errors" ON)

function(setup_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${SETUP_WERROR}>:/WX>)
    # The program opens its files with the standard fopen on purpose.
    target_compile_definitions(${target} PRIVATE _CRT_SECURE_NO_WARNINGS)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wsign-conversion $<$<BOOL:${SETUP_WERROR}>:-Werror>)
  endif()
endfunction()
