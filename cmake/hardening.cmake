# SPDX-License-Identifier: Apache-2.0
# The hardening Debian builds its packages with, for every Linux build that
# is not instrumented: buffer-overflow checks of the C library's functions
# where the size is known at compile time (_FORTIFY_SOURCE=2, which needs an
# optimizing build type), stack canaries in functions with arrays or
# addresses of locals, and a relocation table made read-only after loading
# with every symbol bound at start (relro, now). The compilers of Debian 12
# make position-independent executables by default.
# The sanitizer and fuzzing builds keep their own instrumentation alone;
# the Windows build links statically against mingw-w64's runtime, which has
# no fortified functions.
if(WIN32 OR VEZORAD_SANITIZE OR VEZORAD_FUZZ)
  return()
endif()
add_compile_options(-fstack-protector-strong)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
