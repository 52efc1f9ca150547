# Opções comuns a todo o código do projeto. Nenhum módulo do Qt aqui: cada
# biblioteca nomeia os seus (o banco, por exemplo, só Core e Sql).
add_library(vindara_opcoes INTERFACE)
target_compile_options(vindara_opcoes INTERFACE -Wall -Wextra -Wshadow -Wsuggest-override)
target_compile_definitions(vindara_opcoes INTERFACE VINDARA_VERSAO="${PROJECT_VERSION}")

# -DVINDARA_SANITIZAR=ON: endereços e comportamento indefinido, parando no
# primeiro erro de comportamento indefinido. Vale para todo alvo (testes,
# simulador e ferramentas também), por isso entra como opção global.
option(VINDARA_SANITIZAR "Compilar com os sanitizadores de endereço e de comportamento indefinido" OFF)
if(VINDARA_SANITIZAR)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
endif()

function(vindara_subpastas)
  foreach(p ${ARGN})
    add_subdirectory(${p})
  endforeach()
endfunction()

# vindara_biblioteca(nome [LIBS ...] [EXCLUIR arquivo ...])
# Uma biblioteca estática com os .cpp/.h/.qrc da pasta. LIBS diz tudo o que ela
# usa: as bibliotecas do projeto por baixo dela e os módulos do Qt.
function(vindara_biblioteca nome)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUIR" ${ARGN})
  file(GLOB fontes CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  foreach(x ${ARG_EXCLUIR})
    list(REMOVE_ITEM fontes ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  add_library(${nome} STATIC ${fontes})
  target_include_directories(${nome} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${nome} PUBLIC vindara_opcoes ${ARG_LIBS})
endfunction()

# vindara_testes(area [LIBS ...]): um executável Qt Test por tst_*.cpp da pasta.
function(vindara_testes area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB testes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  foreach(f ${testes})
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_link_libraries(${n} PRIVATE testes_apoio Qt6::Test ${ARG_LIBS})
    add_test(NAME ${n} COMMAND ${n})
    set(ambiente "QT_QPA_PLATFORM=offscreen;VINDARA_TESTE=1")
    if(VINDARA_SANITIZAR)
      list(APPEND ambiente "UBSAN_OPTIONS=print_stacktrace=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/vazamentos.supp")
    endif()
    set_tests_properties(${n} PROPERTIES
      LABELS ${area} TIMEOUT 600 ENVIRONMENT "${ambiente}")
  endforeach()
endfunction()
