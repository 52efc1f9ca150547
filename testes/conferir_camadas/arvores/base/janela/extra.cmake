# Subir até a raiz e descer é dentro da árvore.
set(TABELA "${CMAKE_CURRENT_LIST_DIR}/../resources/tabela.txt")
set(OUTRA "../resources/tabela.txt")
