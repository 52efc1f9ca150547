#!/usr/bin/env python3
"""Roda scripts/conferir-camadas sobre a árvore plantada: a base limpa passa e
cada caso, a base com um defeito por cima, falha dizendo o arquivo e a regra.
Depois monta uma escada com uma pasta por degrau da tabela do script e planta,
em cada degrau, uma inclusão e uma ligação para o degrau de cima.

Uso: conferir_arvores.py SCRIPT PASTA_DAS_ARVORES CLANG_FORMAT_DO_PROJETO
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import types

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
    "leitura_sem_limite": ([], [("cadastros/Busca.cpp:9", "leitura sem limite")]),
    # O ajuste do relógio da casa: nos testes pode, no programa não.
    "relogio_de_teste": ([], [("app/Adianta.cpp:1", "relógio de teste fora dos testes")]),
    # Caixas e widgets só nas telas; a exceção da tabela vale, e uma que não
    # ofende mais é cobrada.
    "caixa_na_logica": ([], [("cadastros/Calculo.cpp:1", "caixa ou widget na lógica"),
                             ("cadastros/Calculo.cpp:2", "caixa ou widget na lógica"),
                             ("cadastros/Relatorio.h:4", "caixa ou widget na lógica")]),
    "excecao_que_nao_vale": ([], [("comum/caixas/Caixas.cpp", "exceção que já não vale")]),
    "sql_na_tela": ([], [("cadastros/PessoaFicha.cpp:8", "SQL na tela"),
                         ("cadastros/PessoaFicha.cpp:9", "SQL na tela")]),
    # Um resultado do Sql jogado fora, também no corpo de um if, else ou for;
    # o (void), a condição e o ternário leem.
    "sql_descartado": ([], [("cadastros/Gravacao.cpp:%d" % n, "resultado do Sql descartado")
                            for n in (5, 7, 9, 11)]),
    # As leituras também: as linhas, com e sem a conexão, e as que percorrem;
    # a que é guardada, a da condição e a do (void) leem.
    "leitura_descartada": ([], [("cadastros/Lista.cpp:%d" % n, "resultado do Sql descartado")
                                for n in (6, 7, 9, 11)]),
    # O nullptr no lugar do ok, com e sem a conexão na frente; no do erro pode.
    "ok_nulo": ([], [("cadastros/Leitura.cpp:11", "ok nulo"), ("cadastros/Leitura.cpp:12", "ok nulo"),
                     ("cadastros/Leitura.cpp:13", "ok nulo")]),
    # O ok com padrão, com nullptr e NULL; sem padrão, noutro ponteiro, num
    # comentário ou num texto não conta; o da tabela de exceções passa.
    "ok_com_padrao": ([], [("cadastros/Leitor.h:8", "ok com padrão"),
                           ("cadastros/Leitor.h:9", "ok com padrão"),
                           ("cadastros/Leitor.cpp:5", "ok com padrão")]),
    "excecao_de_ok_que_nao_vale": ([], [("comum/texto/Dinheiro.h", "exceção que já não vale")]),
    # O exec() de um QSqlQuery jogado fora, também por ponteiro, por referência,
    # no corpo de um if e o execBatch(); o de uma caixa, o (void), a condição e
    # o valor guardado passam.
    "exec_descartado": ([], [("cadastros/Gravar.cpp:%d" % n, "exec descartado")
                             for n in (7, 11, 13, 19)]),
    # As opções -I e -L do compilador com uma pasta de fora.
    "opcao_para_fora": ([], [("janela/opcoes.cmake:1", "caminho para fora"),
                             ("janela/opcoes.cmake:2", "caminho para fora"),
                             ("janela/opcoes.cmake:3", "caminho para fora")]),
    "caminho_para_fora": ([], [("testes/nfse/CMakeLists.txt:1", "caminho para fora"),
                               ("testes/nfse/CMakeLists.txt:3", "caminho para fora"),
                               ("testes/nfse/CMakeLists.txt:4", "caminho para fora"),
                               ("scripts/copiar:3", "caminho para fora"),
                               ("scripts/copiar:4", "caminho para fora"),
                               ("scripts/copiar:5", "caminho para fora"),
                               ("scripts/copiar:6", "caminho para fora"),
                               ("scripts/copiar:8", "caminho para fora")]),
}

FALHA = re.compile(r"^(\S+?): (inclusão para cima|inclusão com \.\./|ligação para cima|"
                   r"ciclo de bibliotecas|cabeçalho repetido|fora do formato|"
                   r"caminho para fora|pasta sem camada|relógio de teste fora dos testes|"
                   r"leitura sem limite|caixa ou widget na lógica|SQL na tela|"
                   r"exceção que já não vale|resultado do Sql descartado|ok nulo|ok com padrão|"
                   r"exec descartado): ")


# Os caminhos para fora são escritos na hora, para que nenhum arquivo guardado
# no repositório aponte para fora dele.
ACIMA = os.path.join("..", "shared")
PLANTADOS_FORA = {
    "testes/nfse/CMakeLists.txt":
        'add_compile_definitions(VINDARA_REFERENCIAS="${CMAKE_SOURCE_DIR}/%s/referencias")\n'
        'set(PERTO "${CMAKE_CURRENT_SOURCE_DIR}/../../resources")\n'
        'set(LONGE "%s")\n'
        'set(SERVIDOR "%s/esquemas")\n'
        'set(SISTEMA "/usr/share/xml")\n'
        % (ACIMA, os.path.join("..", "..", ACIMA), "/" + "srv/vindara"),
    "scripts/copiar":
        '#!/usr/bin/env bash\n'
        'cd "$(dirname "$0")/.."\n'
        'cp %s/referencias/nfse/1.01/*.xsd resources/\n'
        'cp %s/esquemas/DPS_v1.01.xsd resources/\n'
        'cp "%s/esquemas/DPS_v1.01.xsd" resources/\n'
        'cp resources/tabela.txt %s/\n'
        'cp resources/tabela.txt "$PWD"/build/ 2>/dev/null\n'
        'ls %s/modelos\n'
        % (ACIMA, "/" + "tmp", "$" + "HOME", "/" + "var/" + "tmp", "/" + "work/shared"),
}


# As opções do compilador coladas na pasta; a do sistema vale.
PLANTADAS_OPCOES = {
    "janela/opcoes.cmake":
        'add_compile_options(-I%s)\n'
        'target_link_options(janela PRIVATE "-L%s")\n'
        'set(CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS} -I%s/inc -DNADA")\n'
        'add_compile_options(-I/usr/include/vindara)\n'
        % ("/" + "home/x", "/" + "var/tmp/x", "/" + "home/x"),
}
NA_HORA = {"caminho_para_fora": PLANTADOS_FORA, "opcao_para_fora": PLANTADAS_OPCOES}


def montar(arvores, caso, destino, clang_format):
    shutil.copytree(os.path.join(arvores, "base"), destino, dirs_exist_ok=True)
    if caso in NA_HORA:
        for rel, texto in NA_HORA[caso].items():
            escrever(destino, rel, texto)
    elif caso != "base":
        shutil.copytree(os.path.join(arvores, caso), destino, dirs_exist_ok=True)
    shutil.copy(clang_format, os.path.join(destino, ".clang-format"))


def carregar_script(script):
    modulo = types.ModuleType("conferir_camadas")
    modulo.__file__ = script
    with open(script, encoding="utf-8") as f:
        exec(compile(f.read(), script, "exec"), modulo.__dict__)
    return modulo


def escrever(raiz, rel, texto):
    caminho = os.path.join(raiz, rel)
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, "a", encoding="utf-8") as f:
        f.write(texto)


def cabecalho(nome):
    return "Degrau" + "".join(p.capitalize() for p in nome.split("_")) + ".h"


def escada(conf, pasta_janela):
    """Os degraus de baixo para cima: (nome da biblioteca, pasta). Cada um inclui
    o de baixo e liga só o banco (uma ligação plantada para cima não fecha ciclo);
    a janela liga todos."""
    degraus = [("banco", "banco"), ("comum", "comum"), ("app", "app"),
               ("cadastros", "cadastros")]
    degraus += [(nome, pastas[0]) for nome, pastas in conf.DEGRAUS]
    degraus.append(("janela", pasta_janela))
    return degraus


def montar_escada(raiz, degraus):
    for i, (nome, pasta) in enumerate(degraus):
        h = cabecalho(nome)
        abaixo = degraus[i - 1][0] if i and nome != "comum" else None
        if nome == "app":
            abaixo = "banco"
        inclui = '#include "%s"\n' % cabecalho(abaixo) if abaixo else ""
        escrever(raiz, pasta + "/" + h, "#pragma once\n" + inclui + "int %s();\n" % nome)
        libs = "banco" if abaixo else ""
        if nome == "janela":
            libs = " ".join(n for n, _ in degraus[:-1])
        escrever(raiz, pasta + "/CMakeLists.txt",
                 "vindara_biblioteca(%s LIBS %s Qt6::Core)\n" % (nome, libs))


def casos_da_escada(conf):
    """(nome, pasta da janela, [(arquivo, texto)] plantados, falhas esperadas)."""
    casos = [("escada", "janela", [], []),
             ("escada_em_app_principal", "app/principal", [], [])]
    degraus = escada(conf, "janela")
    # De cadastros para cima: cada degrau com o de cima dele.
    for i in range(3, len(degraus) - 1):
        (baixo, pasta), (cima, _) = degraus[i], degraus[i + 1]
        permitido = (baixo, cima) in conf.PERMITIDOS
        # A janela liga todos: ligar a janela fecha também um ciclo.
        ciclo = [(pasta + "/CMakeLists.txt", "ciclo de bibliotecas")] if cima == "janela" else []
        casos.append(("inclusao_%s_para_%s" % (baixo, cima), "janela",
                      [(pasta + "/Sobe.cpp", '#include "%s"\n#include "%s"\n'
                        % (cabecalho(baixo), cabecalho(cima)))],
                      [] if permitido else [(pasta + "/Sobe.cpp:2", "inclusão para cima")]))
        casos.append(("ligacao_%s_para_%s" % (baixo, cima), "janela",
                      [(pasta + "/CMakeLists.txt", "target_link_libraries(%s PUBLIC %s)\n"
                        % (baixo, cima))],
                      [] if permitido else
                      [(pasta + "/CMakeLists.txt", "ligação para cima")] + ciclo))
    # Os pares da tabela passam, nos dois sentidos do código: inclusão e ligação.
    for (baixo, cima) in conf.PERMITIDOS:
        pasta_baixo = dict(degraus)[baixo]
        casos.append(("permitido_%s_para_%s" % (baixo, cima), "janela",
                      [(pasta_baixo + "/Usa.cpp", '#include "%s"\n' % cabecalho(cima)),
                       (pasta_baixo + "/CMakeLists.txt", "target_link_libraries(%s PUBLIC %s)\n"
                        % (baixo, cima))], []))
    # Um subsistema que inclui a janela, e uma pasta que nenhuma camada contém.
    casos.append(("inclusao_inicio_para_janela_em_app_principal", "app/principal",
                  [("inicio/Sobe.cpp", '#include "DegrauJanela.h"\n')],
                  [("inicio/Sobe.cpp:1", "inclusão para cima")]))
    casos.append(("pasta_sem_camada", "janela",
                  [("novidade/Novo.cpp", '#include "DegrauBanco.h"\n')],
                  [("novidade/Novo.cpp", "pasta sem camada")]))
    return casos


def conferir(caso, script, raiz, opcoes, esperadas, parcial=True):
    # A árvore plantada não tem os arquivos das tabelas de exceções.
    opcoes = opcoes + ["--parcial"] if parcial else opcoes
    r = subprocess.run([sys.executable, script, "--raiz", raiz] + opcoes,
                       capture_output=True, text=True)
    vistas = sorted(m.groups() for m in map(FALHA.match, r.stderr.splitlines()) if m)
    ok = vistas == sorted(esperadas) and (r.returncode != 0) == bool(esperadas)
    if not ok:
        print("FALHOU %s: saída %d, esperado %s, visto %s\n%s%s" % (
            caso, r.returncode, sorted(esperadas), vistas, r.stdout, r.stderr))
    else:
        print("ok %s" % caso)
    return ok


def main():
    script, arvores, clang_format = sys.argv[1:4]
    erros = 0
    for caso, (opcoes, esperadas) in CASOS.items():
        with tempfile.TemporaryDirectory() as tmp:
            raiz = os.path.join(tmp, "arvore")
            montar(arvores, caso, raiz, clang_format)
            erros += not conferir(caso, script, raiz, opcoes, esperadas)
    conf = carregar_script(script)
    # Fora da árvore plantada, cada exceção cujo arquivo não existe é cobrada.
    with tempfile.TemporaryDirectory() as tmp:
        raiz = os.path.join(tmp, "arvore")
        montar(arvores, "base", raiz, clang_format)
        ausentes = [(rel, "exceção que já não vale")
                    for tabela in (conf.WIDGETS_NA_LOGICA, conf.SQL_NAS_TELAS, conf.OK_COM_PADRAO)
                    for rel in tabela]
        erros += not conferir("excecoes_ausentes", script, raiz, [], ausentes, parcial=False)
    for caso, pasta_janela, plantados, esperadas in casos_da_escada(conf):
        with tempfile.TemporaryDirectory() as tmp:
            raiz = os.path.join(tmp, "arvore")
            montar_escada(raiz, escada(conf, pasta_janela))
            for rel, texto in plantados:
                escrever(raiz, rel, texto)
            erros += not conferir(caso, script, raiz, ["--sem-formato"], esperadas)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main())
