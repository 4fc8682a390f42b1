if(QM_SANITIZE)
  # float-cast-overflow is not part of "undefined" in GCC: a double too large for the integer it is cast to
  # (a parameter of 1e9 turned into a pixel count, say) is undefined too, and is caught with the rest.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
if(QM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
