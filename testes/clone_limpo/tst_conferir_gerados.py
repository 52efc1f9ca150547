#!/usr/bin/env python3
"""A conferência dos arquivos gerados (conferir-gerados.py) sobre um build de
mentira: passa limpo, e falha com cada caminho para fora plantado num arquivo
gerado e com um teste que roda fora do clone.

Uso: tst_conferir_gerados.py CONFERIR_GERADOS
"""

import os
import subprocess
import sys
import tempfile

LIMPO = {
    "CMakeCache.txt":
        "//Explicação com " + "/" + "barra solta.\n"
        "CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/c++\n"
        "CMAKE_HOME_DIRECTORY:INTERNAL={clone}\n"
        "Vindara_BINARY_DIR:STATIC={clone}/build\n",
    "build.ninja":
        "build testes/tst: CXX_EXECUTABLE_LINKER {clone}/testes/tst.cpp | /usr/lib/libQt6Core.so\n"
        "  LINK_FLAGS = -Wl,--strip-debug\n",
    "CTestTestfile.cmake":
        "add_test(tst_xml \"{clone}/build/testes/tst_xml\")\n"
        "set_tests_properties(tst_xml PROPERTIES WORKING_DIRECTORY \"{clone}/build/testes\")\n"
        "add_test(resumos \"/usr/bin/sha256sum\" \"--check\" \"SHA256SUMS\")\n"
        "set_tests_properties(resumos PROPERTIES WORKING_DIRECTORY \"{clone}/resources\")\n",
}

# caso: (arquivo, linha acrescentada, trecho esperado na saída)
PLANTADOS = {
    "esquemas ao lado do clone": (
        "CTestTestfile.cmake",
        "set_tests_properties(tst_xml PROPERTIES ENVIRONMENT \"REFS={lado}/esquemas\")\n",
        "CTestTestfile.cmake:5: caminho fora do clone: {lado}/esquemas"),
    "pasta pessoal no cache": (
        "CMakeCache.txt", "VINDARA_REFERENCIAS:PATH={casa}/referencias\n",
        "CMakeCache.txt:5: caminho fora do clone: {casa}/referencias"),
    "regra do ninja": (
        "rules.ninja", "rule COPIAR\n  command = cp {lado}/x.xsd $out\n",
        "rules.ninja:2: caminho fora do clone: {lado}/x.xsd"),
    "clone vizinho de mesmo prefixo": (
        "build.ninja", "build a: phony {clone}-velho/a\n",
        "build.ninja:3: caminho fora do clone: {clone}-velho/a"),
    "opção -I para a pasta pessoal": (
        "build.ninja", "  FLAGS = -DVINDARA -I{incluir} -I{clone}/comum\n",
        "build.ninja:3: caminho fora do clone: {incluir}"),
    "opção -L para a temporária": (
        "build.ninja", "  LINK_FLAGS = -L{ligar} -lx\n",
        "build.ninja:3: caminho fora do clone: {ligar}"),
    "opção -I no cache": (
        "CMakeCache.txt", "CMAKE_CXX_FLAGS:STRING=-I{incluir}\n",
        "CMakeCache.txt:5: caminho fora do clone: {incluir}"),
    "teste que roda fora": (
        "CTestTestfile.cmake",
        "set_tests_properties(tst_xml PROPERTIES WORKING_DIRECTORY \"{lado}\")\n",
        "tst_xml: roda fora do clone: {lado}"),
}


def montar(raiz, extra=None):
    clone = os.path.join(raiz, "vindara")
    build = os.path.join(clone, "build")
    os.makedirs(os.path.join(build, "testes"))
    # O programa do teste existe (o CTest só diz o comando de um programa que acha).
    programa = os.path.join(build, "testes", "tst_xml")
    with open(programa, "w", encoding="utf-8") as f:
        f.write("#!/usr/bin/env sh\n")
    os.chmod(programa, 0o755)
    valores = {"clone": clone, "lado": os.path.join(raiz, "shared"),
               "casa": "/" + "home/quem", "incluir": "/" + "home/x", "ligar": "/" + "var/tmp/x"}
    for nome, texto in LIMPO.items():
        with open(os.path.join(build, nome), "w", encoding="utf-8") as f:
            f.write(texto.format(**valores))
    if extra:
        arquivo, linha, _ = extra
        with open(os.path.join(build, arquivo), "a", encoding="utf-8") as f:
            f.write(linha.format(**valores))
    return clone, build, valores


def rodar(script, clone, build):
    return subprocess.run([sys.executable, script, clone, build, "tst_xml", "resumos"],
                          capture_output=True, text=True)


def main():
    script = sys.argv[1]
    erros = 0
    with tempfile.TemporaryDirectory() as tmp:
        clone, build, _ = montar(tmp)
        r = rodar(script, clone, build)
        if r.returncode != 0:
            print("FALHOU limpo: saída %d\n%s" % (r.returncode, r.stderr))
            erros += 1
        else:
            print("ok limpo")
        r = subprocess.run([sys.executable, script, clone, build, "tst_xml", "inexistente"],
                           capture_output=True, text=True)
        if r.returncode == 0 or "inexistente: teste não encontrado" not in r.stderr:
            print("FALHOU teste que falta: saída %d\n%s" % (r.returncode, r.stderr))
            erros += 1
        else:
            print("ok teste que falta")
    for caso, extra in PLANTADOS.items():
        with tempfile.TemporaryDirectory() as tmp:
            clone, build, valores = montar(tmp, extra)
            r = rodar(script, clone, build)
            esperado = extra[2].format(**valores)
            if r.returncode == 0 or esperado not in r.stderr:
                print("FALHOU %s: saída %d, esperado %r\n%s" % (caso, r.returncode, esperado,
                                                                r.stderr))
                erros += 1
            else:
                print("ok %s" % caso)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main())
