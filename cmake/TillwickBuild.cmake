# What every target of ours is built with, in one place.

option(TILLWICK_WERROR "Fail the build on any compiler warning (CI sets it)" OFF)
option(TILLWICK_FORCE_ASSERTS "Keep Q_ASSERT in optimized builds" OFF)

add_library(tillwick_build_options INTERFACE)
target_compile_features(tillwick_build_options INTERFACE cxx_std_20)
target_compile_options(tillwick_build_options INTERFACE -Wall -Wextra $<$<BOOL:${TILLWICK_WERROR}>:-Werror>)
# Qt 6.7 and later refuse a connect without a context object, whose lambda could outlive what it uses.
target_compile_definitions(tillwick_build_options INTERFACE
    QT_NO_CONTEXTLESS_CONNECT $<$<BOOL:${TILLWICK_FORCE_ASSERTS}>:QT_FORCE_ASSERTS>)

file(GLOB TILLWICK_STYLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/Styles/*.Style)

# The program looks for its style sheets in Styles/ beside itself: every program of ours that opens
# the main window (the program, the tests, the benchmarks) gets a copy beside it.
function(tillwick_copy_styles target folder)
    set(copies)
    foreach(style IN LISTS TILLWICK_STYLES)
        get_filename_component(name ${style} NAME)
        list(APPEND copies ${folder}/Styles/${name})
    endforeach()
    add_custom_command(OUTPUT ${copies}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/Styles
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TILLWICK_STYLES} ${folder}/Styles
        DEPENDS ${TILLWICK_STYLES}
        COMMENT "Copying the style sheets to ${folder}/Styles")
    add_custom_target(${target} DEPENDS ${copies})
endfunction()
