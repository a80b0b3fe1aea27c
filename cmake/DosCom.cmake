# add_dos_com(NAME source...): a .COM program for MS-DOS, built by the host
# g++ in 16-bit mode with our own start-up code and linker script.
find_program(DOS_LD ld REQUIRED)
# Small code for a 16-bit image: arguments in registers (-mregparm=3; the
# assembler entry DosExec says regparm(0)), no frame pointer, no jump tables,
# no inlining of a function only because it is called once.
set(DOS_CXX_FLAGS
  -std=c++17 -m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic
  -fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics
  -ffunction-sections -fdata-sections -mregparm=3 -fomit-frame-pointer -fno-inline-functions-called-once -fno-jump-tables
  -DZODADUDI_TEXT_BUFFER_SIZE=${ZODADUDI_DOS_TEXT_BUFFER} -DZODADUDI_PASS_BUFFER_SIZE=${ZODADUDI_PASS_BUFFER}
  -Wall -Wextra)

function(add_dos_com name)
  set(objects)
  set(dir ${CMAKE_BINARY_DIR}/dos-obj/${name})
  foreach(src dos/start.S dos/crt.cc ${ARGN})
    string(MAKE_C_IDENTIFIER ${src} obj)
    set(out ${dir}/${obj}.o)
    if(src MATCHES "\\.S$")
      set(flags -m16 -c)
    else()
      set(flags ${DOS_CXX_FLAGS} -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR} -c)
    endif()
    # The compiler writes the headers each object depends on, so that a
    # changed header rebuilds it.
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${CMAKE_CXX_COMPILER} ${flags} -MD -MF ${out}.d ${CMAKE_SOURCE_DIR}/${src} -o ${out}
      DEPENDS ${CMAKE_SOURCE_DIR}/${src}
      DEPFILE ${out}.d
      COMMENT "DOS: ${src}" VERBATIM)
    list(APPEND objects ${out})
  endforeach()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${DOS_LD} -m elf_i386 -nostdlib --gc-sections -T ${CMAKE_SOURCE_DIR}/dos/com.ld
            -Map ${dir}/${name}.map -o ${CMAKE_BINARY_DIR}/${name} ${objects}
    DEPENDS ${objects} ${CMAKE_SOURCE_DIR}/dos/com.ld
    COMMENT "DOS: linking ${name}" VERBATIM)
  string(MAKE_C_IDENTIFIER ${name} target)
  add_custom_target(${target} ALL DEPENDS ${CMAKE_BINARY_DIR}/${name})
endfunction()
