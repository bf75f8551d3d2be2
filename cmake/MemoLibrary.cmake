# memo_add_library(<name>)
# Makes the folder that calls it one static library named <name>. Its headers are included as
# "<folder>/Header.h", but only by the library itself and by targets that link it: each library
# gets an include root of its own that holds just its folder, so an include that runs against
# the layers does not compile.
function(memo_add_library name)
    add_library(${name} STATIC)
    memo_expose_folder(${name} ${name})
endfunction()

# Gives <target> an include root in which <folder> is this source folder.
function(memo_expose_folder target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# Gives <target> an include root that holds only the header <file> of this source folder, as
# "<folder>/<file>": a narrow interface for a neighbour that may use that one header.
function(memo_expose_header target folder file)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    file(MAKE_DIRECTORY ${root}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${file} ${root}/${folder}/${file} SYMBOLIC)
    target_include_directories(${target} INTERFACE ${root})
endfunction()
