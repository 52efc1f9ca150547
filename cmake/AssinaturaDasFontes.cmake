# cmake -DPASTA=... -DSAIDA=... -P AssinaturaDasFontes.cmake
# Escreve em SAIDA DbLocal::assinaturaDasFontes(), o SHA-256 dos .cpp e .h de
# PASTA (nome e conteúdo de cada um, em ordem): qualquer mudança neles a muda.
file(GLOB fontes RELATIVE ${PASTA} ${PASTA}/*.cpp ${PASTA}/*.h)
list(SORT fontes)
set(tudo "")
foreach(f ${fontes})
  file(SHA256 ${PASTA}/${f} h)
  string(APPEND tudo "${f} ${h}\n")
endforeach()
string(SHA256 assinatura "${tudo}")
file(WRITE ${SAIDA} "// Gerado por cmake/AssinaturaDasFontes.cmake.\n"
  "namespace DbLocal {\nconst char* assinaturaDasFontes()\n{\n    return \"${assinatura}\";\n}\n}\n")
