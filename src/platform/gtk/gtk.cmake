# Desktop dialogs. The loader has no GTK link: it opens the module below with
# dlopen on the first dialog, so the program builds and runs without GTK.
add_library(vezorad_gtk_loader STATIC gtk/gtk_dialogs_loader.cpp)
target_include_directories(vezorad_gtk_loader PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_gtk_loader PUBLIC vezorad_util ${CMAKE_DL_LIBS})
