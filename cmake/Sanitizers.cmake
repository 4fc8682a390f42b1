if(QM_SANITIZE)
  # float-cast-overflow is not part of "undefined" in GCC: a double too large for the integer it is cast to
  # (a parameter of 1e9 turned into a pixel count, say) is undefined too, and is caught with the rest.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  # The suite links about a hundred programs carrying the sanitizers' debug information; lld links them in half
  # the time of the default linker, most of it at the end of the build, where little else runs beside it.
  find_program(QM_LLD ld.lld)
  if(QM_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
if(QM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
