#!/usr/bin/env python3
"""Confere o que a configuração de um clone escreveu (o cache do CMake, os
arquivos do Ninja e os do CTest): nenhum caminho absoluto fora do clone, a não
ser as pastas do sistema; e os testes dados rodam de dentro dele.

Uso: conferir-gerados.py CLONE BUILD [TESTE...]
Sai com 1 e diz o arquivo, a linha e o caminho de cada achado.
"""

import json
import os
import re
import subprocess
import sys

# As pastas do sistema (com as do /usr unificado: /bin, /lib...).
SISTEMA = tuple("/%s/" % p for p in ("usr", "etc", "opt", "proc", "dev", "sys", "bin", "sbin",
                                     "lib", "lib64"))
# A barra que não vem depois de um nome (nem de variável, URL...); colada numa
# opção -I ou -L do compilador, também é caminho.
CAMINHO = re.compile(r"(?:(?<![\w.}\-/:$)\]*>@%])|(?<=^-[IL])|(?<=[^\w\-]-[IL]))"
                     r"/[A-Za-z_][\w.+\-]*(?:/[\w.+\-]*)*")


def gerados(build):
    """Os arquivos que a configuração escreve e que o build e os testes leem."""
    for pasta, subpastas, nomes in os.walk(build):
        rel = os.path.relpath(pasta, build)
        # Só o que o CMake gerou: os objetos e os executáveis ficam de fora.
        subpastas[:] = [s for s in subpastas if not s.endswith(("_autogen", ".dir"))]
        for n in nomes:
            if (n in ("CMakeCache.txt", "CTestTestfile.cmake", "DartConfiguration.tcl")
                    or n.endswith((".ninja", ".cmake"))):
                yield os.path.join(pasta, n)


def dentro(caminho, clone):
    return caminho == clone or caminho.startswith(clone + "/")


def fora(texto, clone):
    for m in CAMINHO.finditer(texto):
        c = os.path.normpath(m.group(0))
        if dentro(c, clone) or (c + "/").startswith(SISTEMA):
            continue
        yield m.group(0)


def conferir_arquivos(clone, build):
    achados = []
    for arquivo in sorted(gerados(build)):
        with open(arquivo, encoding="utf-8", errors="replace") as f:
            for n, linha in enumerate(f, 1):
                # As linhas de explicação do cache ("//") e os comentários ("#").
                if linha.lstrip().startswith(("//", "#")):
                    continue
                for c in fora(linha, clone):
                    achados.append("%s:%d: caminho fora do clone: %s"
                                   % (os.path.relpath(arquivo, build), n, c))
    return achados


def conferir_testes(clone, build, nomes):
    """Cada teste dado existe, e o programa e a pasta em que roda estão no clone."""
    r = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"],
                       capture_output=True, text=True)
    if r.returncode != 0:
        return ["ctest --show-only falhou: " + r.stderr.strip()]
    testes = {t["name"]: t for t in json.loads(r.stdout).get("tests", [])}
    achados = []
    for nome in nomes:
        t = testes.get(nome)
        if t is None:
            achados.append("%s: teste não encontrado" % nome)
            continue
        comando = t.get("command") or [""]
        pastas = [p["value"] for p in t.get("properties", [])
                  if p.get("name") == "WORKING_DIRECTORY"]
        for c in [comando[0]] + pastas:
            if not dentro(os.path.normpath(c), clone) and not c.startswith(SISTEMA):
                achados.append("%s: roda fora do clone: %s" % (nome, c))
        # Um programa do sistema (sha256sum...) roda na pasta do clone.
        if comando[0].startswith(SISTEMA) and not any(dentro(p, clone) for p in pastas):
            achados.append("%s: sem pasta de trabalho no clone" % nome)
    return achados


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    clone = os.path.normpath(os.path.abspath(sys.argv[1]))
    build = os.path.abspath(sys.argv[2])
    achados = conferir_arquivos(clone, build) + conferir_testes(clone, build, sys.argv[3:])
    for a in achados:
        print(a, file=sys.stderr)
    if achados:
        print("[clone] %d caminho(s) fora do clone" % len(achados), file=sys.stderr)
        return 1
    print("[clone] ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
