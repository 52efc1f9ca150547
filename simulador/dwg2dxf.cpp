// O conversor de DWG em DXF de mentira, para os testes e para experimentar a
// importação aqui, com a linha de comando que o Vindara usa:
// "dwg2dxf -y -o <saída.dxf> <entrada.dwg>".
// Lê só os "DWG" dos testes, um arquivo de texto:
//
//   VINDARA DWG DE TESTE
//   saida <código>        o código de saída (0 sem esta linha)
//   stdout <texto>        uma linha na saída padrão
//   stderr <texto>        uma linha na saída de erros
//   demora <ms>           espera antes de terminar
//   vazio                 grava a saída vazia
//   quebrar               termina por um sinal (abort)
//   DXF                   daqui até o fim, o DXF que vai para a saída
//
// Outra entrada: uma mensagem de erro e o código 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

const std::string marca = "VINDARA DWG DE TESTE";

int uso()
{
    std::cerr << "uso: dwg2dxf -y -o <saida.dxf> <entrada.dwg>\n";
    return 2;
}

bool comeca(const std::string& linha, const std::string& prefixo, std::string* resto)
{
    if (linha.compare(0, prefixo.size(), prefixo) != 0)
        return false;
    *resto = linha.substr(prefixo.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "-y" || std::string(argv[2]) != "-o")
        return uso();
    const std::string saida = argv[3];
    std::ifstream entrada(argv[4], std::ios::binary);
    if (!entrada) {
        std::cerr << "ERROR: nao consegui abrir " << argv[4] << "\n";
        return 1;
    }
    std::string linha;
    std::getline(entrada, linha);
    if (!linha.empty() && linha.back() == '\r')
        linha.pop_back();
    if (linha != marca) {
        std::cerr << "Warning: lendo o cabecalho\n";
        std::cerr << "ERROR: este arquivo nao e um DWG que este conversor le\n";
        return 1;
    }

    int codigo = 0;
    long demora = 0;
    bool vazio = false;
    bool quebrar = false;
    std::ostringstream dxf;
    bool noDxf = false;
    while (std::getline(entrada, linha)) {
        if (noDxf) {
            dxf << linha << '\n';
            continue;
        }
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        std::string resto;
        if (comeca(linha, "saida ", &resto))
            codigo = std::atoi(resto.c_str());
        else if (comeca(linha, "stdout ", &resto))
            std::cout << resto << '\n' << std::flush;
        else if (comeca(linha, "stderr ", &resto))
            std::cerr << resto << '\n' << std::flush;
        else if (comeca(linha, "demora ", &resto))
            demora = std::atol(resto.c_str());
        else if (linha == "vazio")
            vazio = true;
        else if (linha == "quebrar")
            quebrar = true;
        else if (linha == "DXF")
            noDxf = true;
    }
    if (demora > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(demora));
    if (quebrar)
        std::abort();
    std::ofstream arquivo(saida, std::ios::binary | std::ios::trunc);
    if (!arquivo) {
        std::cerr << "ERROR: nao consegui gravar " << saida << "\n";
        return 1;
    }
    if (!vazio)
        arquivo << dxf.str();
    return codigo;
}
