#!/usr/bin/env python3
"""Roda scripts/conferir-camadas sobre a árvore plantada: a base limpa passa e
cada caso, a base com um defeito por cima, falha dizendo o arquivo e a regra.

Uso: conferir_arvores.py SCRIPT PASTA_DAS_ARVORES CLANG_FORMAT_DO_PROJETO
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

# caso: (opções, [(arquivo, regra), ...] esperados; vazio = passa)
CASOS = {
    "base": ([], []),
    "banco_para_cima": ([], [("banco/Banco.cpp:2", "inclusão para cima")]),
    "componentes_para_subsistema": ([], [("app/Tela.cpp:2", "inclusão para cima")]),
    "cadastro_para_subsistema": ([], [("cadastros/Pessoas.cpp:2", "inclusão para cima")]),
    "modulo_para_aplicacao": ([], [("comum/Modelo.cpp:2", "inclusão para cima"),
                                   ("servidor/Api.cpp:2", "inclusão para cima")]),
    "inclusao_relativa": ([], [("nfse/Nota.cpp:2", "inclusão com ../")]),
    "ligacao_para_cima": ([], [("banco/CMakeLists.txt", "ligação para cima"),
                               ("app/CMakeLists.txt", "ciclo de bibliotecas")]),
    "ciclo": ([], [("nfse/CMakeLists.txt", "ciclo de bibliotecas")]),
    "cabecalho_repetido": ([], [("app/Igual.h", "cabeçalho repetido"),
                                ("nfse/Igual.h", "cabeçalho repetido")]),
    "fora_do_formato": ([], [("app/Torto.cpp", "fora do formato")]),
    "caminho_para_fora": ([], [("testes/nfse/CMakeLists.txt:1", "caminho para fora"),
                               ("testes/nfse/CMakeLists.txt:3", "caminho para fora"),
                               ("scripts/copiar:3", "caminho para fora"),
                               ("scripts/copiar:4", "caminho para fora"),
                               ("scripts/copiar:5", "caminho para fora"),
                               ("scripts/copiar:6", "caminho para fora")]),
}

FALHA = re.compile(r"^(\S+?): (inclusão para cima|inclusão com \.\./|ligação para cima|"
                   r"ciclo de bibliotecas|cabeçalho repetido|fora do formato|caminho para fora): ")


def montar(arvores, caso, destino, clang_format):
    shutil.copytree(os.path.join(arvores, "base"), destino, dirs_exist_ok=True)
    pasta = caso
    if pasta != "base":
        shutil.copytree(os.path.join(arvores, pasta), destino, dirs_exist_ok=True)
    shutil.copy(clang_format, os.path.join(destino, ".clang-format"))


def main():
    script, arvores, clang_format = sys.argv[1:4]
    erros = 0
    for caso, (opcoes, esperadas) in CASOS.items():
        with tempfile.TemporaryDirectory() as tmp:
            raiz = os.path.join(tmp, "arvore")
            montar(arvores, caso, raiz, clang_format)
            r = subprocess.run([sys.executable, script, "--raiz", raiz] + opcoes,
                               capture_output=True, text=True)
        vistas = sorted(m.groups() for m in map(FALHA.match, r.stderr.splitlines()) if m)
        ok = vistas == sorted(esperadas) and (r.returncode != 0) == bool(esperadas)
        if not ok:
            erros += 1
            print("FALHOU %s: saída %d, esperado %s, visto %s\n%s%s" % (
                caso, r.returncode, sorted(esperadas), vistas, r.stdout, r.stderr))
        else:
            print("ok %s" % caso)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main())
